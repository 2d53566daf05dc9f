#!/usr/bin/env bash
# Makes the small media files the tests read, into fixtures/media/.
# Every file comes from ffmpeg's lavfi sources (smptebars, sine) with bit-exact flags and a single
# encoder thread, so a second run writes byte-identical files. Needs ffmpeg and iconv.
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
ff -f lavfi -i "$(bars 64x64 1 1)" -frames:v 1 -c:v mjpeg -q:v 8 -pix_fmt yuvj420p \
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

# noext: a media file without an extension, so only its content tells what it is.
cp "$work/sound.flac" "$work/noext"

# notmedia.mkv: text under a media extension.
{
  echo "This is not a Matroska file. It is plain text saved under a media file name,"
  echo "so that a reader which trusts the extension finds no streams and no format."
  echo "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor"
  echo "incididunt ut labore et dolore magna aliqua."
} >"$work/notmedia.mkv"

cp "$work/cover.png" "$work/image.png"

for f in movie.mkv song.mp3 clip.mp4 cyrillic.mp3 Тест.mp3 sound.wav sound.flac emoji.wma noext \
         notmedia.mkv image.png; do
  mv -f "$work/$f" "$out/$f"
done
