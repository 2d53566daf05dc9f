// The plugin-folder fixture for module tests.
#include "plugin_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <thread>

#include "hostapi/contplug.h"
#include "platform/filenames.h"
#include "support/test_env.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Gives module tests their surroundings: paths from environment variables or build defaults, child
// processes run under one time limit, files changed in place, and a temporary plugin folder around
// a ModuleHost. The process and file helpers have a Windows and a POSIX form behind the same
// signatures. A test writes its configuration into the folder, calls Load, which copies the built
// module in, then SetDefaultParams, then asks for fields and values through host_. Unload keeps
// the folder, so a later Load meets the same configuration and cache files.
extern char** environ;
#endif

namespace corvina::testing {

namespace {

// The variable NAME or the build's default, as a path of this system.
std::u16string EnvOr(const char* name, const char* fallback) {
  return testsupport::HostPath(testsupport::EnvOr(name, fallback));
}

}  // namespace

std::u16string BuiltModulePath() { return EnvOr("CORVINA_TEST_MODULE", CORVINA_TEST_MODULE_DEFAULT); }
std::u16string CachePeerPath() { return EnvOr("CORVINA_TEST_CACHE_PEER", CORVINA_TEST_CACHE_PEER_DEFAULT); }
// The delimiter is added here because callers append a file name directly.
std::u16string FixturesDir() { return platform::WithTrailingDelimiter(EnvOr("CORVINA_TEST_FIXTURES", CORVINA_TEST_FIXTURES_DEFAULT)); }
std::u16string MediaInfoLibrary() { return EnvOr("CORVINA_TEST_MEDIAINFO", CORVINA_TEST_MEDIAINFO_DEFAULT); }
std::u16string SqliteLibrary() { return EnvOr("CORVINA_TEST_SQLITE", CORVINA_TEST_SQLITE_DEFAULT); }
std::u16string ExitHostPath() { return EnvOr("CORVINA_TEST_EXIT_HOST", CORVINA_TEST_EXIT_HOST_DEFAULT); }
std::u16string TeardownDoublePath() {
  return EnvOr("CORVINA_TEST_TEARDOWN_DOUBLE", CORVINA_TEST_TEARDOWN_DOUBLE_DEFAULT);
}

std::vector<std::string> LogMessages(const std::string& content) {
  std::vector<std::string> out;
  // Anchored at the line start, so a line without the prefix is kept whole.
  std::regex prefix(R"(^\d{4}-\d{2}-\d{2} \d{2}.\d{2}.\d{2}.\d{3} \[\d+\] )");
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find("\r\n", start);
    if (end == std::string::npos) end = content.size();
    out.push_back(std::regex_replace(content.substr(start, end - start), prefix, ""));
    // Steps over the CR LF. For "a\r\nb\r\n" start goes 0, 3, 6 and the loop ends with two
    // messages and no empty third; a last line without CR LF puts start past the end, which ends
    // it too.
    start = end + 2;
  }
  return out;
}

// Works on one input character at a time, so the ampersand of an entity just written is not
// escaped again. Bytes of UTF-8 sequences pass unchanged, and so does an apostrophe: the result
// fits element text or an attribute in double quotes.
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

#ifdef _WIN32
// Opens only an existing file and does not truncate it: bytes beyond the new ones stay as they
// were.
bool OverwriteInPlace(const std::u16string& path, const std::string& bytes) {
  // SQLite opens its file sharing reading and writing; so must this handle, or it is refused.
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(h);
  return ok;
}

std::vector<int> RunTogether(const std::vector<std::vector<std::u16string>>& commands,
                             std::chrono::milliseconds limit) {
  std::vector<int> codes(commands.size(), kNotStarted);
  std::vector<PROCESS_INFORMATION> started(commands.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    // Quoted as the C runtime splits a command line: a backslash run before a quote, or before
    // the closing quote, is doubled (a folder argument ends with one).
    std::u16string line;
    for (const auto& arg : commands[i]) {
      if (!line.empty()) line += u' ';
      line += u'"';
      size_t slashes = 0;
      for (char16_t c : arg) {
        if (c == u'\\') {
          ++slashes;
          continue;
        }
        // A run before a quote is doubled, plus one backslash for the quote itself: one backslash
        // and a quote become three backslashes and a quote. Before another character the run is
        // copied as it is.
        line.append(c == u'"' ? slashes * 2 + 1 : slashes, u'\\');
        line += c;
        slashes = 0;
      }
      line.append(slashes * 2, u'\\');
      line += u'"';
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // With no program name given, Windows takes the first quoted argument as the program. It may
    // write into the command line, so the buffer must be writable. On failure the null handle
    // makes the loop below skip the entry, which keeps kNotStarted.
    if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(line.data()), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &si, &started[i]))
      started[i].hProcess = nullptr;
  }
  // One deadline for all: time spent waiting for the first process is gone for the next ones.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (started[i].hProcess == nullptr) continue;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative rest would turn into a huge unsigned wait, so it stops at 0. A wait of 0 still
    // recognises a process that has already ended, so its exit code is kept even after the
    // deadline.
    if (WaitForSingleObject(started[i].hProcess, static_cast<DWORD>(std::max<int64_t>(left.count(), 0))) ==
        WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(started[i].hProcess, &code);
      codes[i] = static_cast<int>(code);
    } else {
      TerminateProcess(started[i].hProcess, 1);
      // TerminateProcess only starts the ending; after this wait the process no longer runs when
      // the caller goes on to its files.
      WaitForSingleObject(started[i].hProcess, INFINITE);
      codes[i] = kTimedOut;
    }
    CloseHandle(started[i].hProcess);
    CloseHandle(started[i].hThread);
  }
  return codes;
}

bool SetModifiedTime(const std::u16string& path, int64_t fileTime) {
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME t;
  // FILETIME holds the 64-bit count as two 32-bit halves, low and high.
  t.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(fileTime) & 0xFFFFFFFFu);
  t.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(fileTime) >> 32);
  bool ok = SetFileTime(h, nullptr, nullptr, &t) != 0;
  CloseHandle(h);
  return ok;
}
#else
bool SetModifiedTime(const std::u16string& path, int64_t fileTime) {
  // FILETIME counts 100 ns steps from 1601, Unix time seconds from 1970; this is the distance in
  // those steps. A time 15000005 steps after it gives 1 second and 5000005 * 100 = 500000500 ns.
  constexpr int64_t kUnixEpoch = 116444736000000000LL;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; times[1] is the modification time.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>((fileTime - kUnixEpoch) / 10000000LL);
  times[1].tv_nsec = static_cast<long>((fileTime - kUnixEpoch) % 10000000LL) * 100;
  return ::utimensat(AT_FDCWD, text::U8(path).c_str(), times, 0) == 0;
}

bool OverwriteInPlace(const std::u16string& path, const std::string& bytes) {
  int fd = ::open(text::U8(path).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  // The close comes first in the condition so that the descriptor is released after a failed write
  // too.
  return ::close(fd) == 0 && ok;
}

std::vector<int> RunTogether(const std::vector<std::vector<std::u16string>>& commands,
                             std::chrono::milliseconds limit) {
  std::vector<int> codes(commands.size(), kNotStarted);
  std::vector<pid_t> pids(commands.size(), -1);
  for (size_t i = 0; i < commands.size(); ++i) {
    std::vector<std::string> args;
    for (const auto& a : commands[i]) args.push_back(text::U8(a));
    // Filled only once args is complete: growing args could move its strings and leave these
    // pointers dangling. args must also live until posix_spawn returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Does not search PATH, so the program must be given as a path. The pid is reset on failure
    // because its content is then unspecified.
    if (posix_spawn(&pids[i], argv[0], nullptr, nullptr, argv.data(), environ) != 0) pids[i] = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (size_t i = 0; i < commands.size(); ++i) {
    // Besides keeping kNotStarted, this keeps -1 away from waitpid and kill, where it means more
    // than one process.
    if (pids[i] <= 0) continue;
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs, so the loop looks again every 5 ms
    // until the deadline.
    while (waitpid(pids[i], &status, WNOHANG) != pids[i]) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pids[i], SIGKILL);
        // Collects the killed child, which would otherwise stay as a zombie.
        waitpid(pids[i], &status, 0);
        codes[i] = kTimedOut;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (codes[i] == kTimedOut) continue;
    // A child ended by signal 11 gives -11, one that exits with 3 gives 3.
    codes[i] = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
  }
  return codes;
}
#endif

bool AgeFile(const std::u16string& path) {
  // 3600 seconds of 10000000 steps of 100 ns each.
  return SetModifiedTime(path, platform::CurrentFileTime() - 3600 * 10000000LL);
}

bool ReplaceKeepingTime(const std::u16string& path, const std::string& bytes) {
  // Read before the write, which changes it. If it can't be read, nothing is written.
  auto time = platform::FileModifiedTime(path);
  return time && platform::WriteFileBytes(path, bytes) && SetModifiedTime(path, *time);
}

std::string LibraryOptions() {
  return "<MediaInfoPath>" + XmlEscape(text::U8(MediaInfoLibrary())) + "</MediaInfoPath><SqlitePath>" +
         XmlEscape(text::U8(SqliteLibrary())) + "</SqlitePath>";
}

// A constructor can't return a failure, so it is recorded for the test and dir_ stays empty, which
// the destructor checks before removing anything.
PluginFolder::PluginFolder() {
  auto d = platform::CreateTempDirectory(u"corvina-mod-");
  if (!d) {
    ADD_FAILURE() << "cannot create a temporary folder";
    return;
  }
  dir_ = platform::WithTrailingDelimiter(*d);
}

PluginFolder::~PluginFolder() {
  // Must come before the removal: Windows does not delete a library file that is still loaded.
  Unload();
  if (!dir_.empty()) platform::RemoveTree(dir_.substr(0, dir_.size() - 1));
}

std::u16string PluginFolder::ModuleName() const {
  return platform::NameOf(BuiltModulePath());
}

std::string PluginFolder::Read(const std::u16string& name) const {
  // A missing file reads as an empty one; Exists tells them apart.
  return platform::ReadFileBytes(Path(name)).value_or("");
}

void PluginFolder::Write(const std::u16string& name, const std::string& content) const {
  // A failed assertion leaves only this function, not the calling test, which goes on with the
  // failure recorded.
  ASSERT_TRUE(platform::WriteFileBytes(Path(name), content)) << text::U8(Path(name));
}

bool PluginFolder::Load() {
  std::u16string target = Path(ModuleName());
  // A copy already in the folder is used again, so Load can follow Unload to play a second
  // session.
  if (!platform::FileExists(target) && !platform::CopyFileNoOverwrite(BuiltModulePath(), target)) {
    ADD_FAILURE() << "cannot copy the module from " << text::U8(BuiltModulePath());
    return false;
  }
  std::string error;
  if (!host_.LoadContentPlugin(target, error)) {
    ADD_FAILURE() << error;
    return false;
  }
  // Without either of these two exports the result is false, with no failure recorded here.
  return host_.HasSetDefaultParams() && host_.HasAnsiEntry();
}

void PluginFolder::Unload() { host_.Unload(); }

std::string PluginFolder::SetDefaultParams() {
#ifdef _WIN32
  // The configuration error is a modal message box; a watcher reads and dismisses it so the
  // test neither hangs nor misses it.
  std::atomic<bool> done{false};
  // Written by the watcher and read here only after the join, so it needs no lock; done is atomic
  // because both threads use it while they run.
  std::string shown;
  std::thread watcher([&] {
    while (!done.load()) {
      // Only this process's box: parallel test processes share Wine's desktop. The box gets its
      // caption before its text, and shows itself only once both are set: a box not yet visible
      // is still being filled in (read then, its text would be empty).
      HWND box = nullptr;
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", L"Corvina"); w != nullptr;
           w = FindWindowExW(nullptr, w, L"#32770", L"Corvina")) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId() && IsWindowVisible(w)) {
          box = w;
          break;
        }
      }
      if (box != nullptr) {
        wchar_t buf[512] = {0};
        GetDlgItemTextW(box, 0xFFFF, buf, 511);
        shown = text::U8(std::u16string(reinterpret_cast<char16_t*>(buf)));
        // Keeps a box without readable text distinct from no box at all.
        if (shown.empty()) shown = "(message box)";
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(10);
    }
  });
  // Blocks while a box is open, which is why the watcher has to be running already.
  host_.SetDefaultParams();
  // Ends the watcher when no box appeared.
  done = true;
  watcher.join();
  return shown;
#else
  ::testing::internal::CaptureStderr();
  host_.SetDefaultParams();
  std::string err = ::testing::internal::GetCapturedStderr();
  const std::string prefix = "Corvina: ";
  // Removes the prefix only at the very start, then the line end, so the text compares equal to
  // what the Windows branch reads from the box.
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
  for (const auto& f : host_.Fields()) out.push_back({f.Type, f.Name, f.Units});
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

// A string literal picks this overload as well, not the std::u16string one.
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
  modulehost::TValueResult v = host_.Value(file, field, unit, maxlen);
  if (result) *result = v.Result;
  switch (v.Result) {
    case hostapi::ft_numeric_32:
    case hostapi::ft_numeric_64:
    case hostapi::ft_datetime:
      return std::to_string(v.Number);
    case hostapi::ft_stringw:
      return v.Text;
    default:
      return "";
  }
}

}  // namespace corvina::testing
