// Cover pictures: base64, declared picture sizes, row and enlarged geometry, the shared cache.
#include "lister/cover.h"

#include <algorithm>
#include <functional>

#include "lister/draw_manager.h"

namespace corvina::lister {

namespace {

// One past the largest six-bit value, 63, so padding cannot be confused with a letter; kSkip is
// negative for the same reason.
constexpr int kPad = 64;
constexpr int kSkip = -1;

int Base64Value(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  if (c == u'=') return kPad;
  return kSkip;
}

// Appends the bytes of a group of ACount (2 to 4) characters.
void EmitGroup(const int* q, int ACount, std::string& AOut) {
  // Padding only matters from the third place on. A group of two leaves q[2] and q[3] unset, so
  // both are read only after ACount or the byte count has allowed it. "TWFu" is 19, 22, 5, 46,
  // which packs to 0x4D616E, "Man"; "TWE=" gives the two bytes of "Ma".
  if (q[0] == kPad || q[1] == kPad) return;
  int bytes = 1;
  if (ACount >= 3 && q[2] != kPad) bytes = (ACount == 4 && q[3] != kPad) ? 3 : 2;
  const uint32_t bits = (uint32_t(q[0]) << 18) | (uint32_t(q[1]) << 12) |
                        (uint32_t(bytes >= 2 ? q[2] : 0) << 6) | uint32_t(bytes == 3 ? q[3] : 0);
  AOut.push_back(static_cast<char>((bits >> 16) & 0xFF));
  if (bytes >= 2) AOut.push_back(static_cast<char>((bits >> 8) & 0xFF));
  if (bytes == 3) AOut.push_back(static_cast<char>(bits & 0xFF));
}

// These readers check no bounds; callers test the size first. The casts through uint8_t keep a
// byte of 0x80 or more from being sign-extended where char is signed.
uint32_t Be16(std::string_view b, size_t i) { return (uint32_t(uint8_t(b[i])) << 8) | uint8_t(b[i + 1]); }
uint32_t Le16(std::string_view b, size_t i) { return uint8_t(b[i]) | (uint32_t(uint8_t(b[i + 1])) << 8); }
uint32_t Be32(std::string_view b, size_t i) { return (Be16(b, i) << 16) | Be16(b, i + 2); }
uint32_t Le32(std::string_view b, size_t i) { return Le16(b, i) | (Le16(b, i + 2) << 16); }
uint32_t Le24(std::string_view b, size_t i) { return Le16(b, i) | (uint32_t(uint8_t(b[i + 2])) << 16); }

// Walks the segments from just after the two-byte start marker to the first frame header. It reads
// no image data, so it gives up when a byte other than 0xFF stands where a marker is due.
std::optional<TPictureSize> JpegSize(std::string_view b) {
  size_t i = 2;
  while (i + 4 <= b.size()) {
    if (uint8_t(b[i]) != 0xFF) return std::nullopt;
    uint8_t marker = uint8_t(b[i + 1]);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame
    const size_t length = Be16(b, i + 2);
    // 0xC4, 0xC8 and 0xCC lie in the frame range but are not frame headers (Huffman tables, a
    // reserved marker, arithmetic conditioning), so their bytes must not be read as a size.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // The length counts its own two bytes, then precision (1), height (2) and width (2), hence
      // at least 7. Height is stored before width, and the last byte read is at i + 8.
      if (length < 7 || i + 9 > b.size()) return std::nullopt;
      return TPictureSize{Be16(b, i + 7), Be16(b, i + 5)};
    }
    if (length < 2) return std::nullopt;
    // The length leaves out the two marker bytes: a segment at 2 with length 16 puts the next
    // marker at 20.
    i += 2 + length;
  }
  return std::nullopt;
}

// The first chunk's name is at 12 and its data starts at 20. The extended and lossless forms store
// each side minus one, in 24 and 14 bits; the lossy form stores the side itself in 14 bits, below
// two scaling bits that are masked off.
std::optional<TPictureSize> WebpSize(std::string_view b) {
  std::string_view chunk = b.substr(12, 4);
  if (chunk == "VP8X" && b.size() >= 30) return TPictureSize{int64_t{Le24(b, 24)} + 1, int64_t{Le24(b, 27)} + 1};
  if (chunk == "VP8L" && b.size() >= 25 && uint8_t(b[20]) == 0x2F) {
    const uint32_t bits = Le32(b, 21);
    return TPictureSize{int64_t{bits & 0x3FFF} + 1, int64_t{(bits >> 14) & 0x3FFF} + 1};
  }
  if (chunk == "VP8 " && b.size() >= 30) return TPictureSize{Le16(b, 26) & 0x3FFF, Le16(b, 28) & 0x3FFF};
  return std::nullopt;
}

}  // namespace

std::u16string_view FirstCoverText(std::u16string_view ACoverData) {
  size_t cut = ACoverData.find(u" / ");
  return cut == std::u16string_view::npos ? ACoverData : ACoverData.substr(0, cut);
}

std::optional<std::string> DecodeBase64(std::u16string_view AText, size_t AMaxBytes) {
  size_t letters = 0;
  for (char16_t c : AText)
    if (Base64Value(c) != kSkip) ++letters;
  // Every full group gives at most three bytes, a final short one at most two.
  const size_t bound = letters / 4 * 3 + (letters % 4 == 0 ? 0 : 2);
  // The bound counts '=' as a letter, so it can exceed the real result: "TWE=" is judged as three
  // bytes though it gives two. Ten letters are judged as 8 bytes and give at most 7.
  if (bound > AMaxBytes) return std::nullopt;
  std::string out;
  out.reserve(bound);
  int q[4];
  int n = 0;
  for (char16_t c : AText) {
    int v = Base64Value(c);
    if (v == kSkip) continue;
    // Padding does not end the text: letters after a padded group start the next group and are
    // decoded too.
    q[n++] = v;
    if (n == 4) {
      EmitGroup(q, 4, out);
      n = 0;
    }
  }
  // A single leftover letter carries six bits, less than a byte, and is dropped.
  if (n >= 2) EmitGroup(q, n, out);
  return out;
}

// Each format is recognised by its signature, and each size test reaches the last byte read for
// it. PNG and JPEG store numbers high byte first, the others low byte first.
std::optional<TPictureSize> ProbePictureSize(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) && b.substr(12, 4) == "IHDR")
    return TPictureSize{Be32(b, 16), Be32(b, 20)};
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
    return TPictureSize{Le16(b, 6), Le16(b, 8)};
  if (b.size() >= 4 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) return JpegSize(b);
  if (b.size() >= 26 && b.substr(0, 2) == "BM") {
    // A header size of 12 marks the old core header with 16-bit sides; other headers are read as
    // having signed 32-bit sides.
    if (Le32(b, 14) == 12) return TPictureSize{Le16(b, 18), Le16(b, 20)};
    // Widened to 64 bits before the sign is turned, since -2147483648 has no positive counterpart
    // in 32 bits. A negative width is passed on as it is and fails SizeWithinLimits.
    const int64_t height = static_cast<int32_t>(Le32(b, 22));  // negative: stored top-down
    return TPictureSize{static_cast<int32_t>(Le32(b, 18)), height < 0 ? -height : height};
  }
  if (b.size() >= 16 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return WebpSize(b);
  return std::nullopt;
}

// Unlike JpegSize, this goes on through the image data, because later scans follow it. After a
// scan's header is skipped by its length, the data is passed byte by byte until the next marker.
size_t JpegScanCount(std::string_view b, size_t AStopAfter) {
  if (b.size() < 2 || uint8_t(b[0]) != 0xFF || uint8_t(b[1]) != 0xD8) return 0;
  size_t scans = 0;
  size_t i = 2;
  while (i + 1 < b.size()) {
    if (uint8_t(b[i]) != 0xFF) {  // entropy-coded data after a scan's header
      ++i;
      continue;
    }
    const uint8_t marker = uint8_t(b[i + 1]);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // A stuffed zero byte in the data, the restart markers, TEM and SOI have no length.
    if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (marker == 0xD9 || i + 4 > b.size()) break;
    // Stops at AStopAfter + 1, which is all a caller needs to see that the limit is passed.
    if (marker == 0xDA && ++scans > AStopAfter) break;
    // A length below 2 is taken as 2, so the step always clears the marker and its length field.
    i += 2 + std::max<size_t>(Be16(b, i + 2), 2);
  }
  return scans;
}

size_t GifFrameCount(std::string_view b, size_t AStopAfter) {
  if (b.size() < 13 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a")) return 0;
  // The low three flag bits give the table size: 0x80 means 2 colours, 6 bytes; 0x87 means 256
  // colours, 768 bytes. Without the top bit there is no table.
  auto colorTable = [](uint8_t AFlags) -> size_t { return (AFlags & 0x80) ? 3u << ((AFlags & 7) + 1) : 0; };
  // Data sub-blocks: a length byte and that many bytes, up to a zero length.
  auto skipSubBlocks = [&](size_t i) {
    while (i < b.size() && uint8_t(b[i]) != 0) i += 1 + uint8_t(b[i]);
    // Past the closing zero byte. In data cut short the index lands beyond the end, which ends the
    // caller's loop.
    return i + 1;
  };
  size_t frames = 0;
  // The signature (6) and screen descriptor (7) come first; the descriptor's flags are at 10.
  size_t i = 13 + colorTable(uint8_t(b[10]));
  while (i < b.size()) {
    const uint8_t block = uint8_t(b[i]);
    if (block == 0x21) {  // an extension: its label, then sub-blocks
      i = skipSubBlocks(i + 2);
    } else if (block == 0x2C) {  // an image: descriptor, local colour table, code size, data
      // The frame is counted before its descriptor is checked, so an image cut short still counts.
      if (++frames > AStopAfter || i + 10 > b.size()) break;
      i = skipSubBlocks(i + 10 + colorTable(uint8_t(b[i + 9])) + 1);
    } else {
      break;  // the trailer, or what a decoder would stop at
    }
  }
  return frames;
}

size_t PngChunkCount(std::string_view b, size_t AStopAfter) {
  if (b.size() < 8 || b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return 0;
  size_t chunks = 0;
  size_t i = 8;
  while (i + 8 <= b.size()) {
    const size_t length = Be32(b, i);
    const std::string_view type = b.substr(i + 4, 4);
    // IEND and a chunk whose data is cut short are counted as well, before the next test ends the
    // walk.
    if (type != "IDAT" && ++chunks > AStopAfter) break;
    // Compared with the bytes left rather than added to i, because a length near 4 GiB would wrap
    // a 32-bit size_t. The loop condition keeps the subtraction from going below zero.
    if (type == "IEND" || length > b.size() - i - 8) break;
    i += 12 + length;  // length, type, data, CRC
  }
  return chunks;
}

// The side tests come first, so the product is formed only from two 32-bit sides and cannot
// overflow. Under kCoverLimits 16384 x 1024 just passes and 16384 x 1025 does not.
bool SizeWithinLimits(int64_t AWidth, int64_t AHeight, const TPictureLimits& ALimits) {
  return AWidth >= 1 && AHeight >= 1 && AWidth <= ALimits.MaxSide && AHeight <= ALimits.MaxSide &&
         AWidth * AHeight <= ALimits.MaxPixels;
}

std::optional<TCoverRect> CoverRowGeometry(int32_t ARowHeight, int32_t AX, int32_t AY, int32_t AFullWidth,
                                           int32_t AFullHeight) {
  if (AFullWidth <= 0 || AFullHeight <= 0) return std::nullopt;
  // Offsets are held like the margins they default to.
  const int32_t x = std::clamp(AX, 0, kMaxMargin);
  const int32_t y = std::clamp(AY, 0, kMaxMargin);
  const int64_t h = int64_t{ARowHeight} - 2 * int64_t{y};
  if (h <= 0) return std::nullopt;
  // With Y 0, a row of 100 and a picture of 300 x 200 give a width of 150. The product is 64-bit,
  // as two 32-bit factors may exceed 32 bits.
  int64_t w = int64_t{AFullWidth} * h / AFullHeight;
  int64_t height = h;
  if (w > kMaxCoverRowWidth) {
    w = kMaxCoverRowWidth;
    // Worked out from the full size again, not from the truncated width: 10000 x 100 in a row of
    // 100 would be 10000 wide, so it becomes 4096 x 40. The floor of 1 keeps extremely flat
    // pictures visible.
    height = std::max<int64_t>(1, int64_t{kMaxCoverRowWidth} * AFullHeight / AFullWidth);
  }
  return TCoverRect{x, y, static_cast<int32_t>(std::max<int64_t>(w, 1)), static_cast<int32_t>(height)};
}

bool CoverHit(int32_t ARowLeft, int32_t ARowTop, const TCoverRect& APicture, int32_t APointX, int32_t APointY) {
  const int64_t left = int64_t{ARowLeft} + APicture.X;
  const int64_t top = int64_t{ARowTop} + APicture.Y;
  // The border pixels at left and top are misses too: a picture at 10 with width 5 is hit from 11
  // to 14.
  return left < APointX && APointX < left + APicture.W && top < APointY && APointY < top + APicture.H;
}

TEnlargedCover FitEnlargedCover(int32_t AClientWidth, int32_t AClientHeight, int32_t AFullWidth,
                                int32_t AFullHeight, int32_t ARowWidth, int32_t ARowHeight) {
  const int64_t fw = std::max(AFullWidth, 1);
  const int64_t fh = std::max(AFullHeight, 1);
  TEnlargedCover fit{};
  if (int64_t{AClientWidth} >= fw + 20 && int64_t{AClientHeight} >= fh + 20) {
    fit.UseFullCover = true;
    fit.Width = static_cast<int32_t>(fw);
    fit.Height = static_cast<int32_t>(fh);
  } else {
    const int64_t side = std::max<int64_t>(int64_t{std::min(AClientWidth, AClientHeight)} - 20, 1);
    const int64_t longer = std::max(fw, fh);
    fit.UseFullCover = false;
    fit.Width = static_cast<int32_t>(std::max<int64_t>(fw * side / longer, 1));
    fit.Height = static_cast<int32_t>(std::max<int64_t>(fh * side / longer, 1));
  }
  if (fit.Width < ARowWidth || fit.Height < ARowHeight) {
    fit.UseFullCover = false;
    fit.Width = ARowWidth;
    fit.Height = ARowHeight;
  }
  fit.Left = static_cast<int32_t>((int64_t{AClientWidth} - fit.Width) / 2);
  fit.Top = static_cast<int32_t>((int64_t{AClientHeight} - fit.Height) / 2);
  return fit;
}

std::unique_ptr<TPicture> DecodeCoverText(std::u16string_view AFirstText, TPictureDecoder& ADecoder) {
  std::optional<std::string> bytes = DecodeBase64(AFirstText, kCoverLimits.MaxBytes);
  if (!bytes || bytes->empty()) return nullptr;
  // A size that cannot be read is no refusal here: the decoder may still know the format, and its
  // result is checked below.
  if (auto declared = ProbePictureSize(*bytes))
    if (!SizeWithinLimits(declared->Width, declared->Height, kCoverLimits)) return nullptr;
  // Each counter returns 0 for a format not its own, so all three can run on the same bytes. They
  // must come before Decode, whose time they bound.
  if (JpegScanCount(*bytes, kMaxJpegScans) > kMaxJpegScans || GifFrameCount(*bytes, kMaxGifFrames) > kMaxGifFrames ||
      PngChunkCount(*bytes, kMaxPngChunks) > kMaxPngChunks)
    return nullptr;
  std::unique_ptr<TPicture> picture = ADecoder.Decode(*bytes, kCoverLimits);
  if (!picture || !SizeWithinLimits(picture->Width(), picture->Height(), kCoverLimits)) return nullptr;
  return picture;
}

// The cache key is the text's length and hash; the text itself is not kept. The key is set before
// decoding, so a text that fails is remembered with a null picture and is not decoded again.
std::shared_ptr<const TPicture> TCoverCache::Picture(std::u16string_view AFirstText) {
  const size_t hash = std::hash<std::u16string_view>()(AFirstText);
  if (FHaveKey && FKeyLength == AFirstText.size() && FKeyHash == hash) return FPicture;
  FHaveKey = true;
  FKeyLength = AFirstText.size();
  FKeyHash = hash;
  FPicture.reset();
  // Line looks copies up by size alone, so copies of the previous picture must go when the picture
  // changes.
  FScaled.clear();
  ++FDecodings;
  FPicture = DecodeCoverText(AFirstText, *FDecoder);
  return FPicture;
}

std::optional<TCoverLine> TCoverCache::Prepare(std::u16string_view ACoverData, int32_t ARowHeight, int32_t AX,
                                               int32_t AY) {
  // Picture and Line use the decoder unchecked. As no key is set without one, this test covers
  // PrepareLast too.
  if (FDecoder == nullptr) return std::nullopt;
  // Base64 takes four characters for three bytes; a text much longer than the limit needs no
  // hashing or decoding to be refused.
  constexpr size_t kMaxText = kCoverLimits.MaxBytes / 3 * 4 * 2;
  // The three extra characters let a separator be found right after a first text of exactly
  // kMaxText characters. The doubled limit leaves room for skipped characters such as line breaks;
  // DecodeBase64 makes the closer check.
  std::u16string_view first = FirstCoverText(ACoverData.substr(0, kMaxText + 3));
  if (first.size() > kMaxText || first.empty()) return std::nullopt;
  return Line(Picture(first), ARowHeight, AX, AY);
}

std::optional<TCoverLine> TCoverCache::PrepareLast(int32_t ARowHeight, int32_t AX, int32_t AY) {
  if (!FHaveKey) return std::nullopt;
  return Line(FPicture, ARowHeight, AX, AY);
}

std::optional<TCoverLine> TCoverCache::Line(std::shared_ptr<const TPicture> full, int32_t ARowHeight, int32_t AX,
                                            int32_t AY) {
  if (!full) return std::nullopt;
  std::optional<TCoverRect> rect = CoverRowGeometry(ARowHeight, AX, AY, full->Width(), full->Height());
  if (!rect) return std::nullopt;
  std::shared_ptr<const TPicture> scaled;
  // X and Y are not part of the match, so lines that differ only in X share one copy.
  for (const Scaled& s : FScaled)
    if (s.W == rect->W && s.H == rect->H) scaled = s.Picture;
  if (!scaled) {
    scaled = FDecoder->Stretch(*full, rect->W, rect->H);
    // A failed stretch is not remembered; the next line of that size tries again.
    if (!scaled) return std::nullopt;
    // Lines keep their own references; the cache only needs the sizes a view keeps asking for.
    constexpr size_t kMaxScaled = 8;
    // Drops the copy added first, not the one least recently used.
    if (FScaled.size() >= kMaxScaled) FScaled.erase(FScaled.begin());
    FScaled.push_back(Scaled{rect->W, rect->H, scaled});
  }
  TCoverLine line;
  line.Cover = std::move(scaled);
  line.FullCover = std::move(full);
  line.X = rect->X;
  line.Y = rect->Y;
  line.W = rect->W;
  line.H = rect->H;
  // Read through the line, because full was moved from above and is now empty.
  line.FullWidth = line.FullCover->Width();
  line.FullHeight = line.FullCover->Height();
  return line;
}

}  // namespace corvina::lister
