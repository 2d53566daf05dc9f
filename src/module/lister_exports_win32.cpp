// The lister exports only the Windows builds have (the shared ones are in lister_exports.cpp):
// thin shells that catch everything, like those.
#include "hostapi/plugcall.h"
#include "lister/win32/lister_exports.h"
#include "platform/platform.h"

namespace win = corvina::lister::win32;

// Total Commander's thumbnail view (and Double Commander's on Windows): the host owns the bitmap.
// The file's first bytes the host passes are not used.
CORVINA_API void* DCPCALL ListGetPreviewBitmapW(WCHAR_T* FileToLoad, int32_t width, int32_t height,
                                                 uint8_t* /*contentbuf*/, int32_t /*contentbuflen*/) {
  try {
    return win::ListGetPreviewBitmapW(reinterpret_cast<const char16_t*>(FileToLoad), width, height);
  } catch (...) {
    return nullptr;
  }
}

// The 8-bit entry of hosts without ListGetPreviewBitmapW: the name in the system's ANSI code page.
CORVINA_API void* DCPCALL ListGetPreviewBitmap(char* FileToLoad, int32_t width, int32_t height,
                                                uint8_t* /*contentbuf*/, int32_t /*contentbuflen*/) {
  try {
    if (FileToLoad == nullptr) return nullptr;
    std::u16string name = corvina::platform::AnsiToUtf16(FileToLoad);
    return win::ListGetPreviewBitmapW(name.c_str(), width, height);
  } catch (...) {
    return nullptr;
  }
}
