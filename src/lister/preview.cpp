// The host's thumbnail of a file: its first cover, fitted to the host's box.
#include "lister/preview.h"

#include <algorithm>

#include "config/options.h"
#include "config/paths.h"
#include "config/xml.h"
#include "lister/cover.h"
#include "media/library_options.h"
#include "media/media_library.h"
#include "media/mediainfo_dll.h"
#include "platform/platform.h"

namespace corvina::lister {

namespace {

// The longest Cover_Data text copied from the library: the base64 form of the largest picture
// file a cover may be, and the " / " that would follow it.
constexpr size_t kMaxCoverTextLength = (kCoverLimits.MaxBytes + 2) / 3 * 4 + 3;

// The options node is read once per process, by whichever role comes first; a thumbnail may be
// the first thing a host asks for. False when the configuration file is there but unreadable.
bool OptionsReady() {
  if (config::OptionsRead()) return true;
  const auto& paths = config::Paths();
  config::XmlDocument doc;
  if (platform::FileExists(paths.ConfigFileName) && !doc.LoadFile(paths.ConfigFileName)) return false;
  config::ReadOptions(config::ChildElement(doc.Root(), "options"));
  return true;
}

}  // namespace

TPreviewSize FitPreview(int32_t ABoxWidth, int32_t ABoxHeight, int32_t APictureWidth, int32_t APictureHeight) {
  const int64_t bw = std::max(ABoxWidth, 1), bh = std::max(ABoxHeight, 1);
  const int64_t pw = std::max(APictureWidth, 1), ph = std::max(APictureHeight, 1);
  // The picture is wider than the box in proportion: its width fills the box.
  if (pw * bh >= bw * ph) {
    const int64_t h = (2 * ph * bw + pw) / (2 * pw);
    return {static_cast<int32_t>(bw), static_cast<int32_t>(std::clamp<int64_t>(h, 1, bh))};
  }
  const int64_t w = (2 * pw * bh + ph) / (2 * ph);
  return {static_cast<int32_t>(std::clamp<int64_t>(w, 1, bw)), static_cast<int32_t>(bh)};
}

std::u16string ReadCoverData(media::TMediaLibrary& ALibrary) {
  bool truncated = false;
  std::u16string data = ALibrary.GetValue(u"Cover_Data", media::Stream_General, 0, media::Info_Text,
                                          kMaxCoverTextLength, &truncated);
  // Cut short inside the first picture: that picture is beyond the limits, and no cover.
  if (truncated && FirstCoverText(data).size() == data.size()) return std::u16string();
  return data;
}

std::unique_ptr<TPicture> PreviewPicture(const std::u16string& AFileName, int32_t AWidth, int32_t AHeight,
                                         TPictureDecoder* ADecoder) {
  try {
    if (ADecoder == nullptr || !SizeWithinLimits(AWidth, AHeight, kCoverLimits)) return nullptr;
    const std::u16string ext = platform::UpperCaseUnicode(config::ExtensionOf(AFileName));
    if (ext.empty() || !OptionsReady()) return nullptr;
    const auto& opts = config::Options();
    if (opts.Formats.find(ext + u"|") == std::u16string::npos) return nullptr;
    // A library the process loaded before stays loaded and is used whatever the path says.
    const std::u16string library =
        config::ResolveLibraryFile(opts.MediaInfoPath, opts.MediaInfoPathText).value_or(std::u16string());
    if (!media::LoadMediaInfoLibrary(library)) return nullptr;
    // Set as a report sets them. The library keeps them for the whole process, and every role
    // sets the same values (Cover_Data is base64 from the library's loading on), so what the
    // content plugin's columns show does not change.
    media::TMediaLibrary lib(library);
    media::ApplyConfiguredOptions(lib);
    lib.Option(u"Cover_Data", u"base64");
    if (!lib.LoadFile(AFileName)) return nullptr;
    const std::u16string data = ReadCoverData(lib);
    if (data.empty()) return nullptr;
    std::unique_ptr<TPicture> full = DecodeCoverText(FirstCoverText(data), *ADecoder);
    if (!full) return nullptr;
    const TPreviewSize fit = FitPreview(AWidth, AHeight, full->Width(), full->Height());
    return ADecoder->Stretch(*full, fit.Width, fit.Height);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace corvina::lister
