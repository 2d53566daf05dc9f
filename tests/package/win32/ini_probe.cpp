// Reads keys of one section of an ini file with Windows' own ini readers, the ANSI one and the
// Unicode one, as an installer that uses either would: ini_probe FILE SECTION KEY...
// Prints "A KEY=HEX" and "W KEY=HEX" per key (the ANSI bytes; the UTF-8 of the wide text), and
// "A [SECTIONS]=HEX", "W [SECTIONS]=HEX" with the section names the readers see, joined by "|".
// A missing key prints "-" for its value.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Wide(const char* s) {
  const int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
  return out;
}

// A list of strings each ended by NUL, the whole by a second NUL, as "a|b|c".
template <typename Char>
std::basic_string<Char> Joined(const std::vector<Char>& buffer) {
  std::basic_string<Char> out;
  for (size_t i = 0; i < buffer.size() && buffer[i] != 0; ++i) {
    const size_t start = i;
    while (i < buffer.size() && buffer[i] != 0) ++i;
    if (!out.empty()) out += static_cast<Char>('|');
    out.append(buffer.begin() + static_cast<std::ptrdiff_t>(start), buffer.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: ini_probe FILE SECTION KEY...\n");
    return 2;
  }
  const char* file = argv[1];
  const char* section = argv[2];
  const std::wstring wfile = Wide(file), wsection = Wide(section);
  constexpr char kMissing[] = "\x01";
  std::vector<char> names(65536);
  GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), file);
  std::printf("A [SECTIONS]=%s\n", Hex(Joined(names)).c_str());
  std::vector<wchar_t> wnames(65536);
  GetPrivateProfileSectionNamesW(wnames.data(), static_cast<DWORD>(wnames.size()), wfile.c_str());
  std::printf("W [SECTIONS]=%s\n", Hex(Utf8(Joined(wnames))).c_str());
  for (int i = 3; i < argc; ++i) {
    std::vector<char> a(65536);
    GetPrivateProfileStringA(section, argv[i], kMissing, a.data(), static_cast<DWORD>(a.size()), file);
    const std::string av(a.data());
    std::printf("A %s=%s\n", argv[i], av == kMissing ? "-" : Hex(av).c_str());
    std::vector<wchar_t> w(65536);
    const std::wstring wkey = Wide(argv[i]);
    GetPrivateProfileStringW(wsection.c_str(), wkey.c_str(), L"\x01", w.data(), static_cast<DWORD>(w.size()),
                             wfile.c_str());
    const std::wstring wv(w.data());
    std::printf("W %s=%s\n", argv[i], wv == L"\x01" ? "-" : Hex(Utf8(wv)).c_str());
  }
  return 0;
}
