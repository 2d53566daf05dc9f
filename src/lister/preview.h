// The thumbnail a host's thumbnail view asks the lister for: a file's first cover picture, read
// and decoded by the same rules and bounds as the report's cover lines, scaled to fit the host's
// box with its proportions kept. No window, no message, no cache: a file that gives no picture
// gives nothing, and the host draws its own icon.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace corvina::media {
class TMediaLibrary;
}

namespace corvina::lister {

class TPicture;
class TPictureDecoder;

struct TPreviewSize {
  int32_t Width;
  int32_t Height;
};

// The largest size of a picture's proportions that fits the box: one side fills the box, the other
// is rounded to the nearest pixel and is at least 1. A picture smaller than the box is enlarged.
// Every argument at least 1.
TPreviewSize FitPreview(int32_t ABoxWidth, int32_t ABoxHeight, int32_t APictureWidth, int32_t APictureHeight);

// The Cover_Data text of the file open in the calling thread's library instance, copied only as
// far as a first picture within the cover limits can reach (and the separator after it); empty
// when the file has none or its first picture is longer than that.
std::u16string ReadCoverData(media::TMediaLibrary& ALibrary);

// The thumbnail of AFileName at most AWidth x AHeight, made by ADecoder (its Stretch); null for a
// box beyond the cover limits (a side below 1 or above 16384, or more than 4096 x 4096 pixels), no
// decoder, no extension or one outside Formats, a configuration that cannot be read, no MediaInfo
// library, no cover, or a cover that does not decode within the limits. The library gets the
// configured options and Cover_Data as a report's does. Never throws.
std::unique_ptr<TPicture> PreviewPicture(const std::u16string& AFileName, int32_t AWidth, int32_t AHeight,
                                         TPictureDecoder* ADecoder);

}  // namespace corvina::lister
