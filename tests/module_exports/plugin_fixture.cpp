// The plugin-folder fixture for module tests.
#include "plugin_fixture.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvina::testing {

namespace {

struct DefaultParams {
  int32_t size;
  uint32_t low, hi;
  char ini[260];
};
using SetDefaultFn = void(TEST_HOSTCALL*)(DefaultParams*);
using SupportedFn = int32_t(TEST_HOSTCALL*)(int32_t, char*, char*, int32_t);
using ValueWFn = int32_t(TEST_HOSTCALL*)(const char16_t*, int32_t, int32_t, void*, int32_t, int32_t);
using ValueAFn = int32_t(TEST_HOSTCALL*)(const char*, int32_t, int32_t, void*, int32_t, int32_t);

// The build hands over Linux paths; under Wine the Linux root is drive Z:.
std::u16string HostPath(std::u16string p) {
#ifdef _WIN32
  if (!p.empty() && p[0] == u'/') {
    for (auto& c : p)
      if (c == u'/') c = u'\\';
    p = u"Z:" + p;
  }
#endif
  return p;
}

std::u16string EnvOr(const char* name, const char* fallback) {
  auto v = platform::GetEnvVar(text::U16(name));
  if (v && !v->empty()) return HostPath(*v);
  return HostPath(text::U16(fallback));
}

std::u16string WithDelimiter(std::u16string s) {
  if (!s.empty() && s.back() != u'/' && s.back() != u'\\') s += platform::kPathDelimiter;
  return s;
}

}  // namespace

std::u16string BuiltModulePath() { return EnvOr("CORVINA_TEST_MODULE", CORVINA_TEST_MODULE_DEFAULT); }
std::u16string FixturesDir() { return WithDelimiter(EnvOr("CORVINA_TEST_FIXTURES", CORVINA_TEST_FIXTURES_DEFAULT)); }
std::u16string MediaInfoLibrary() { return EnvOr("CORVINA_TEST_MEDIAINFO", CORVINA_TEST_MEDIAINFO_DEFAULT); }
std::u16string SqliteLibrary() { return EnvOr("CORVINA_TEST_SQLITE", CORVINA_TEST_SQLITE_DEFAULT); }

std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

PluginFolder::PluginFolder() {
  auto d = platform::CreateTempDirectory(u"corvina-mod-");
  if (!d) {
    ADD_FAILURE() << "cannot create a temporary folder";
    return;
  }
  dir_ = WithDelimiter(*d);
}

PluginFolder::~PluginFolder() {
  Unload();
  if (!dir_.empty()) platform::RemoveTree(dir_.substr(0, dir_.size() - 1));
}

std::u16string PluginFolder::ModuleName() const {
  std::u16string m = BuiltModulePath();
  size_t slash = m.find_last_of(u"\\/");
  return slash == std::u16string::npos ? m : m.substr(slash + 1);
}

std::string PluginFolder::Read(const std::u16string& name) const {
  return platform::ReadFileBytes(Path(name)).value_or("");
}

void PluginFolder::Write(const std::u16string& name, const std::string& content) const {
  ASSERT_TRUE(platform::WriteFileBytes(Path(name), content)) << text::U8(Path(name));
}

bool PluginFolder::Load() {
  std::u16string target = Path(ModuleName());
  if (!platform::FileExists(target) && !platform::CopyFileNoOverwrite(BuiltModulePath(), target)) {
    ADD_FAILURE() << "cannot copy the module from " << text::U8(BuiltModulePath());
    return false;
  }
  lib_ = platform::LoadLibraryAt(target);
  if (lib_ == nullptr) {
    ADD_FAILURE() << "cannot load " << text::U8(target);
    return false;
  }
  setDefault_ = platform::ResolveSymbol(lib_, "ContentSetDefaultParams");
  supported_ = platform::ResolveSymbol(lib_, "ContentGetSupportedField");
  valueW_ = platform::ResolveSymbol(lib_, "ContentGetValueW");
  valueA_ = platform::ResolveSymbol(lib_, "ContentGetValue");
  return setDefault_ && supported_ && valueW_ && valueA_;
}

void PluginFolder::Unload() {
  if (lib_ != nullptr) platform::FreeLibraryHandle(lib_);
  lib_ = nullptr;
}

std::string PluginFolder::SetDefaultParams() {
  DefaultParams dps{};
  dps.size = sizeof dps;
  dps.hi = 2;
  dps.low = 12;
  std::strcpy(dps.ini, "contplug.ini");
#ifdef _WIN32
  // The configuration error is a modal message box; a watcher reads and dismisses it so the
  // test neither hangs nor misses it.
  std::atomic<bool> done{false};
  std::string shown;
  std::thread watcher([&] {
    while (!done.load()) {
      // Only this process's box: parallel test processes share Wine's desktop.
      HWND box = nullptr;
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", L"Corvina"); w != nullptr;
           w = FindWindowExW(nullptr, w, L"#32770", L"Corvina")) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) {
          box = w;
          break;
        }
      }
      if (box != nullptr) {
        wchar_t buf[512] = {0};
        GetDlgItemTextW(box, 0xFFFF, buf, 511);
        shown = text::U8(std::u16string(reinterpret_cast<char16_t*>(buf)));
        if (shown.empty()) shown = "(message box)";
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(10);
    }
  });
  reinterpret_cast<SetDefaultFn>(setDefault_)(&dps);
  done = true;
  watcher.join();
  return shown;
#else
  ::testing::internal::CaptureStderr();
  reinterpret_cast<SetDefaultFn>(setDefault_)(&dps);
  std::string err = ::testing::internal::GetCapturedStderr();
  const std::string prefix = "Corvina: ";
  if (err.rfind(prefix, 0) == 0) err = err.substr(prefix.size());
  while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
  return err;
#endif
}

int32_t PluginFolder::GetSupportedField(int32_t index, char* name, char* units, int32_t maxlen) {
  return reinterpret_cast<SupportedFn>(supported_)(index, name, units, maxlen);
}

std::vector<PluginFolder::Field> PluginFolder::Fields() {
  std::vector<Field> out;
  for (int32_t i = 0; i < 1000; ++i) {
    char name[260] = {0}, units[260] = {0};
    int32_t t = GetSupportedField(i, name, units, 260);
    if (t == 0) break;
    out.push_back({t, name, units});
  }
  return out;
}

int32_t PluginFolder::GetValueW(const std::u16string& file, int32_t field, int32_t unit, void* value,
                                int32_t maxlen, int32_t flags) {
  return reinterpret_cast<ValueWFn>(valueW_)(file.c_str(), field, unit, value, maxlen, flags);
}

int32_t PluginFolder::GetValueA(const std::string& file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                                int32_t flags) {
  return reinterpret_cast<ValueAFn>(valueA_)(file.c_str(), field, unit, value, maxlen, flags);
}

std::string PluginFolder::Value(const std::u16string& file, int32_t field, int32_t unit, int32_t* result,
                                int32_t maxlen) {
  std::vector<uint64_t> buf(static_cast<size_t>(maxlen) / 8 + 2, 0);
  int32_t r = GetValueW(file, field, unit, buf.data(), maxlen, 1);
  if (r == 0) r = GetValueW(file, field, unit, buf.data(), maxlen, 0);
  if (result) *result = r;
  switch (r) {
    case 1: {
      int32_t v;
      std::memcpy(&v, buf.data(), 4);
      return std::to_string(v);
    }
    case 2:
    case 10: {
      int64_t v;
      std::memcpy(&v, buf.data(), 8);
      return std::to_string(v);
    }
    case 11:
      return text::U8(std::u16string(reinterpret_cast<const char16_t*>(buf.data())));
    default:
      return "";
  }
}

}  // namespace corvina::testing
