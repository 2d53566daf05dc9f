// Cover pictures of the report: from MediaInfo's base64 Cover_Data text to the two pictures a
// cover line holds (the picture at its own size and a copy scaled to the row), the row geometry,
// the hit test and the fit of the enlarged display.
//
// Decoding a picture file is the window system's business (GDI+ on Windows, gdk-pixbuf on Linux)
// and sits behind TPictureDecoder. Everything before and after it is here, and every step is
// bounded: cover text, decoded bytes and declared picture sizes are checked before anything of
// that size is allocated, because the 32-bit host has little address space and a file may carry
// a decompression bomb (a 30,000 x 30,000 picture in a few kilobytes) or hundreds of megabytes of
// cover data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvina::lister {

// ---- bounds -------------------------------------------------------------------------------------

struct TPictureLimits {
  size_t MaxBytes;      // size of the picture file
  int64_t MaxPixels;    // width times height
  int32_t MaxSide;      // width and height each
};
// 16 MiB of picture file, 4096 x 4096 pixels (64 MiB as 32-bit pixels), 16384 pixels a side.
inline constexpr TPictureLimits kCoverLimits = {16u << 20, int64_t{4096} * 4096, 16384};
// The scaled copy in the row is at most this wide; a very wide picture gets a lower row picture.
inline constexpr int32_t kMaxCoverRowWidth = 4096;
// Default top offset of the picture in its row.
inline constexpr int32_t kDefaultCoverY = 3;

// ---- base64 -------------------------------------------------------------------------------------

// The first picture of a Cover_Data text: MediaInfo joins the texts of several pictures with
// " / ", and '/' is itself a base64 letter, so the text is cut at the first " / ".
std::u16string_view FirstCoverText(std::u16string_view ACoverData);

// Standard base64 (A-Z, a-z, 0-9, '+', '/', '=' padding). Every character outside the alphabet
// and '=' (line breaks, blanks, anything) is skipped wherever it occurs. A group of four gives
// three bytes, two when its fourth character is '=', one when its third is; a group with '=' in
// its first two places gives nothing. A final group of two or three characters gives one or two
// bytes; a single final character gives nothing. nullopt when the result could exceed AMaxBytes
// (checked before anything is allocated).
std::optional<std::string> DecodeBase64(std::u16string_view AText, size_t AMaxBytes);

// ---- pictures -----------------------------------------------------------------------------------

struct TPictureSize {
  int64_t Width;
  int64_t Height;
};
// The size a PNG, JPEG, GIF, BMP or WebP file declares in its header, read without decoding;
// nullopt for another format or a header cut short.
std::optional<TPictureSize> ProbePictureSize(std::string_view ABytes);
// Both sides at least 1 and within the limits.
bool SizeWithinLimits(int64_t AWidth, int64_t AHeight, const TPictureLimits& ALimits);

// A progressive JPEG may hold any number of scans, and the decoder passes over every block of
// the picture for each: a few kilobytes of repeated scans keep it busy for minutes (a 157 KB
// cover of 3,000 scans took 10 s to decode under Wine). Encoders write about ten; a JPEG with
// more than kMaxJpegScans is no cover.
inline constexpr size_t kMaxJpegScans = 100;
// The scans (start-of-scan markers) of a JPEG file, counted until AStopAfter is passed; 0 for
// what is no JPEG.
size_t JpegScanCount(std::string_view ABytes, size_t AStopAfter);
// The same for the frames of a GIF file, each of which the decoder reads and composes although a
// cover shows only the first: a 4.6 MB cover of 200,000 one-pixel frames took 26 s under Wine.
inline constexpr size_t kMaxGifFrames = 256;
// The frames (image descriptors) of a GIF file, counted until AStopAfter is passed; 0 for what
// is no GIF.
size_t GifFrameCount(std::string_view ABytes, size_t AStopAfter);
// And for the chunks of a PNG file other than its image data (IDAT, which encoders split into
// many): the Windows decoder reads each text chunk into the picture's properties, and a 150 KB
// cover of 10,000 tEXt chunks took 8 s under Wine. Real files have a few dozen.
inline constexpr size_t kMaxPngChunks = 256;
size_t PngChunkCount(std::string_view ABytes, size_t AStopAfter);

// A decoded picture, owned by this object (an HBITMAP in the Win32 layer, a GdkPixbuf on Linux).
class TPicture {
 public:
  virtual ~TPicture() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // The window system's object, for painting; stays owned by this object.
  virtual uintptr_t Handle() const = 0;
};

class TPictureDecoder {
 public:
  virtual ~TPictureDecoder() = default;
  // Decodes a picture file held in memory. An implementation refuses, before it allocates the
  // pixels, a picture whose declared size is not within ALimits. null when the bytes are not a
  // picture it can read, or on any failure.
  virtual std::unique_ptr<TPicture> Decode(std::string_view ABytes, const TPictureLimits& ALimits) = 0;
  // A new picture holding APicture (one this decoder made) stretched over AWidth x AHeight (each
  // in [1, 16384]) with a smoothing filter (HALFTONE on Windows); null on failure.
  virtual std::unique_ptr<TPicture> Stretch(const TPicture& APicture, int32_t AWidth,
                                            int32_t AHeight) = 0;
};

// The picture of one cover text (a FirstCoverText): base64 within the limits, the size its header
// declares checked before ADecoder decodes it, the decoded size checked again; null otherwise.
std::unique_ptr<TPicture> DecodeCoverText(std::u16string_view AFirstText, TPictureDecoder& ADecoder);

// ---- geometry -----------------------------------------------------------------------------------

struct TCoverRect {
  int32_t X, Y, W, H;
};

// The row picture of a cover line: X and Y are held to [0, kMaxMargin] as margins are; H is the
// row height minus twice Y, W the full width over the full height times H, truncated, at least 1.
// A picture wider than kMaxCoverRowWidth is made that wide and proportionally lower.
// nullopt when there is no room (Y of half the row or more) or the full size is not positive.
std::optional<TCoverRect> CoverRowGeometry(int32_t ARowHeight, int32_t AX, int32_t AY,
                                           int32_t AFullWidth, int32_t AFullHeight);

// Is the point strictly inside the picture of a cover row whose item rectangle starts at
// (ARowLeft, ARowTop)?
bool CoverHit(int32_t ARowLeft, int32_t ARowTop, const TCoverRect& APicture, int32_t APointX,
              int32_t APointY);

// The enlarged display in a client area: the picture itself when the client is at least 20
// pixels wider and higher than it; otherwise a copy that keeps the proportions and fits within
// a square whose side is the smaller client dimension minus 20 (at least 1 pixel a side). Never
// smaller than the row's copy (ARowWidth x ARowHeight, the line's W and H): a small picture the
// row shows scaled up is enlarged to at least that size, whatever the client, since a click
// that enlarges must not shrink it. Left and top centre it, (client minus size) / 2 rounded
// toward zero (negative when it is larger than the client).
struct TEnlargedCover {
  bool UseFullCover;  // false: a copy of the full picture stretched to Width x Height
  int32_t Width, Height;
  int32_t Left, Top;
};
TEnlargedCover FitEnlargedCover(int32_t AClientWidth, int32_t AClientHeight, int32_t AFullWidth,
                                int32_t AFullHeight, int32_t ARowWidth, int32_t ARowHeight);

// ---- the cover line pipeline --------------------------------------------------------------------

// What a cover line holds. The pictures are shared: every cover line of a report shows the same
// file's picture, so a view that adds many cover lines decodes it once and stretches it once
// per row size.
struct TCoverLine {
  std::shared_ptr<const TPicture> Cover;      // scaled to W x H, painted in the row
  std::shared_ptr<const TPicture> FullCover;  // at its own size, for the enlarged display
  int32_t X = 0, Y = 0, W = 0, H = 0;
  int32_t FullWidth = 0, FullHeight = 0;
};

// One per report. Remembers the last decoded picture (or that it could not be decoded) by the
// text it came from, and its scaled copies by size.
class TCoverCache {
 public:
  // ADecoder may be null (no decoder on this build or it failed to load): then no cover.
  explicit TCoverCache(TPictureDecoder* ADecoder) : FDecoder(ADecoder) {}

  // The cover line for a Cover_Data text, a row height (CoverRowHeight of the draw manager) and
  // the line's X and Y; nullopt when no cover line is to be added: no text, text that does not
  // decode, a picture the decoder rejects, a picture beyond the limits, or no room in the row.
  std::optional<TCoverLine> Prepare(std::u16string_view ACoverData, int32_t ARowHeight, int32_t AX,
                                    int32_t AY);
  // The same for the text of the last Prepare, without that text: nullopt when there was none,
  // or it gave no picture.
  std::optional<TCoverLine> PrepareLast(int32_t ARowHeight, int32_t AX, int32_t AY);

  // Decodings attempted so far (for tests: repeated lines decode once).
  int32_t Decodings() const { return FDecodings; }

 private:
  std::shared_ptr<const TPicture> Picture(std::u16string_view AFirstText);
  std::optional<TCoverLine> Line(std::shared_ptr<const TPicture> AFull, int32_t ARowHeight, int32_t AX, int32_t AY);

  TPictureDecoder* FDecoder;
  bool FHaveKey = false;
  size_t FKeyLength = 0;
  size_t FKeyHash = 0;
  std::shared_ptr<const TPicture> FPicture;  // null when the keyed text did not decode
  struct Scaled {
    int32_t W, H;
    std::shared_ptr<const TPicture> Picture;
  };
  std::vector<Scaled> FScaled;
  int32_t FDecodings = 0;
};

}  // namespace corvina::lister
