#!/usr/bin/env bash
# Makes the small media files the tests read, into fixtures/media/.
# Every file comes from ffmpeg's lavfi sources (smptebars, sine) with bit-exact flags and a single
# encoder thread, so a second run writes byte-identical files. Needs ffmpeg, iconv and python3.
# Usage: scripts/make-fixtures.sh [OUTPUT_DIR]   (default: fixtures/media next to this script)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../fixtures/media}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Without these ffmpeg writes its own version, random UIDs and the current time into the files.
exact=(-fflags +bitexact -flags:v +bitexact -flags:a +bitexact)

ff() {
  ffmpeg -nostdin -hide_banner -loglevel error -y "$@"
}

bars() { # bars SIZE RATE DURATION
  echo "smptebars=size=$1:rate=$2:duration=$3"
}

tone() { # tone FREQUENCY SAMPLE_RATE DURATION
  echo "sine=frequency=$1:sample_rate=$2:duration=$3"
}

# Cover pictures: one frame of colour bars.
ff -f lavfi -i "$(bars 64x64 1 1)" -frames:v 1 -c:v mjpeg -threads 1 -q:v 8 -pix_fmt yuvj420p \
  "${exact[@]}" -f image2 "$work/cover.jpg"
ff -f lavfi -i "$(bars 64x64 1 1)" -frames:v 1 -c:v png -pix_fmt rgb24 \
  "${exact[@]}" -f image2 "$work/cover.png"

h264=(-c:v libx264 -threads 1 -preset veryfast -crf 30 -pix_fmt yuv420p)

# movie.mkv: H.264 video and two AAC tracks with different languages.
ff -f lavfi -i "$(bars 320x240 25 1)" \
   -f lavfi -i "$(tone 440 48000 1)" \
   -f lavfi -i "$(tone 880 48000 1)" \
   -map 0:v -map 1:a -map 2:a \
   "${h264[@]}" -c:a aac -b:a 32k -ac 1 \
   -metadata title="Corvina test movie" \
   -metadata:s:a:0 language=eng -metadata:s:a:1 language=deu \
   "${exact[@]}" -f matroska "$work/movie.mkv"

# song.mp3: ID3v2.3 tags and a JPEG front cover.
ff -f lavfi -i "$(tone 440 44100 1)" -i "$work/cover.jpg" \
   -map 0:a -map 1:v -c:a libmp3lame -b:a 32k -ac 1 -c:v copy \
   -id3v2_version 3 \
   -metadata title="Test Song" -metadata artist="Test Artist" -metadata album="Test Album" \
   -metadata date=2021 -metadata track=3/12 -metadata genre=Jazz \
   -metadata:s:v title="Album cover" -metadata:s:v comment="Cover (front)" \
   "${exact[@]}" -f mp3 "$work/song.mp3"

# clip.mp4: H.264, AAC, a PNG cover, a title and dates.
ff -f lavfi -i "$(bars 160x120 25 1)" \
   -f lavfi -i "$(tone 440 44100 1)" \
   -i "$work/cover.png" \
   -map 0:v -map 1:a -map 2:v \
   "${h264[@]}" -c:v:1 copy -disposition:v:1 attached_pic \
   -c:a aac -b:a 32k -ac 1 \
   -metadata title="Test Clip" -metadata date=2019 \
   -metadata creation_time=2019-05-06T07:08:09Z \
   "${exact[@]}" -f mp4 "$work/clip.mp4"

# Plain MP3 audio without any tag, the body of the hand-tagged file below.
ff -f lavfi -i "$(tone 440 44100 0.5)" -c:a libmp3lame -b:a 32k -ac 1 \
   -id3v2_version 0 -write_xing 0 "${exact[@]}" -f mp3 "$work/bare.mp3"

# cyrillic.mp3: ffmpeg re-encodes text frames, so the ID3v2.3 tag is written by hand: a TIT2 frame
# that declares ISO 8859-1 (encoding byte 0) but holds the title's Windows-1251 bytes, as old
# Windows taggers wrote it.
be32() { # four bytes, big-endian
  printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))"
  printf "\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"
}
syncsafe32() { # four bytes of seven bits each, as the ID3v2 header size wants
  be32 $(( ($1 >> 21 & 127) << 24 | ($1 >> 14 & 127) << 16 | ($1 >> 7 & 127) << 8 | ($1 & 127) ))
}
printf '%s' "Привет мир" | iconv -f UTF-8 -t CP1251 >"$work/title.cp1251"
title_len=$(stat -c %s "$work/title.cp1251")
frame_len=$((1 + title_len))
{
  printf 'ID3\x03\x00\x00'
  syncsafe32 $((10 + frame_len))
  printf 'TIT2'
  be32 "$frame_len"
  printf '\x00\x00\x00'
  cat "$work/title.cp1251"
  cat "$work/bare.mp3"
} >"$work/cyrillic.mp3"

# Тест.mp3: a non-ASCII file name (and title).
ff -f lavfi -i "$(tone 660 44100 0.5)" -c:a libmp3lame -b:a 32k -ac 1 \
   -id3v2_version 3 -metadata title="Тест" "${exact[@]}" -f mp3 "$work/Тест.mp3"

# sound.wav, sound.flac: tiny uncompressed and lossless audio (FLAC without the 8 KB of padding
# ffmpeg reserves for later tag edits).
ff -f lavfi -i "$(tone 440 8000 0.5)" -c:a pcm_s16le "${exact[@]}" -f wav "$work/sound.wav"
ff -f lavfi -i "$(tone 440 8000 0.5)" -c:a flac -metadata_header_padding 0 "${exact[@]}" -f flac "$work/sound.flac"

# emoji.wma: an ASF title (UTF-16 in the file) with a character outside the Basic Multilingual
# Plane, U+1F3B9, which the library hands on as two surrogate halves.
ff -f lavfi -i "$(tone 440 8000 0.5)" -c:a wmav2 -b:a 24k -ac 1 -metadata title="WMA 🎹 keys" \
   "${exact[@]}" -f asf "$work/emoji.wma"

# sound.mp2: MPEG-1 Audio Layer 2, which a name taken from the format alone would call MP3.
ff -f lavfi -i "$(tone 440 32000 0.5)" -c:a mp2 -b:a 32k -ac 1 "${exact[@]}" -f mp2 "$work/sound.mp2"

# movie.mpg: MPEG-1 video with MPEG-1 Layer 2 audio in an MPEG program stream (a video CD's streams).
ff -f lavfi -i "$(bars 160x120 25 0.5)" -f lavfi -i "$(tone 440 32000 0.5)" \
   -c:v mpeg1video -q:v 10 -c:a mp2 -b:a 32k -ac 1 "${exact[@]}" -f mpeg "$work/movie.mpg"

# movie.ts: interlaced (top field first) MPEG-2 video, 16:9, with AC-3 audio in an MPEG transport
# stream, whose general duration the library gives with decimals. The interlace flags go with
# bitexact into one -flags:v, since a later -flags:v would replace an earlier one. One encoder
# thread: with slice threads the MPEG-2 encoder wrote other bytes now and then on a busy machine.
ff -f lavfi -i "$(bars 128x72 25 0.32)" -f lavfi -i "$(tone 440 48000 0.32)" \
   -c:v mpeg2video -threads 1 -q:v 20 -g 8 -top 1 -aspect 16:9 -c:a ac3 -b:a 32k -ac 1 \
   -fflags +bitexact -flags:v +bitexact+ildct+ilme -flags:a +bitexact -f mpegts "$work/movie.ts"

# subs.mks: subtitles only, two SubRip tracks tagged English and French.
printf '1\n00:00:00,500 --> 00:00:02,000\nHello\n\n2\n00:00:02,500 --> 00:00:03,000\nGoodbye\n' >"$work/en.srt"
printf '1\n00:00:00,500 --> 00:00:02,000\nBonjour\n\n2\n00:00:02,500 --> 00:00:03,000\nAu revoir\n' >"$work/fr.srt"
ff -i "$work/en.srt" -i "$work/fr.srt" -map 0 -map 1 -c:s srt \
   -metadata:s:s:0 language=eng -metadata:s:s:1 language=fra "${exact[@]}" -f matroska "$work/subs.mks"

# hdr.mkv: 10-bit HEVC with HDR10 metadata (mastering display, content light level), 24-bit FLAC
# and three chapters. x265 writes no version or CPU information (info=0) and runs on one thread.
{
  echo ';FFMETADATA1'
  echo 'title=HDR test'
  for c in 0:Opening 200:Middle 400:End; do
    printf '[CHAPTER]\nTIMEBASE=1/1000\nSTART=%s\nEND=%s\ntitle=%s\n' "${c%%:*}" $((${c%%:*} + 200)) "${c#*:}"
  done
} >"$work/chapters.txt"
x265="log-level=error:pools=none:frame-threads=1:info=0:hdr10=1:colorprim=bt2020:transfer=smpte2084"
x265+=":colormatrix=bt2020nc:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)"
x265+=":max-cll=1000,400"
ff -f lavfi -i "$(bars 128x72 25 0.6)" -f lavfi -i "$(tone 440 8000 0.6)" -i "$work/chapters.txt" \
   -map 0:v -map 1:a -map_metadata 2 -map_chapters 2 \
   -c:v libx265 -preset ultrafast -crf 40 -pix_fmt yuv420p10le -x265-params "$x265" \
   -c:a flac -sample_fmt s32 -bits_per_raw_sample 24 -ac 1 -metadata_header_padding 0 \
   "${exact[@]}" -f matroska "$work/hdr.mkv"

# clip.3gp: 3GPP, H.264 with a variable frame rate (one frame's time left out), 11:9 frame, AAC.
ff -f lavfi -i "$(bars 176x144 15 0.4)" -f lavfi -i "$(tone 440 8000 0.4)" \
   -vf "setpts='(N+gte(N\,3))/15/TB'" -fps_mode vfr \
   -c:v libx264 -threads 1 -preset veryfast -crf 40 -pix_fmt yuv420p -c:a aac -b:a 16k -ac 1 \
   "${exact[@]}" -f 3gp "$work/clip.3gp"

# tone.aac: raw AAC (ADTS), which carries no duration the library reads without a full scan.
ff -f lavfi -i "$(tone 440 8000 0.25)" -c:a aac -b:a 16k -ac 1 "${exact[@]}" -f adts "$work/tone.aac"

# sound.aif: 24-bit PCM in AIFF; sound.caf: Apple Lossless in a Core Audio file.
ff -f lavfi -i "$(tone 440 8000 0.25)" -c:a pcm_s24be "${exact[@]}" -f aiff "$work/sound.aif"
ff -f lavfi -i "$(tone 440 8000 0.25)" -c:a alac "${exact[@]}" -f caf "$work/sound.caf"

# noext: a media file without an extension, so only its content tells what it is.
cp "$work/sound.flac" "$work/noext"

# notmedia.mkv: text under a media extension.
{
  echo "This is not a Matroska file. It is plain text saved under a media file name,"
  echo "so that a reader which trusts the extension finds no streams and no format."
  echo "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor"
  echo "incididunt ut labore et dolore magna aliqua."
} >"$work/notmedia.mkv"

# covers.mp3: two pictures, a 48x32 JPEG back cover before the PNG front cover; the library joins
# their texts with " / ".
ff -f lavfi -i "$(bars 48x32 1 1)" -frames:v 1 -c:v mjpeg -threads 1 -q:v 8 -pix_fmt yuvj420p \
  "${exact[@]}" -f image2 "$work/back.jpg"
ff -f lavfi -i "$(tone 440 44100 0.5)" -i "$work/back.jpg" -i "$work/cover.png" \
   -map 0:a -map 1:v -map 2:v -c:a libmp3lame -b:a 32k -ac 1 -c:v copy -id3v2_version 3 \
   -metadata title="Two covers" -metadata:s:v:0 comment="Cover (back)" -metadata:s:v:1 comment="Cover (front)" \
   "${exact[@]}" -f mp3 "$work/covers.mp3"

# bomb.mp3 and badcover.mp3: ID3v2.3 tags written by hand (ffmpeg checks pictures), each with one
# APIC frame. bomb.mp3's picture is a decompression bomb: a valid PNG header declaring 30000 x 30000
# pixels (2.7 GB decoded) with the first rows of real image data, 766 bytes in all. badcover.mp3's
# "JPEG" is text.
python3 - "$work/bomb.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
side = 30000
rows = (b"\0" + b"\0" * (side * 3)) * 8
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 9)))
open(sys.argv[1], "wb").write(png)
PY
printf 'This is text, not the JPEG picture its frame says it is.' >"$work/notjpeg.txt"
apic_mp3() { # apic_mp3 MIME PICTURE OUTPUT
  local mime=$1 picture=$2 frame_len
  frame_len=$((1 + ${#mime} + 1 + 1 + 1 + $(stat -c %s "$picture")))
  {
    printf 'ID3\x03\x00\x00'
    syncsafe32 $((10 + frame_len))
    printf 'APIC'
    be32 "$frame_len"
    printf '\x00\x00\x00%s\x00\x03\x00' "$mime"
    cat "$picture"
    cat "$work/bare.mp3"
  } >"$3"
}
apic_mp3 image/png "$work/bomb.png" "$work/bomb.mp3"
apic_mp3 image/jpeg "$work/notjpeg.txt" "$work/badcover.mp3"

cp "$work/cover.png" "$work/image.png"

# portrait.mp4: a phone video recorded upright: 160x90 H.264 stored with a rotation of 90 degrees,
# which the player applies. ffmpeg 5.1 writes no rotation of its own, so the video track's header
# (tkhd) gets the display matrix of a quarter turn here.
ff -f lavfi -i "$(bars 160x90 30 0.3)" "${h264[@]}" "${exact[@]}" -f mp4 "$work/portrait.mp4"
python3 - "$work/portrait.mp4" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
def children(start, end):
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        yield start, size, kind
        start += size
def find(start, end, kinds):
    for pos, size, kind in children(start, end):
        if kind == kinds[0]:
            if len(kinds) == 1:
                yield pos, size
            else:
                yield from find(pos + 8, pos + size, kinds[1:])
for trak, size in find(0, len(data), [b"moov", b"trak"]):
    hdlr = next(find(trak + 8, trak + size, [b"mdia", b"hdlr"]))[0]
    if data[hdlr + 16:hdlr + 20] != b"vide":
        continue
    tkhd = next(find(trak + 8, trak + size, [b"tkhd"]))[0]
    assert data[tkhd + 8] == 0, "a version 0 tkhd"
    matrix = tkhd + 8 + 40  # after version, flags, times, track ID, duration, layer, volume
    height = struct.unpack(">I", data[matrix + 40:matrix + 44])[0]
    one, unity = 0x10000, 0x40000000
    data[matrix:matrix + 36] = struct.pack(">9i", 0, one, 0, -one, 0, 0, height, 0, unity)
open(path, "wb").write(data)
PY

# tagged.mkv: a square (1:1) H.264 picture at 29.97 frames per second, AC-3 audio (to which
# Matroska gives a decoder's bit depth of 32), and the ARTIST and DATE tags ffmpeg writes without
# a target, which keep those names.
ff -f lavfi -i "$(bars 64x64 30000/1001 0.3)" -f lavfi -i "$(tone 440 48000 0.3)" \
   "${h264[@]}" -c:a ac3 -b:a 32k -ac 1 -metadata artist="MKV Artist" -metadata date=2016-04-05 \
   "${exact[@]}" -f matroska "$work/tagged.mkv"

# msmpeg4.avi: Microsoft MPEG-4 v3 video (codec ID MP43) with a RIFF artist (IART, the library's
# Director) and date; no audio, since every AVI stream reserves 4 KB of index.
ff -f lavfi -i "$(bars 64x48 25 0.2)" -c:v msmpeg4 -threads 1 -q:v 31 \
   -metadata artist="AVI Artist" -metadata date=2017 "${exact[@]}" -f avi "$work/msmpeg4.avi"

# tagged.wav: 8-bit PCM with a RIFF artist and date.
ff -f lavfi -i "$(tone 440 8000 0.1)" -c:a pcm_u8 -metadata artist="WAV Artist" -metadata date=2018 \
   "${exact[@]}" -f wav "$work/tagged.wav"

# dated.wma: WMA whose year ffmpeg writes as an ASF tag named date (the library keeps that name);
# like every ASF file ffmpeg writes, its creation date is 1970-01-01, the format's "no date".
ff -f lavfi -i "$(tone 440 8000 0.25)" -c:a wmav2 -b:a 24k -ac 1 -metadata date=2015 \
   "${exact[@]}" -f asf "$work/dated.wma"

# clip.mov: QuickTime (the library's MPEG-4 with the profile QuickTime), an upright 48x64 (3:4)
# H.264 picture.
ff -f lavfi -i "$(bars 48x64 25 0.2)" "${h264[@]}" "${exact[@]}" -f mov "$work/clip.mov"

# image.tif (PackBits, ffmpeg's default), image.bmp and image.webp: 40x30 pictures. The library
# names a TIFF's or a BMP's picture by its compression or colour model, and reads no size from WebP.
for pic in tif:tiff:rgb24 bmp:bmp:bgr24 webp:libwebp:yuv420p; do
  IFS=: read -r ext codec pix <<<"$pic"
  ff -f lavfi -i "$(bars 40x30 1 1)" -frames:v 1 -c:v "$codec" -pix_fmt "$pix" "${exact[@]}" \
     -f image2 "$work/image.$ext"
done

for f in movie.mkv song.mp3 clip.mp4 cyrillic.mp3 Тест.mp3 sound.wav sound.flac emoji.wma sound.mp2 \
         movie.mpg movie.ts subs.mks hdr.mkv clip.3gp tone.aac sound.aif sound.caf noext notmedia.mkv \
         image.png covers.mp3 bomb.mp3 badcover.mp3 portrait.mp4 tagged.mkv msmpeg4.avi tagged.wav dated.wma \
         clip.mov image.tif image.bmp image.webp; do
  mv -f "$work/$f" "$out/$f"
done
