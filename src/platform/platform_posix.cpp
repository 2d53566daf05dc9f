// Linux implementation of the operating-system services (see platform.h).
// The plugin runs inside a host that may have left the process in the "C" locale, so nothing here
// depends on the process locale: the ANSI character set is taken from the environment and
// case mapping uses a private UTF-8 locale object.
#include "platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <pthread.h>
#include <limits.h>
#include <locale.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/text.h"

// The C++ runtime's registration of exit handlers, and this module's own handle for it.
extern "C" int __cxa_atexit(void (*handler)(void*), void* arg, void* dso);
extern "C" void* __dso_handle __attribute__((visibility("hidden")));

namespace corvina::platform {

namespace {

// Converts a UTF-16 path to the UTF-8 bytes that the system calls here take. Callers use c_str()
// on the temporary, which lives just to the end of the full expression, so the pointer must not be
// stored.
std::string Native(const std::u16string& path) { return text::Utf16ToUtf8(path); }

// Marker whose address identifies this module to dladdr.
void ModuleAnchor() {}

// write may accept fewer bytes than asked, so the loop moves p forward until nothing is left. A
// signal that interrupts the call before any byte is written (EINTR) leads to a retry; other
// errors end the loop with part of the data possibly written. Empty input succeeds without a
// system call.
bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Character set named by the environment's locale, as a program started by the user sees it.
std::string EnvironmentCharset() {
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  // The order is the precedence POSIX gives these variables, and an empty value counts as unset.
  // The first non-empty one decides alone: with LC_ALL=C and LANG=de_DE.ISO-8859-1 the answer is
  // UTF-8, and LANG is not looked at.
  for (const char* v : vars) {
    const char* value = std::getenv(v);
    if (value == nullptr || *value == 0) continue;
    std::string locale(value);
    if (locale == "C" || locale == "POSIX") return "UTF-8";
    auto dot = locale.find('.');
    if (dot == std::string::npos) return "UTF-8";
    // Takes what lies between the dot and an optional modifier: "de_DE.ISO-8859-15@euro" gives
    // "ISO-8859-15".
    std::string charset = locale.substr(dot + 1);
    auto at = charset.find('@');
    if (at != std::string::npos) charset.resize(at);
    if (charset.empty()) return "UTF-8";
    return charset;
  }
  return "UTF-8";
}

// A character set name in a plain array: a static without destructor, still intact when the
// module's last log line is converted after the exit handlers have destroyed the module's other
// statics.
struct CharsetName {
  char name[64];
};

const char* AnsiCharset() {
  // Computed once, on the first call, so later changes to the environment have no effect. The
  // initialisation of a local static is also thread-safe.
  static const CharsetName charset = [] {
    CharsetName out{"UTF-8"};
    std::string cs = EnvironmentCharset();
    std::string upper = text::AsciiUpper(cs);
    // Both spellings of UTF-8 end as the literal "UTF-8", which AnsiIsUtf8 compares against. A
    // name must leave room for its terminating null: 63 characters fit, 64 fall back to UTF-8.
    if (upper == "UTF8" || upper == "UTF-8" || cs.size() >= sizeof out.name) return out;
    // Fall back to UTF-8 when iconv does not know the name.
    iconv_t probe = iconv_open("UTF-16LE", cs.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1)) return out;
    iconv_close(probe);
    std::memcpy(out.name, cs.c_str(), cs.size() + 1);
    return out;
  }();
  return charset.name;
}

bool AnsiIsUtf8() { return std::strcmp(AnsiCharset(), "UTF-8") == 0; }

// A private UTF-8 locale object, released when the module is unloaded (a host may load and
// unload the plugin many times).
struct Utf8LocaleHolder {
  locale_t loc;
  Utf8LocaleHolder() {
    loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    // Not every system has C.UTF-8 installed, hence the second name. If both are missing loc stays
    // null, and users of Utf8Locale have to check for that.
    if (loc == static_cast<locale_t>(0)) loc = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
  }
  ~Utf8LocaleHolder() {
    if (loc != static_cast<locale_t>(0)) freelocale(loc);
  }
};

locale_t Utf8Locale() {
  static Utf8LocaleHolder holder;
  return holder.loc;
}

// Strips spaces and tabs at both ends, but a carriage return just at the end, where a CRLF line
// leaves one. A string of blanks gives an empty result, as e stops at b.
std::u16string Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r')) --e;
  return std::u16string(s.substr(b, e - b));
}

}  // namespace

// Nothing to store here: ModuleFileName finds the module through the address of ModuleAnchor.
void SetModuleInstance(void*) {}

std::u16string ModuleFileName() {
  Dl_info info{};
  // A name without a slash is no usable path to a module file, so that case goes on to the /proc
  // link below. When realpath fails, the name is returned as dladdr gave it.
  if (dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) != 0 && info.dli_fname != nullptr &&
      std::strchr(info.dli_fname, '/') != nullptr) {
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) != nullptr) return text::Utf8ToUtf16(resolved);
    return text::Utf8ToUtf16(info.dli_fname);
  }
  char buf[PATH_MAX];
  // readlink does not terminate its result, so one byte of the buffer is held back for the null
  // written below.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return text::Utf8ToUtf16(buf);
}

bool IsRootedPath(std::u16string_view path) { return !path.empty() && path[0] == u'/'; }

std::u16string AbsolutePath(const std::u16string& path) {
  if (path.empty() || IsRootedPath(path)) return path;
  std::vector<char> buf(PATH_MAX);
  // ERANGE means that the buffer is too small, so it doubles until the folder fits. For other
  // errors the relative path is returned unchanged, so callers cannot rely on a rooted result.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return path;  // the current folder is gone or unreadable
    buf.resize(buf.size() * 2);
  }
  std::u16string folder = text::Utf8ToUtf16(buf.data());
  // Removes leading "./" steps and a lone "."; other steps such as ".." stay in the result. In
  // /home/u, "./a.txt" becomes "/home/u/a.txt" and "." becomes "/home/u/".
  std::u16string_view rest = path;
  while (rest.size() >= 2 && rest[0] == u'.' && rest[1] == u'/') rest.remove_prefix(2);
  if (rest == u".") rest = {};
  // The root folder already ends in a slash; without the test "a" would become "//a" there.
  if (folder.back() != u'/') folder += u'/';
  return folder + std::u16string(rest);
}

bool FileExists(const std::u16string& path) { return IsRegularFile(path); }

bool IsRegularFile(const std::u16string& path) {
  // stat follows symbolic links, so a link to a FIFO or a device is refused too.
  struct stat st;
  return ::stat(Native(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::u16string& path) {
  struct stat st;
  return ::stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the last component alone, so the parent must exist. An existing folder makes mkdir fail
// and gives false.
bool CreateDirectoryOneLevel(const std::u16string& path) {
  return ::mkdir(Native(path).c_str(), 0777) == 0;
}

bool CopyFileNoOverwrite(const std::u16string& src, const std::u16string& dst) {
  int in = ::open(Native(src).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // O_EXCL makes the existence test and the creation one step, so a file that appears at the last
  // moment is not overwritten. It also means that the unlink below can be reached just after this
  // call created dst.
  int out = ::open(Native(dst).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    if (!WriteAll(out, std::string_view(buf, static_cast<size_t>(n)))) { ok = false; break; }
  }
  ::close(in);
  // Some file systems report a delayed write error at close, so its result counts towards success.
  // A failed copy is then removed instead of leaving a truncated dst.
  if (::close(out) != 0) ok = false;
  if (!ok) ::unlink(Native(dst).c_str());
  return ok;
}

int64_t FileSize64(const std::u16string& path) {
  if (!IsRegularFile(path)) return -1;
  // Should the name have become a FIFO since the check, O_NONBLOCK keeps open from waiting for a
  // writer (it changes nothing for a regular file), and fstat refuses it.
  int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  int64_t size = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<int64_t>(st.st_size);
  ::close(fd);
  return size;
}

namespace {
// Seconds from 1601-01-01 to 1970-01-01, in 100-nanosecond intervals.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
// nullopt for a time no file time holds: tmpfs and btrfs keep 64-bit seconds, so a file can say
// it was written 300,000 years from now (or as long ago).
std::optional<int64_t> ToFileTime(const struct timespec& t) {
  // Converts seconds to 100-nanosecond ticks and shifts them to the 1601 epoch, checking both
  // steps for overflow. 1 second and 500 nanoseconds after the Unix epoch gives 10000000 + 5 +
  // 116444736000000000.
  int64_t ticks = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(t.tv_sec), int64_t{10000000}, &ticks) ||
      __builtin_add_overflow(ticks, kUnixEpochAsFileTime + t.tv_nsec / 100, &ticks))
    return std::nullopt;
  return ticks;
}
}  // namespace

std::optional<int64_t> FileModifiedTime(const std::u16string& path) {
  struct stat st;
  if (::stat(Native(path).c_str(), &st) != 0) return std::nullopt;
  return ToFileTime(st.st_mtim);
}

int64_t CurrentFileTime() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return ToFileTime(now).value_or(0);
}

std::optional<std::string> ReadFileBytes(const std::u16string& path) {
  int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // Opening a folder read-only succeeds on Linux, so folders have to be refused here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string data;
  char buf[65536];
  // Reads until end of file without using st_size, so a file that grows meanwhile or reports size
  // 0, as many under /proc do, is still read. A read error discards what was collected.
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

bool WriteFileBytes(const std::u16string& path, std::string_view bytes) {
  // O_TRUNC empties an existing file at open, before the first byte is written, so a later failure
  // does not bring back the old content.
  int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool CreateEmptyFile(const std::u16string& path) { return WriteFileBytes(path, {}); }

bool AppendToExistingFile(const std::u16string& path, std::string_view bytes) {
  // Without O_CREAT a missing file is a failure and is not created. O_APPEND moves each write to
  // the current end of the file, even when another process appends too.
  int fd = ::open(Native(path).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool DeleteFileAt(const std::u16string& path) { return ::unlink(Native(path).c_str()) == 0; }

// ---- drives -------------------------------------------------------------------------------------

namespace {

// File systems whose every open and read is a round trip to another machine (or, for FUSE, to a
// process that may be one: SSHFS, rclone, a NAS client), by the magic numbers of statfs(2).
bool IsNetworkFileSystem(unsigned long magic) {
  switch (magic) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB (smbfs)
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE (SSHFS and every other FUSE mount)
    case 0x01021997UL:  // 9P (v9fs)
    case 0x5346414FUL:  // AFS
    case 0x6B414653UL:  // kAFS
    case 0x00C36400UL:  // Ceph
    case 0x73757245UL:  // Coda
    case 0x0BD00BD0UL:  // Lustre
    case 0x47504653UL:  // GPFS
      return true;
    default:
      return false;
  }
}

// The first line of a small sysfs file, without its line end; nullopt when it cannot be read.
std::optional<std::string> ReadSysValue(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "re");
  if (f == nullptr) return std::nullopt;
  char buf[32] = {};
  const bool ok = std::fgets(buf, sizeof buf, f) != nullptr;
  std::fclose(f);
  if (!ok) return std::nullopt;
  std::string v = buf;
  while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
  return v;
}

}  // namespace

DriveKind DriveKindOf(const std::u16string& path) {
  const std::string p = Native(path);
  struct statfs fs;
  if (::statfs(p.c_str(), &fs) == 0 && IsNetworkFileSystem(static_cast<unsigned long>(fs.f_type)))
    return DriveKind::Network;
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return DriveKind::Fixed;
  // The block device of the file system; a partition's queue settings are its disk's.
  char link[64];
  std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
  char resolved[PATH_MAX];
  if (::realpath(link, resolved) == nullptr) return DriveKind::Fixed;  // tmpfs, overlay, ...: no disk
  std::string device = resolved;
  if (!ReadSysValue(device + "/queue/rotational")) {
    const size_t slash = device.rfind('/');
    if (slash == std::string::npos) return DriveKind::Fixed;
    device.resize(slash);
  }
  if (ReadSysValue(device + "/removable").value_or("0") == "1") return DriveKind::Removable;
  if (ReadSysValue(device + "/queue/rotational").value_or("0") == "1") return DriveKind::SeekPenalty;
  return DriveKind::Fixed;
}

std::optional<std::u16string> GetEnvVar(const std::u16string& name) {
  // In the environment the first '=' ends the name: "A=B=C" is variable A with value "B=C", so no
  // variable can be called "A=B". A variable that is set but empty gives an empty string, not
  // nullopt.
  if (name.empty() || name.find(u'=') != std::u16string::npos) return std::nullopt;
  const char* v = std::getenv(text::Utf16ToUtf8(name).c_str());
  if (v == nullptr) return std::nullopt;
  return text::Utf8ToUtf16(v);
}

std::u16string ReadIniString(const std::u16string& iniPath, const std::u16string& section,
                             const std::u16string& key, const std::u16string& defaultValue) {
  auto bytes = ReadFileBytes(iniPath);
  if (!bytes) return defaultValue;
  // As Windows' ini reader: a UTF-16 LE or UTF-8 mark, otherwise the ANSI code page.
  const text::ByteOrderMark mark = text::SniffByteOrderMark(*bytes);
  const std::string_view body = std::string_view(*bytes).substr(text::ByteOrderMarkLength(mark));
  std::u16string content;
  if (mark == text::ByteOrderMark::Utf16LE) content = text::Utf16BytesToUtf16(body, false);
  else if (mark == text::ByteOrderMark::Utf8) content = text::Utf8ToUtf16(body);
  else content = AnsiToUtf16(*bytes);
  bool inSection = false;
  // The lines are views into content, which must stay alive and unchanged during the loop. A lone
  // carriage return does not end a line.
  for (std::u16string_view rawLine : text::SplitLinesAtLineFeed(content)) {
    std::u16string line = Trim(rawLine);
    if (line.empty() || line[0] == u';') continue;
    if (line[0] == u'[') {
      // "[ Main ] x" names section "Main": text after the bracket is ignored. A line without the
      // closing bracket is skipped and leaves the current section as it was. A section that
      // appears twice is searched in both places.
      size_t close = line.find(u']');
      if (close == std::u16string::npos) continue;
      inSection = text::EqualsIgnoreAsciiCase(Trim(std::u16string_view(line).substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find(u'=');
    if (eq == std::u16string::npos) continue;
    if (!text::EqualsIgnoreAsciiCase(Trim(std::u16string_view(line).substr(0, eq)), key)) continue;
    // Only the first '=' separates, so "k=a=b" has the value "a=b". The first matching key wins,
    // and an empty value is returned as empty, not replaced by defaultValue.
    std::u16string value = Trim(std::u16string_view(line).substr(eq + 1));
    // Removes one pair of equal quotes after trimming, so blanks inside the quotes survive. The
    // size test keeps a lone quote character from counting as both ends.
    if (value.size() >= 2 && ((value.front() == u'"' && value.back() == u'"') ||
                              (value.front() == u'\'' && value.back() == u'\'')))
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return defaultValue;
}

std::u16string AnsiToUtf16(std::string_view bytes) {
  if (AnsiIsUtf8()) return text::Utf8ToUtf16(bytes);
  iconv_t cd = iconv_open("UTF-16LE", AnsiCharset());
  if (cd == reinterpret_cast<iconv_t>(-1)) return text::Utf8ToUtf16(bytes);
  std::string out;
  // Leaves four output bytes, or two UTF-16 units, for each input byte plus a small margin: 3
  // bytes of input get 20 bytes.
  out.resize(bytes.size() * 4 + 8);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* o = out.data();
  size_t oLeft = out.size();
  while (inLeft > 0) {
    // iconv advances all four variables and stops at the input it cannot convert, so the next
    // round resumes just after the skipped byte. The '?' is written as two bytes, low byte first,
    // to match UTF-16LE.
    if (iconv(cd, &in, &inLeft, &o, &oLeft) == static_cast<size_t>(-1)) {
      if (errno == E2BIG) break;
      // A byte the character set does not define: keep going with '?'.
      ++in;
      --inLeft;
      if (oLeft >= 2) {
        *o++ = '?';
        *o++ = 0;
        oLeft -= 2;
      }
    }
  }
  iconv_close(cd);
  // oLeft is the unused tail of the buffer; cutting it leaves just the converted bytes.
  out.resize(out.size() - oLeft);
  return text::Utf16BytesToUtf16(out, false);
}

std::string Utf16ToAnsi(std::u16string_view s) {
  if (AnsiIsUtf8()) return text::Utf16ToUtf8(s);
  iconv_t cd = iconv_open(AnsiCharset(), "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return text::Utf16ToUtf8(s);
  std::string out;
  for (size_t i = 0; i < s.size();) {
    // Converts one character per round, so a failure costs one '?' and not the rest of the string.
    // A surrogate pair goes in together, as its halves mean nothing to iconv separately.
    size_t units = (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size()) ? 2 : 1;
    char inBuf[4];
    for (size_t k = 0; k < units; ++k) {
      // Writes the low byte first, as the name "UTF-16LE" promises iconv, whatever the byte order
      // of the machine.
      inBuf[2 * k] = static_cast<char>(s[i + k] & 0xFF);
      inBuf[2 * k + 1] = static_cast<char>(s[i + k] >> 8);
    }
    char outBuf[16];
    char* in = inBuf;
    size_t inLeft = units * 2;
    char* o = outBuf;
    size_t oLeft = sizeof outBuf;
    if (iconv(cd, &in, &inLeft, &o, &oLeft) == static_cast<size_t>(-1) || inLeft != 0) {
      out.push_back('?');
      // Puts the converter back into its initial state, so that a failed character does not affect
      // the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(outBuf, sizeof outBuf - oLeft);
    }
    i += units;
  }
  iconv_close(cd);
  return out;
}

std::u16string UpperCaseUnicode(std::u16string_view s) {
  std::u16string out(s);
  locale_t loc = Utf8Locale();
  for (auto& c : out) {
    // Works unit by unit and keeps the length: surrogates are skipped, and an upper-case form that
    // does not fit one unit is not taken. Without a UTF-8 locale just ASCII letters change.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x80) {
      c = text::AsciiUpper(c);
    } else if (loc != static_cast<locale_t>(0)) {
      wint_t u = towupper_l(static_cast<wint_t>(c), loc);
      if (u < 0x10000) c = static_cast<char16_t>(u);
    }
  }
  return out;
}

LibraryHandle LoadLibraryAt(const std::u16string& path) {
  // RTLD_NOW resolves undefined functions at once, so a library with a missing one fails here and
  // not at a later call. RTLD_LOCAL keeps its symbols from satisfying those of libraries loaded
  // later.
  return dlopen(Native(path).c_str(), RTLD_NOW | RTLD_LOCAL);
}

LibraryHandle FindLoadedLibrary(const std::u16string& path) {
  // RTLD_NOLOAD loads nothing and gives null unless the library is already in the process. A
  // non-null result still adds a reference, which takes a dlclose to release.
  return dlopen(Native(path).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

void* ResolveSymbol(LibraryHandle library, const char* name) {
  if (library == nullptr) return nullptr;
  return dlsym(library, name);
}

void FreeLibraryHandle(LibraryHandle library) {
  if (library != nullptr) dlclose(library);
}

bool SystemLibraryAvailable(const std::u16string& bareName) {
  // A slash would make dlopen treat the name as a path; without one it searches the system's
  // library folders. The test really loads the library and drops that reference again.
  if (bareName.empty() || bareName.find(u'/') != std::u16string::npos) return false;
  void* h = dlopen(Native(bareName).c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (h == nullptr) return false;
  dlclose(h);
  return true;
}

ScopedUtf8ThreadLocale::ScopedUtf8ThreadLocale() {
  locale_t loc = Utf8Locale();
  // uselocale affects the calling thread alone, so the object must be destroyed on the thread that
  // created it. For a thread without a locale of its own it returns LC_GLOBAL_LOCALE, which is not
  // null, so the destructor restores that case too.
  if (loc != static_cast<locale_t>(0)) FPrevious = uselocale(loc);
}

ScopedUtf8ThreadLocale::~ScopedUtf8ThreadLocale() {
  if (FPrevious != nullptr) uselocale(static_cast<locale_t>(FPrevious));
}

unsigned ProcessorCount() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

namespace {

struct WorkerImpl {
  pthread_t thread{};
  void (*fn)(void*) = nullptr;
  void* arg = nullptr;
  bool joined = false;
};

void* RunWorker(void* p) {
  auto* w = static_cast<WorkerImpl*>(p);
  w->fn(w->arg);
  return nullptr;
}

}  // namespace

WorkerThread::~WorkerThread() {
  auto* w = static_cast<WorkerImpl*>(FImpl);
  if (w == nullptr) return;
  if (w->joined) {
    delete w;
    return;
  }
  // Still running: it keeps its record (the thread reads it) and ends on its own.
  ::pthread_detach(w->thread);
}

bool WorkerThread::Start(void (*fn)(void*), void* arg) {
  if (FImpl != nullptr) return false;
  auto* w = new WorkerImpl;
  w->fn = fn;
  w->arg = arg;
  if (::pthread_create(&w->thread, nullptr, RunWorker, w) != 0) {
    delete w;
    return false;
  }
  FImpl = w;
  return true;
}

bool WorkerThread::Join(int timeoutMs) {
  auto* w = static_cast<WorkerImpl*>(FImpl);
  if (w == nullptr || w->joined) return true;
  struct timespec until;
  ::clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += timeoutMs / 1000;
  until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  if (::pthread_timedjoin_np(w->thread, nullptr, &until) != 0) return false;
  w->joined = true;
  return true;
}

namespace {
void RunExitHandler(void* fn) { reinterpret_cast<void (*)()>(fn)(); }
}  // namespace

void RunAtProcessExit(void (*fn)()) {
  // The statics of this file that a thread of fn's may still use are made first, so that their
  // destructors are registered before fn and run after it (the UTF-8 locale of every
  // MediaInfo_Open, the character set of every conversion).
  Utf8Locale();
  AnsiCharset();
  // Registered for this module's own handle: a dlclose runs it and never leaves it behind
  // pointing into unmapped code.
  __cxa_atexit(RunExitHandler, reinterpret_cast<void*>(fn), &__dso_handle);
}

void PinModule() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&PinModule), &info) == 0 || info.dli_fname == nullptr) return;
    // A reference that is never given back, on an object marked never to be unloaded.
    ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  });
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

StackRange CurrentThreadStack() {
  StackRange range;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return range;
  void* addr = nullptr;
  size_t size = 0;
  // glibc reports the usable part: the guard area lies below addr. For the main thread the size
  // is what its resource limit lets the stack grow to.
  if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr != nullptr && size > 0) {
    range.low = reinterpret_cast<std::uintptr_t>(addr);
    range.high = range.low + size;
  }
  // Needed on both outcomes of the query above, since pthread_getattr_np may have allocated memory
  // inside attr.
  pthread_attr_destroy(&attr);
  return range;
}

LocalTime CurrentLocalTime() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &tm);
  // struct tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1. The
  // milliseconds are cut, not rounded, so 999999999 ns gives 999.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     static_cast<int>(ts.tv_nsec / 1000000)};
}

std::u16string TimeSeparator() { return u":"; }

void ShowErrorMessage(const std::u16string& message, const std::u16string& caption) {
  // The whole line is built first and handed to standard error in one write, which makes it less
  // likely to mix with output of other threads.
  std::string line = text::Utf16ToUtf8(caption) + ": " + text::Utf16ToUtf8(message) + "\n";
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
}

}  // namespace corvina::platform

#include <dirent.h>
#include <ftw.h>

namespace corvina::platform {

std::vector<std::u16string> ListFiles(const std::u16string& folder) {
  std::vector<std::u16string> names;
  std::string dir = Native(folder);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  // The names come without the folder and in no particular order. A folder that cannot be opened
  // gives an empty list, the same as an empty folder.
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string full = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name;
    // stat follows links, so a link to a regular file is listed under the link's own name, while a
    // dangling link is left out.
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(text::Utf8ToUtf16(name));
  }
  ::closedir(d);
  return names;
}

std::optional<std::u16string> CreateTempDirectory(const std::u16string& prefix) {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp needs the six X at the very end and replaces them in place, so templ holds the real
  // name afterwards. The folder is created with access for its owner alone.
  std::string templ = std::string(base != nullptr && *base ? base : "/tmp") + "/" + Native(prefix) + "XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) return std::nullopt;
  return text::Utf8ToUtf16(templ);
}

// mkdtemp's names carry no process, and a file that a process has mapped can be deleted here.
std::vector<std::u16string> EndedProcessTempDirectories(const std::u16string&) { return {}; }

namespace {
// remove deletes files and empty folders alike. A non-zero result stops the walk, so RemoveTree
// gives up at the first entry it cannot delete.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
}  // namespace

bool RemoveTree(const std::u16string& path) {
  // FTW_DEPTH visits the content before its folder, which must be empty to be removed. FTW_PHYS
  // does not follow symbolic links: the link goes and its target stays. The walk holds at most 16
  // folders open, and a path that does not exist gives false.
  return ::nftw(Native(path).c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace corvina::platform
