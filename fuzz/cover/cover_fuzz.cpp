// Fuzz target: a file's cover data, as MediaInfo hands it over (base64 text, possibly several
// pictures) and as raw picture bytes, through the base64 decoder, the header probe and the cover
// geometry the declared sizes lead to.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lister/cover.h"
#include "lister/draw_manager.h"

using namespace corvina::lister;

namespace {

void Geometry(int64_t AWidth, int64_t AHeight) {
  const auto w = static_cast<int32_t>(AWidth);
  const auto h = static_cast<int32_t>(AHeight);
  for (int32_t y : {0, 3, 127, 128, -5}) {
    auto row = CoverRowGeometry(TDrawManager::CoverRowHeight(255), 300, y, w, h);
    const int32_t rw = row ? row->W : 0, rh = row ? row->H : 0;
    FitEnlargedCover(800, 600, w, h, rw, rh);
    FitEnlargedCover(30, 10, w, h, rw, rh);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (auto declared = ProbePictureSize(bytes)) Geometry(declared->Width, declared->Height);
  std::u16string text(bytes.begin(), bytes.end());
  if (auto decoded = DecodeBase64(FirstCoverText(text), kCoverLimits.MaxBytes))
    if (auto declared = ProbePictureSize(*decoded)) Geometry(declared->Width, declared->Height);
  TCoverCache withoutDecoder(nullptr);
  withoutDecoder.Prepare(text, 255, 300, 3);
  return 0;
}
