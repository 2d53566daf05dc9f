// Operating-system services used by Corvina.
// Everything the product asks of the OS goes through this header; there is one implementation
// file per OS (platform_win.cpp, platform_posix.cpp). Nothing above this layer includes OS headers,
// so the rest of the tree builds and is tested the same way on Linux and Windows.
//
// Paths are UTF-16 everywhere (Windows' own form). On Linux they are converted to UTF-8 for the
// system calls; a Linux path uses '/' and "absolute" means it starts with '/'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvina::platform {

// ---- paths --------------------------------------------------------------------------------------

#ifdef _WIN32
inline constexpr char16_t kPathDelimiter = u'\\';
#else
inline constexpr char16_t kPathDelimiter = u'/';
#endif

// Full path of the module (DLL / shared object) this code is linked into. The module entry
// records the handle it was given; without one (a test executable), the running program's path.
std::u16string ModuleFileName();
// Called from the module entry notification on Windows with the module's instance handle.
void SetModuleInstance(void* instance);

// True for a path that is not to be placed under the plugin folder: on Windows a drive path
// ("C:...") or a network path ("\\server"); on Linux a path starting with '/'.
bool IsRootedPath(std::u16string_view path);

// The path made absolute against the current folder (without touching the file, which need not
// exist): unchanged when it is absolute already; on Windows as GetFullPathNameW makes it. Empty
// stays empty.
std::u16string AbsolutePath(const std::u16string& path);

bool FileExists(const std::u16string& path);       // a regular file (not a folder)
// A file whose content can be read without waiting: a regular file, also through a symbolic
// link; never a folder, FIFO (named pipe), socket or device, whose opening or reading may block
// forever. Checked without opening the file.
bool IsRegularFile(const std::u16string& path);
bool DirectoryExists(const std::u16string& path);
bool CreateDirectoryOneLevel(const std::u16string& path);  // parent must exist
// Copies src to dst; fails (and leaves dst alone) when dst exists.
bool CopyFileNoOverwrite(const std::u16string& src, const std::u16string& dst);
// Size of a file opened for reading with others allowed only to read: -1 when it cannot be opened
// (missing, locked by a writer, no access) or is no regular file (IsRegularFile; then it is not
// opened at all).
int64_t FileSize64(const std::u16string& path);
// The file's last modification time in 100-nanosecond intervals since 1601-01-01 UTC (the unit
// of a Windows FILETIME), read without opening the file; nullopt when it has none to read
// (missing, no access, or a time outside the unit's range). As fine as the file system keeps it:
// 2 s on FAT, 1 s on some others.
std::optional<int64_t> FileModifiedTime(const std::u16string& path);
// The system clock in the same unit.
int64_t CurrentFileTime();
// Reads a whole file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::u16string& path);
// Creates or replaces a file with the given bytes.
bool WriteFileBytes(const std::u16string& path, std::string_view bytes);
// Creates the file empty, truncating an existing one.
bool CreateEmptyFile(const std::u16string& path);
// Appends to an existing file (never creates it): opened for writing, others may only read.
bool AppendToExistingFile(const std::u16string& path, std::string_view bytes);
bool DeleteFileAt(const std::u16string& path);
// Names (not paths) of the regular files directly inside a folder; empty when it cannot be read.
std::vector<std::u16string> ListFiles(const std::u16string& folder);
// A new, empty folder under the system's temporary folder; nullopt on failure. On Windows it is
// named prefix, the process id, '_' and a number.
std::optional<std::u16string> CreateTempDirectory(const std::u16string& prefix);
// The folders CreateTempDirectory made with this prefix for processes that have ended: what they
// left behind (a Windows process cannot delete a library file it still has loaded). Only Windows
// names the folders after their process; elsewhere none is found.
std::vector<std::u16string> EndedProcessTempDirectories(const std::u16string& prefix);
// Removes a folder with everything in it; false when anything remained.
bool RemoveTree(const std::u16string& path);

// ---- drives -------------------------------------------------------------------------------------

// What kind of storage holds a path, as far as reading many files of it at once is concerned.
enum class DriveKind {
  Fixed,        // a local fixed drive without seek penalty (SSD, NVMe, RAM disk), or unknown
  SeekPenalty,  // a local drive whose head must move between files (a spinning disk)
  Removable,    // a removable drive (USB stick, card, optical disc)
  Network,      // a share (UNC path or mapped drive on Windows; NFS, SMB/CIFS, SSHFS, FUSE on Linux)
};
// The kind of the drive that holds path (a file or a folder, which must exist on Linux; on
// Windows the drive letter or UNC form decides). Fixed when the system cannot tell. May touch
// the device (Windows asks a fixed drive for its seek penalty): ask once per folder, not per file.
DriveKind DriveKindOf(const std::u16string& path);

// ---- environment --------------------------------------------------------------------------------

// Value of an environment variable; nullopt when it is not set.
std::optional<std::u16string> GetEnvVar(const std::u16string& name);

// Reads one key of an ini file as the platform's ini reader does: section and key matched without
// regard to case, blanks around the value trimmed, one pair of enclosing quotes removed.
// Returns the default when the file, the section or the key is missing.
std::u16string ReadIniString(const std::u16string& iniPath, const std::u16string& section,
                             const std::u16string& key, const std::u16string& defaultValue);

// ---- text ---------------------------------------------------------------------------------------

// The system's ANSI code page: CP_ACP on Windows; on Linux the character set of the environment's
// locale (LC_ALL, LC_CTYPE, LANG), UTF-8 when none is set or the locale is C/POSIX.
std::u16string AnsiToUtf16(std::string_view bytes);
// Characters the code page lacks become '?'.
std::string Utf16ToAnsi(std::u16string_view text);
// Unicode upper-casing of the platform (CharUpperBuffW on Windows, towupper of a UTF-8 locale on
// Linux); characters outside the Basic Multilingual Plane are left alone.
std::u16string UpperCaseUnicode(std::u16string_view text);

// ---- libraries ----------------------------------------------------------------------------------

using LibraryHandle = void*;
// Loads a library by path; a bare name (no folder) is searched as the system loader does.
LibraryHandle LoadLibraryAt(const std::u16string& path);
// The handle of a library this process has already loaded, without loading it; null otherwise.
LibraryHandle FindLoadedLibrary(const std::u16string& path);
void* ResolveSymbol(LibraryHandle library, const char* name);
// ResolveSymbol into a typed function pointer (F is one): false, and the pointer null, when the
// library lacks the name. Every binding of a library loaded at run time resolves through this.
template <typename F>
bool Resolve(LibraryHandle library, const char* name, F& function) {
  function = reinterpret_cast<F>(ResolveSymbol(library, name));
  return function != nullptr;
}
void FreeLibraryHandle(LibraryHandle library);
// True when a bare library name (no folder part) can be loaded through the system's search.
bool SystemLibraryAvailable(const std::u16string& bareName);

// ---- C library locale ---------------------------------------------------------------------------

// While alive, the calling thread's C library converts multibyte text as UTF-8 (mbstowcs,
// wcstombs and whatever a loaded library does through them), whatever locale the host process
// runs in; the thread's previous locale comes back on destruction. Other threads and the process
// locale are untouched. Does nothing on Windows, whose file functions take UTF-16.
class ScopedUtf8ThreadLocale {
 public:
  ScopedUtf8ThreadLocale();
  ~ScopedUtf8ThreadLocale();
  ScopedUtf8ThreadLocale(const ScopedUtf8ThreadLocale&) = delete;
  ScopedUtf8ThreadLocale& operator=(const ScopedUtf8ThreadLocale&) = delete;

 private:
  void* FPrevious = nullptr;  // the thread's locale before, null when nothing was switched
};

// ---- threads and time ---------------------------------------------------------------------------

uint32_t CurrentThreadId();

// The calling thread's stack as the system made it: low is the lowest address the thread may grow
// down to (its guard area excluded), high the address it started from. Both 0 when the system
// cannot tell. A caller checks that its own frame lies inside: code running on a stack of its own
// (a fiber, a signal stack) is outside it. Costs system calls (on Linux the main thread's answer
// reads /proc/self/maps): ask only when it matters.
// The number of processors the process may run on; at least 1.
unsigned ProcessorCount();

// A thread the module starts for work of its own, and must see finished before its code goes
// away. Join tells when the thread runs no code of this module any more: on Windows the work runs
// on a thread of the system's pool, which signals the end only once the function has returned
// into the system's code (FreeLibrary may unmap the module right after, while the loader lock
// keeps an ending thread of the module's own waiting); on Linux the thread is joined.
class WorkerThread {
 public:
  WorkerThread() = default;
  // A thread not joined is left to run; what it uses must outlive it (see PinModule).
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // Runs fn(arg) on a new thread; false when none could be started.
  bool Start(void (*fn)(void*), void* arg);
  // Waits at most timeoutMs for the thread to end; true once it has (also when never started).
  // The function must have been told to return first: on Windows a work item the system has
  // not begun yet is taken out of its queue, and one that begins meanwhile is waited for.
  bool Join(int timeoutMs);

 private:
  void* FImpl = nullptr;
};

// Runs fn when the process ends through exit() with this module still loaded, before the exit
// handlers registered earlier: those of every library loaded before this call (MediaInfo's
// statics among them) run after fn. Also run, after the module's unload notification, when the
// module is unloaded. On Windows nothing is registered: the process end stops every thread first.
void RunAtProcessExit(void (*fn)());

// Keeps this module mapped until the process ends, whatever the host unloads: for a worker that
// is stuck in a system call (a share whose server went away) and cannot be joined in time.
// Idempotent; never call it from the module's own unload notification.
void PinModule();

struct StackRange {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
};
StackRange CurrentThreadStack();

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};
LocalTime CurrentLocalTime();
// The time separator of the user's regional settings (':' in most locales).
std::u16string TimeSeparator();

// ---- user interface -----------------------------------------------------------------------------

// A modal message box with the stop icon and an OK button, without owner window. On Linux, one
// line on standard error.
void ShowErrorMessage(const std::u16string& text, const std::u16string& caption);

}  // namespace corvina::platform
