// The plugin-folder fixture for module tests.
#include "plugin_fixture.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "hostapi/contplug.h"
#include "platform/filenames.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvina::testing {

namespace {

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

}  // namespace

std::u16string BuiltModulePath() { return EnvOr("CORVINA_TEST_MODULE", CORVINA_TEST_MODULE_DEFAULT); }
std::u16string FixturesDir() { return platform::WithTrailingDelimiter(EnvOr("CORVINA_TEST_FIXTURES", CORVINA_TEST_FIXTURES_DEFAULT)); }
std::u16string MediaInfoLibrary() { return EnvOr("CORVINA_TEST_MEDIAINFO", CORVINA_TEST_MEDIAINFO_DEFAULT); }
std::u16string SqliteLibrary() { return EnvOr("CORVINA_TEST_SQLITE", CORVINA_TEST_SQLITE_DEFAULT); }
std::u16string ExitHostPath() { return EnvOr("CORVINA_TEST_EXIT_HOST", CORVINA_TEST_EXIT_HOST_DEFAULT); }
std::u16string TeardownDoublePath() {
  return EnvOr("CORVINA_TEST_TEARDOWN_DOUBLE", CORVINA_TEST_TEARDOWN_DOUBLE_DEFAULT);
}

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
  dir_ = platform::WithTrailingDelimiter(*d);
}

PluginFolder::~PluginFolder() {
  Unload();
  if (!dir_.empty()) platform::RemoveTree(dir_.substr(0, dir_.size() - 1));
}

std::u16string PluginFolder::ModuleName() const {
  return platform::NameOf(BuiltModulePath());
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
  std::string error;
  if (!host_.LoadContentPlugin(target, error)) {
    ADD_FAILURE() << error;
    return false;
  }
  return host_.HasSetDefaultParams() && host_.HasAnsiEntry();
}

void PluginFolder::Unload() { host_.Unload(); }

std::string PluginFolder::SetDefaultParams() {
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
  host_.SetDefaultParams();
  done = true;
  watcher.join();
  return shown;
#else
  ::testing::internal::CaptureStderr();
  host_.SetDefaultParams();
  std::string err = ::testing::internal::GetCapturedStderr();
  const std::string prefix = "Corvina: ";
  if (err.rfind(prefix, 0) == 0) err = err.substr(prefix.size());
  while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
  return err;
#endif
}

int32_t PluginFolder::GetSupportedField(int32_t index, char* name, char* units, int32_t maxlen) {
  return host_.GetSupportedField(index, name, units, maxlen);
}

std::vector<PluginFolder::Field> PluginFolder::Fields() {
  std::vector<Field> out;
  for (const auto& f : host_.Fields()) out.push_back({f.type, f.name, f.units});
  return out;
}

int32_t PluginFolder::GetValueW(const std::u16string& file, int32_t field, int32_t unit, void* value,
                                int32_t maxlen, int32_t flags) {
  return host_.GetValueW(file, field, unit, value, maxlen, flags);
}

int32_t PluginFolder::GetValueA(const std::string& file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                                int32_t flags) {
  return host_.GetValueA(file, field, unit, value, maxlen, flags);
}

int32_t PluginFolder::GetValueW(const char16_t* file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                                int32_t flags) {
  return host_.GetValueW(file, field, unit, value, maxlen, flags);
}

int32_t PluginFolder::GetValueA(const char* file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                                int32_t flags) {
  return host_.GetValueA(file, field, unit, value, maxlen, flags);
}

std::string PluginFolder::Value(const std::u16string& file, int32_t field, int32_t unit, int32_t* result,
                                int32_t maxlen) {
  modulehost::ValueResult v = host_.Value(file, field, unit, maxlen);
  if (result) *result = v.result;
  switch (v.result) {
    case hostapi::ft_numeric_32:
    case hostapi::ft_numeric_64:
    case hostapi::ft_datetime:
      return std::to_string(v.number);
    case hostapi::ft_stringw:
      return v.text;
    default:
      return "";
  }
}

}  // namespace corvina::testing
