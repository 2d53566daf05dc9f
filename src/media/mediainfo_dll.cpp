// The MediaInfo binding: loading the library, resolving its entry points, and the text
// conversions between the plugin's UTF-16 and the library's wchar_t.
#include "media/mediainfo_dll.h"

#include <cstdint>
#include <cwchar>
#include <mutex>
#include <type_traits>

namespace corvina::media {

TMediaInfo_New MediaInfo_New = nullptr;
TMediaInfo_Delete MediaInfo_Delete = nullptr;
TMediaInfo_Open MediaInfo_Open = nullptr;
TMediaInfo_Close MediaInfo_Close = nullptr;
TMediaInfo_Inform MediaInfo_Inform = nullptr;
TMediaInfo_GetI MediaInfo_GetI = nullptr;
TMediaInfo_Get MediaInfo_Get = nullptr;
TMediaInfo_Option MediaInfo_Option = nullptr;
TMediaInfo_State_Get MediaInfo_State_Get = nullptr;
TMediaInfo_Count_Get MediaInfo_Count_Get = nullptr;

TMediaInfoA_New MediaInfoA_New = nullptr;
TMediaInfoA_Delete MediaInfoA_Delete = nullptr;
TMediaInfoA_Open MediaInfoA_Open = nullptr;
TMediaInfoA_Close MediaInfoA_Close = nullptr;
TMediaInfoA_Inform MediaInfoA_Inform = nullptr;
TMediaInfoA_GetI MediaInfoA_GetI = nullptr;
TMediaInfoA_Get MediaInfoA_Get = nullptr;
TMediaInfoA_Option MediaInfoA_Option = nullptr;
TMediaInfoA_State_Get MediaInfoA_State_Get = nullptr;
TMediaInfoA_Count_Get MediaInfoA_Count_Get = nullptr;

namespace {

// The content plugin and a lister window may load the library from different host threads at
// once; the references are written under this lock, and only when the library is newly loaded,
// so a second load never rewrites what another thread is calling through.
std::mutex LoadLock;
platform::LibraryHandle Module = nullptr;

template <typename Fn>
void Resolve(Fn& ref, const char* name) {
  platform::Resolve(Module, name, ref);
}

void ResolveAll() {
  Resolve(MediaInfo_New, "MediaInfo_New");
  Resolve(MediaInfo_Delete, "MediaInfo_Delete");
  Resolve(MediaInfo_Open, "MediaInfo_Open");
  Resolve(MediaInfo_Close, "MediaInfo_Close");
  Resolve(MediaInfo_Inform, "MediaInfo_Inform");
  Resolve(MediaInfo_GetI, "MediaInfo_GetI");
  Resolve(MediaInfo_Get, "MediaInfo_Get");
  Resolve(MediaInfo_Option, "MediaInfo_Option");
  Resolve(MediaInfo_State_Get, "MediaInfo_State_Get");
  Resolve(MediaInfo_Count_Get, "MediaInfo_Count_Get");
  Resolve(MediaInfoA_New, "MediaInfoA_New");
  Resolve(MediaInfoA_Delete, "MediaInfoA_Delete");
  Resolve(MediaInfoA_Open, "MediaInfoA_Open");
  Resolve(MediaInfoA_Close, "MediaInfoA_Close");
  Resolve(MediaInfoA_Inform, "MediaInfoA_Inform");
  Resolve(MediaInfoA_GetI, "MediaInfoA_GetI");
  Resolve(MediaInfoA_Get, "MediaInfoA_Get");
  Resolve(MediaInfoA_Option, "MediaInfoA_Option");
  Resolve(MediaInfoA_State_Get, "MediaInfoA_State_Get");
  Resolve(MediaInfoA_Count_Get, "MediaInfoA_Count_Get");
}

}  // namespace

bool LoadMediaInfoLibrary(const std::u16string& path) {
  std::lock_guard<std::mutex> guard(LoadLock);
  if (Module != nullptr) return true;
  // An empty name would give the running program itself on Linux (dlopen("")), which is no
  // MediaInfo library.
  if (path.empty()) return false;
  Module = platform::LoadLibraryAt(path);
  if (Module == nullptr) return false;
  ResolveAll();
  // Cover pictures come as base64 text. The library keeps this option for the whole process,
  // whichever instance sets it, and applies it when a file is opened; so it is set once, here,
  // before any file is opened: a content column that reads Cover_Data then gives the same text
  // whether or not a lister report (which needs the pictures) was opened before.
  if (MediaInfo_Option != nullptr) MediaInfo_Option(nullptr, L"Cover_Data", L"base64");
  return true;
}

void UnloadMediaInfoLibrary() {
  std::lock_guard<std::mutex> guard(LoadLock);
  if (Module == nullptr) return;
  platform::LibraryHandle old = Module;
  Module = nullptr;
  ResolveAll();  // with no module every reference resolves to null
  platform::FreeLibraryHandle(old);
}

platform::LibraryHandle MediaInfoLibraryHandle() {
  std::lock_guard<std::mutex> guard(LoadLock);
  return Module;
}

MIText ToMIText(std::u16string_view text) {
  MIText out;
  if constexpr (sizeof(MIChar) == sizeof(char16_t)) {
    out.assign(text.begin(), text.end());
  } else {
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      out.push_back(static_cast<MIChar>(c));
    }
  }
  return out;
}

std::u16string FromMIText(const MIChar* text) {
  bool truncated;
  return FromMIText(text, SIZE_MAX, truncated);
}

std::u16string FromMIText(const MIChar* text, size_t maxLength, bool& truncated) {
  std::u16string out;
  truncated = false;
  if (text == nullptr) return out;
  size_t n = 0;
  if (maxLength == SIZE_MAX) {
    n = std::wcslen(text);
  } else {
    while (n < maxLength && text[n] != 0) ++n;
    truncated = text[n] != 0;
  }
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so a 16-bit wchar_t and a 32-bit one read the same way.
    auto unit = [&](size_t k) { return static_cast<uint32_t>(static_cast<std::make_unsigned_t<MIChar>>(text[k])); };
    uint32_t c = unit(i);
    // On Linux the library's UTF-16 tag readers (ID3v2, ASF) hand on the two halves of a character
    // outside the Basic Multilingual Plane as two wchar_t units instead of one UTF-32 unit: a high
    // half followed by a low half is that character; a half on its own is no character.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      out.push_back(static_cast<char16_t>(c));
      out.push_back(static_cast<char16_t>(unit(++i)));
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(u'\xFFFD');
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace corvina::media
