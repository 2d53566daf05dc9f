// Windows implementation of the operating-system services (see platform.h).
#include <windows.h>
#include <winioctl.h>

#include <vector>

#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::platform {

namespace {

// Set by SetModuleInstance and read by ModuleFileName; while it is null, the module is looked up
// by address.
HMODULE g_instance = nullptr;

// wchar_t has 16 bits on Windows, so the text can be passed on without conversion. The pointer
// belongs to s and is valid just while s lives unchanged.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::u16string U(const wchar_t* s, size_t n) { return std::u16string(reinterpret_cast<const char16_t*>(s), n); }
std::u16string U(const wchar_t* s) { return U(s, wcslen(s)); }

// RAII owner of a kernel file handle, so an early return cannot leak it.
struct ScopedFile {
  HANDLE h;
  explicit ScopedFile(HANDLE handle) : h(handle) {}
  ~ScopedFile() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // A copy would close the same handle twice, so copying is disabled.
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

bool WriteAll(HANDLE h, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB; 3 GiB
    // takes at least three calls. A successful call that writes nothing counts as failure, as the
    // loop would otherwise never end.
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace

void SetModuleInstance(void* instance) { g_instance = static_cast<HMODULE>(instance); }

std::u16string ModuleFileName() {
  HMODULE module = g_instance;
  if (module == nullptr) {
    // Finds the module that contains this very function. The reference count stays unchanged, so
    // no FreeLibrary is due. If the lookup fails, module is null and the call below reports the
    // path of the host's executable.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleFileName), &module);
  }
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(module, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A result as long as the buffer means that the path was cut off, so the buffer doubles (260,
    // 520, ...) and the call is repeated.
    if (n < buf.size()) return U(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

bool IsRootedPath(std::u16string_view path) {
  return (path.size() >= 2 && path[1] == u':') || (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\');
}

std::u16string AbsolutePath(const std::u16string& path) {
  if (path.empty()) return path;
  // The first call returns the size including the terminating null, the second the length without
  // it, so success means got < n. The current folder can change in between, and a result that no
  // longer fits returns the path as given.
  DWORD n = GetFullPathNameW(W(path), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::vector<wchar_t> buf(n);
  DWORD got = GetFullPathNameW(W(path), n, buf.data(), nullptr);
  if (got == 0 || got >= n) return path;
  return U(buf.data(), got);
}

// Refuses folders but not devices; IsRegularFile is the stricter test.
bool FileExists(const std::u16string& path) {
  DWORD a = GetFileAttributesW(W(path));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsRegularFile(const std::u16string& path) {
  // A reserved device name (NUL.mkv, COM1.mkv in any folder) or a path in the device namespace
  // (\\.\pipe\x.mkv) names a device, not a file: the system's own reading of the path says so.
  DWORD n = GetFullPathNameW(W(path), 0, nullptr, nullptr);
  if (n == 0) return false;
  std::vector<wchar_t> full(n + 1);
  n = GetFullPathNameW(W(path), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return false;
  // A view into full, valid just as long as that buffer.
  std::u16string_view f(reinterpret_cast<const char16_t*>(full.data()), n);
  if (f.size() >= 4 && f[0] == u'\\' && f[1] == u'\\' && (f[2] == u'.' || f[2] == u'?') && f[3] == u'\\') {
    std::u16string_view rest = f.substr(4);
    const bool drive = rest.size() >= 3 && rest[1] == u':' && rest[2] == u'\\';
    const bool unc = rest.size() >= 4 && text::EqualsIgnoreAsciiCase(rest.substr(0, 4), u"UNC\\");
    if (!drive && !unc) return false;
  }
  // Attributes are read without opening the file (Wine fails the call for a FIFO, a socket or
  // a device of the Unix file system).
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return false;
  return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool DirectoryExists(const std::u16string& path) {
  DWORD a = GetFileAttributesW(W(path));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDirectoryOneLevel(const std::u16string& path) { return CreateDirectoryW(W(path), nullptr) != 0; }

// TRUE makes CopyFileW fail when dst already exists.
bool CopyFileNoOverwrite(const std::u16string& src, const std::u16string& dst) {
  return CopyFileW(W(src), W(dst), TRUE) != 0;
}

int64_t FileSize64(const std::u16string& path) {
  if (!IsRegularFile(path)) return -1;
  // Sharing for reading alone makes the open fail while another handle has the file open for
  // writing, and the size is then -1. The type is checked again on the open handle, as the name
  // may have changed its meaning since IsRegularFile.
  ScopedFile f(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok() || GetFileType(f.h) != FILE_TYPE_DISK) return -1;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f.h, &size)) return -1;
  return size.QuadPart;
}

namespace {
int64_t FromFileTime(const FILETIME& t) {
  // The high half is widened before the shift, which would not be defined on 32 bits: high 1 and
  // low 0 give 4294967296. The unit is 100 nanoseconds since 1601, the same scale the Linux side
  // converts to.
  return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}
}  // namespace

std::optional<int64_t> FileModifiedTime(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return std::nullopt;
  return FromFileTime(data.ftLastWriteTime);
}

int64_t CurrentFileTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return FromFileTime(now);
}

std::optional<std::string> ReadFileBytes(const std::u16string& path) {
  // FILE_SHARE_WRITE lets a file be read while another program has it open for writing, such as a
  // log in use.
  ScopedFile f(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) return std::nullopt;
  std::string data;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(f.h, buf, sizeof buf, &n, nullptr)) return std::nullopt;
    // A successful read of zero bytes marks the end of the file. A failed read returns nullopt and
    // drops what was already collected.
    if (n == 0) break;
    data.append(buf, n);
  }
  return data;
}

bool WriteFileBytes(const std::u16string& path, std::string_view bytes) {
  // CREATE_ALWAYS empties an existing file at once, so its old content is gone even if a later
  // write fails.
  ScopedFile f(CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) return false;
  return WriteAll(f.h, bytes);
}

bool CreateEmptyFile(const std::u16string& path) { return WriteFileBytes(path, {}); }

bool AppendToExistingFile(const std::u16string& path, std::string_view bytes) {
  // With FILE_APPEND_DATA and no general write access, data goes to the end of the file without a
  // seek. OPEN_EXISTING makes a missing file a failure.
  ScopedFile f(CreateFileW(W(path), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) return false;
  return WriteAll(f.h, bytes);
}

bool DeleteFileAt(const std::u16string& path) { return DeleteFileW(W(path)) != 0; }

// ---- drives -------------------------------------------------------------------------------------

namespace {

// Whether the fixed drive X: reports a seek penalty (a spinning disk). A drive that cannot be
// asked (no access to the volume, an older driver, Wine) counts as without.
bool IncursSeekPenalty(wchar_t letter) {
  const wchar_t volume[] = {L'\\', L'\\', L'.', L'\\', letter, L':', 0};
  // No access rights are needed to query a storage property.
  ScopedFile h(CreateFileW(volume, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h.ok()) return false;
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceSeekPenaltyProperty;
  query.QueryType = PropertyStandardQuery;
  DEVICE_SEEK_PENALTY_DESCRIPTOR answer{};
  DWORD got = 0;
  if (!DeviceIoControl(h.h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer, sizeof answer, &got,
                       nullptr) ||
      got < sizeof answer)
    return false;
  return answer.IncursSeekPenalty != FALSE;
}

}  // namespace

DriveKind DriveKindOf(const std::u16string& path) {
  std::u16string p = AbsolutePath(path);
  if (p.rfind(u"\\\\?\\UNC\\", 0) == 0) return DriveKind::Network;
  if (p.rfind(u"\\\\?\\", 0) == 0 || p.rfind(u"\\\\.\\", 0) == 0) p = p.substr(4);
  else if (p.rfind(u"\\\\", 0) == 0) return DriveKind::Network;
  if (p.size() < 2 || p[1] != u':') return DriveKind::Fixed;
  const wchar_t root[] = {static_cast<wchar_t>(p[0]), L':', L'\\', 0};
  switch (GetDriveTypeW(root)) {
    case DRIVE_REMOTE:
      return DriveKind::Network;
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
      return DriveKind::Removable;
    case DRIVE_FIXED:
      return IncursSeekPenalty(root[0]) ? DriveKind::SeekPenalty : DriveKind::Fixed;
    default:
      return DriveKind::Fixed;
  }
}

std::optional<std::u16string> GetEnvVar(const std::u16string& name) {
  if (name.empty()) return std::nullopt;
  std::vector<wchar_t> buf(256);
  for (;;) {
    // The call returns 0 both for an error and for an empty value, and success need not reset the
    // last error. Clearing it first keeps an old ERROR_ENVVAR_NOT_FOUND from making an empty
    // variable look missing.
    SetLastError(0);
    DWORD n = GetEnvironmentVariableW(W(name), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::u16string();
    }
    if (n < buf.size()) return U(buf.data(), n);
    // When the buffer is too small, n is the size needed including the null: a value of 300
    // characters gives 301. The loop then asks again, so a value that grew meanwhile is handled as
    // well.
    buf.resize(n + 1);
  }
}

std::u16string ReadIniString(const std::u16string& iniPath, const std::u16string& section,
                             const std::u16string& key, const std::u16string& defaultValue) {
  std::vector<wchar_t> buf(1024);
  for (;;) {
    // The system searches for a bare file name in the Windows folder and not in the current one,
    // so iniPath should carry its folder.
    DWORD n = GetPrivateProfileStringW(W(section), W(key), W(defaultValue), buf.data(),
                                       static_cast<DWORD>(buf.size()), W(iniPath));
    // A cut value is reported as the buffer size minus one, so 1023 of 1024 may be incomplete and
    // is retried with 4096. A value of exactly that length costs one extra round.
    if (n + 1 < buf.size()) return U(buf.data(), n);
    buf.resize(buf.size() * 4);
  }
}

std::u16string AnsiToUtf16(std::string_view bytes) {
  if (bytes.empty()) return {};
  // The first call measures and the second converts. Since the length is passed explicitly, no
  // terminating null is counted or written, and nulls inside the text are kept.
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                      reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

std::string Utf16ToAnsi(std::u16string_view s) {
  if (s.empty()) return {};
  const wchar_t* p = reinterpret_cast<const wchar_t*>(s.data());
  // "?" replaces characters that the ANSI code page lacks, matching the Linux side.
  int n = WideCharToMultiByte(CP_ACP, 0, p, static_cast<int>(s.size()), nullptr, 0, "?", nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, p, static_cast<int>(s.size()), out.data(), n, "?", nullptr);
  return out;
}

std::u16string UpperCaseUnicode(std::u16string_view s) {
  std::u16string out(s);
  // Converts in place, so the length stays the same.
  if (!out.empty()) CharUpperBuffW(reinterpret_cast<wchar_t*>(out.data()), static_cast<DWORD>(out.size()));
  return out;
}

LibraryHandle LoadLibraryAt(const std::u16string& path) {
  // Keep a missing dependency from popping up the system's error dialog inside the host.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE h = LoadLibraryW(W(path));
  SetErrorMode(old);
  return reinterpret_cast<LibraryHandle>(h);
}

LibraryHandle FindLoadedLibrary(const std::u16string& path) {
  // GetModuleHandleW does not add a reference, so the handle is valid just while something else
  // keeps the module loaded.
  return reinterpret_cast<LibraryHandle>(GetModuleHandleW(W(path)));
}

void* ResolveSymbol(LibraryHandle library, const char* name) {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeLibraryHandle(LibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

bool SystemLibraryAvailable(const std::u16string&) {
  // Windows keeps the plain meaning of a library option: a file at the expanded path.
  return false;
}

// Windows file functions take UTF-16 names; the C library's locale plays no part.
ScopedUtf8ThreadLocale::ScopedUtf8ThreadLocale() {}
ScopedUtf8ThreadLocale::~ScopedUtf8ThreadLocale() {}

unsigned ProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned n = 0;
    for (DWORD_PTR m = process; m != 0; m &= m - 1) ++n;
    return n;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1u;
}

namespace {

struct WorkerImpl {
  PTP_WORK work = nullptr;
  HANDLE done = nullptr;  // set by the pool once the callback has returned
  void (*fn)(void*) = nullptr;
  void* arg = nullptr;
  volatile LONG started = 0;
  bool joined = false;
};

VOID CALLBACK RunWorker(PTP_CALLBACK_INSTANCE instance, PVOID context, PTP_WORK) {
  auto* w = static_cast<WorkerImpl*>(context);
  InterlockedExchange(&w->started, 1);
  // The pool then starts another thread for other work instead of waiting for this one.
  CallbackMayRunLong(instance);
  SetEventWhenCallbackReturns(instance, w->done);
  w->fn(w->arg);
}

}  // namespace

WorkerThread::~WorkerThread() {
  auto* w = static_cast<WorkerImpl*>(FImpl);
  if (w == nullptr || !w->joined) return;  // a worker still running keeps its record
  CloseThreadpoolWork(w->work);
  CloseHandle(w->done);
  delete w;
}

bool WorkerThread::Start(void (*fn)(void*), void* arg) {
  if (FImpl != nullptr) return false;
  auto* w = new WorkerImpl;
  w->fn = fn;
  w->arg = arg;
  w->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (w->done != nullptr) w->work = CreateThreadpoolWork(RunWorker, w, nullptr);
  if (w->work == nullptr) {
    if (w->done != nullptr) CloseHandle(w->done);
    delete w;
    return false;
  }
  SubmitThreadpoolWork(w->work);
  FImpl = w;
  return true;
}

bool WorkerThread::Join(int timeoutMs) {
  auto* w = static_cast<WorkerImpl*>(FImpl);
  if (w == nullptr || w->joined) return true;
  if (InterlockedCompareExchange(&w->started, 0, 0) == 0) {
    // Not begun yet: the pool may still be making its thread, which waits for the loader lock
    // that an unload holds. The work is taken out of the queue instead; a callback that begins
    // meanwhile is waited for (whoever stops a worker has told it to stop first, so it returns
    // at once).
    WaitForThreadpoolWorkCallbacks(w->work, TRUE);
  } else if (WaitForSingleObject(w->done, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
    return false;
  }
  w->joined = true;
  return true;
}

void RunAtProcessExit(void (*)()) {}

void PinModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&PinModule), &self);
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(GetCurrentThreadId()); }

StackRange CurrentThreadStack() {
  // The top of the running stack is in the thread's information block (switched with a fiber);
  // the bottom is the base of the reservation the running frame lies in.
  // GCC 12 takes mingw's inline segment read in NtCurrentTeb for an access to a zero-length array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
  const auto top = reinterpret_cast<std::uintptr_t>(reinterpret_cast<NT_TIB*>(NtCurrentTeb())->StackBase);
#pragma GCC diagnostic pop
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(&info, &info, sizeof info) != sizeof info || info.AllocationBase == nullptr) return {};
  // The lowest pages of the reservation are the guard page and the pages the system keeps for
  // handling a stack overflow; they are never the thread's to use.
  constexpr std::uintptr_t kGuardArea = 16 * 1024;
  const auto base = reinterpret_cast<std::uintptr_t>(info.AllocationBase);
  if (top <= base + kGuardArea) return {};
  return StackRange{base + kGuardArea, top};
}

LocalTime CurrentLocalTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

std::u16string TimeSeparator() {
  wchar_t buf[8] = {0};
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, buf, 8);
  // The count includes the terminating null, so 1 stands for an empty separator and 0 for a failed
  // call; both give ":".
  if (n <= 1) return u":";
  return U(buf);
}

void ShowErrorMessage(const std::u16string& message, const std::u16string& caption) {
  // Blocks the calling thread until the user closes the box.
  MessageBoxW(nullptr, W(message), W(caption), MB_OK | MB_ICONHAND);
}

}  // namespace corvina::platform

namespace corvina::platform {

std::vector<std::u16string> ListFiles(const std::u16string& folder) {
  std::vector<std::u16string> names;
  std::u16string pattern = folder;
  // "C:\a" and "C:\a\" both search "C:\a\*". An empty folder name leaves "*", which lists the
  // current folder.
  if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') pattern += u'\\';
  pattern += u'*';
  WIN32_FIND_DATAW fd;
  // This call already delivers the first entry, hence the loop that tests at its end. Failure
  // gives an empty list, as for a folder without files.
  HANDLE h = FindFirstFileW(W(pattern), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    // The entries "." and ".." carry the folder attribute too, so they drop out here without a
    // test of their own.
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(U(fd.cFileName));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

std::optional<std::u16string> CreateTempDirectory(const std::u16string& prefix) {
  wchar_t base[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0) return std::nullopt;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // GetTempPathW ends its result with a backslash, so the prefix follows directly. Process 42 at
    // tick 1000 tries the ending "42_1000"; adding attempt changes the name for the next try.
    std::u16string path = U(base, n) + prefix +
                          text::Utf8ToUtf16(std::to_string(GetCurrentProcessId()) + "_" +
                                            std::to_string(GetTickCount() + attempt));
    // CreateDirectoryW fails when the name exists, so success means that this call created the
    // folder. Other failures use up attempts in the same way.
    if (CreateDirectoryW(W(path), nullptr)) return path;
  }
  return std::nullopt;
}

namespace {

// Whether a process of this id may still run: one that cannot be opened for lack of rights is
// someone's, so it counts as running.
bool ProcessMayRun(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (h == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool running = !GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
}

}  // namespace

std::vector<std::u16string> EndedProcessTempDirectories(const std::u16string& prefix) {
  std::vector<std::u16string> found;
  wchar_t base[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) return found;
  const std::u16string folder = U(base, n);
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(W(folder + prefix + u"*"), &fd);
  if (h == INVALID_HANDLE_VALUE) return found;
  do {
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    // CreateTempDirectory's names only: prefix, process id, '_', a number.
    const std::u16string name = U(fd.cFileName);
    if (name.size() <= prefix.size()) continue;
    const std::u16string rest = name.substr(prefix.size());
    const size_t sep = rest.find(u'_');
    if (sep == 0 || sep == std::u16string::npos || sep > 10 || sep + 1 == rest.size()) continue;
    bool digits = true;
    uint64_t pid = 0;
    for (size_t i = 0; i < rest.size() && digits; ++i) {
      if (i == sep) continue;
      digits = rest[i] >= u'0' && rest[i] <= u'9';
      if (i < sep) pid = pid * 10 + (rest[i] - u'0');
    }
    if (!digits || pid > 0xFFFFFFFFu || pid == GetCurrentProcessId() || ProcessMayRun(static_cast<DWORD>(pid)))
      continue;
    found.push_back(folder + name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return found;
}

bool RemoveTree(const std::u16string& path) {
  std::u16string pattern = path + u"\\*";
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(W(pattern), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::u16string name = U(fd.cFileName);
      // Without this test the recursion would enter the same folder again, or its parent.
      if (name == u"." || name == u"..") continue;
      std::u16string full = path + u"\\" + name;
      // The results of the single deletions are not checked here: an entry that remains makes the
      // final RemoveDirectoryW fail, since it takes empty folders only, and so the caller gets
      // false.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(full);
      else DeleteFileW(W(full));
    } while (FindNextFileW(h, &fd));
    // The search handle keeps the folder in use, so it must be closed before the folder can be
    // removed.
    FindClose(h);
  }
  return RemoveDirectoryW(W(path)) != 0;
}

}  // namespace corvina::platform
