// What a careless or hostile host can hand the exports: null pointers, buffers too small for the
// value, absurd buffer sizes, and file names that are no regular file (a FIFO, a socket, a
// device, also behind a symbolic link). Every one gets one of the host's result codes, nothing
// is written where it must not be, and nothing waits.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include "plugin_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace corvina;
using corvina::testing::PluginFolder;
using text::U8;

namespace {

constexpr int32_t ft_nomorefields = 0, ft_numeric_32 = 1, ft_numeric_64 = 2, ft_string = 8, ft_datetime = 10,
                  ft_stringw = 11, ft_nosuchfield = -1, ft_fileerror = -2;
constexpr int32_t kText = 0, kWidth = 1, kSize = 2, kDate = 3, kUnits = 4;

class HostArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.Write(u"Corvina.xml",
             "<c><options><MediaInfoPath>" + corvina::testing::XmlEscape(U8(corvina::testing::MediaInfoLibrary())) +
                 "</MediaInfoPath></options><sources><source name='Format' field='Format'/>"
                 "<source name='Width' field='Width' context='Video'/><source name='FileSize' field='FileSize'/>"
                 "<source name='Encoded' field='Encoded_Date'/></sources><columns>"
                 "<column name='Format'>Format</column>"
                 "<column name='Width' coltype='ft_numeric_32'>Width</column>"
                 "<column name='Size' coltype='ft_numeric_64'>FileSize</column>"
                 "<column name='Date' coltype='ft_datetime'>Encoded</column>"
                 "<column name='Units'><unit name='a'>Format</unit><unit name='b'>Format</unit></column>"
                 "</columns></c>");
    ASSERT_TRUE(f_.Load());
    ASSERT_EQ(f_.SetDefaultParams(), "");
    movie_ = f_.Path(u"movie.mkv");
    clip_ = f_.Path(u"clip.mp4");
    ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + u"movie.mkv", movie_));
    ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + u"clip.mp4", clip_));
  }
  PluginFolder f_;
  std::u16string movie_, clip_;
};

// A buffer with guard bytes: what the plugin wrote, and whether it stayed inside.
struct Guarded {
  static constexpr unsigned char kFill = 0xAB;
  alignas(8) unsigned char bytes[64];
  Guarded() { std::memset(bytes, kFill, sizeof bytes); }
  bool UntouchedFrom(size_t from) const {
    for (size_t i = from; i < sizeof bytes; ++i)
      if (bytes[i] != kFill) return false;
    return true;
  }
};

}  // namespace

TEST_F(HostArguments, NullPointersAndSmallBuffersGetTheFileErrorAndNothingWritten) {
  const std::string ansi = platform::Utf16ToAnsi(movie_);
  struct Case {
    bool wide, nullName, nullBuffer;
    int32_t field, maxlen;
  } cases[] = {
      // No buffer: numbers and texts, both entries.
      {false, false, true, kWidth, 64},
      {false, false, true, kSize, 64},
      {false, false, true, kDate, 64},
      {false, false, true, kText, 64},
      {true, false, true, kWidth, 64},
      {true, false, true, kText, 64},
      // No file name.
      {false, true, false, kText, 64},
      {true, true, false, kWidth, 64},
      // A buffer too small for the field's type, or none at all.
      {false, false, false, kWidth, 3},
      {true, false, false, kWidth, 3},
      {false, false, false, kSize, 7},
      {true, false, false, kDate, 4},
      {true, false, false, kText, 1},
      {true, false, false, kText, 0},
      {false, false, false, kText, 0},
      {false, false, false, kText, -8},
      {true, false, false, kWidth, INT_MIN},
  };
  for (const auto& c : cases) {
    Guarded buf;
    void* out = c.nullBuffer ? nullptr : buf.bytes;
    int32_t r = c.wide ? f_.GetValueW(c.nullName ? nullptr : movie_.c_str(), c.field, 0, out, c.maxlen, 0)
                       : f_.GetValueA(c.nullName ? nullptr : ansi.c_str(), c.field, 0, out, c.maxlen, 0);
    const std::string what = std::string(c.wide ? "W" : "A") + " field " + std::to_string(c.field) + " maxlen " +
                             std::to_string(c.maxlen) + (c.nullName ? " no name" : "") + (c.nullBuffer ? " no buffer" : "");
    EXPECT_EQ(r, ft_fileerror) << what;
    EXPECT_TRUE(buf.UntouchedFrom(0)) << what;
  }
  // The field index is still checked first, and the foreground call is still delayed.
  EXPECT_EQ(f_.GetValueA(static_cast<const char*>(nullptr), 99, 0, nullptr, 0, 0), ft_nosuchfield);
  EXPECT_EQ(f_.GetValueW(static_cast<const char16_t*>(nullptr), kWidth, 0, nullptr, 0, 1), 0);
  // Buffers just large enough work: a number in 4 bytes, an empty 8-bit text in one.
  Guarded buf;
  EXPECT_EQ(f_.GetValueA(ansi.c_str(), kWidth, 0, buf.bytes, 4, 0), ft_numeric_32);
  int32_t width;
  std::memcpy(&width, buf.bytes, 4);
  EXPECT_EQ(width, 320);
  EXPECT_TRUE(buf.UntouchedFrom(4));
  Guarded one;
  EXPECT_EQ(f_.GetValueA(ansi.c_str(), kText, 0, one.bytes, 1, 0), ft_string);
  EXPECT_EQ(one.bytes[0], 0);
  EXPECT_TRUE(one.UntouchedFrom(1));
}

TEST_F(HostArguments, SupportedFieldWithUnusableBuffers) {
  struct Case {
    bool nullName, nullUnits;
    int32_t maxlen, result;
    const char* name;  // expected name, nullptr: untouched
    const char* units;
  } cases[] = {
      {false, false, 64, ft_string, "Units", "a|b"},
      {false, true, 64, ft_string, "Units", nullptr},
      {true, false, 64, ft_nomorefields, nullptr, nullptr},
      {false, false, 0, ft_nomorefields, nullptr, nullptr},
      {false, false, -1, ft_nomorefields, nullptr, nullptr},
      {false, false, INT_MIN, ft_nomorefields, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    char name[64] = "untouched", units[64] = "untouched";
    int32_t r = f_.GetSupportedField(kUnits, c.nullName ? nullptr : name, c.nullUnits ? nullptr : units, c.maxlen);
    const std::string what = "maxlen " + std::to_string(c.maxlen) + (c.nullName ? " no name" : "") +
                             (c.nullUnits ? " no units" : "");
    EXPECT_EQ(r, c.result) << what;
    EXPECT_STREQ(name, c.name ? c.name : "untouched") << what;
    EXPECT_STREQ(units, c.units ? c.units : "untouched") << what;
  }
}

// The host states a buffer far larger than the one it has (1 GB, INT_MAX): the plugin writes
// only what the value needs, and works no harder for it.
TEST_F(HostArguments, HugeMaxlenWritesOnlyTheValue) {
  const std::string ansi = platform::Utf16ToAnsi(movie_);
  for (int32_t maxlen : {1 << 30, INT_MAX - 1, INT_MAX}) {
    Guarded a;
    EXPECT_EQ(f_.GetValueA(ansi.c_str(), kText, 0, a.bytes, maxlen, 0), ft_string) << maxlen;
    EXPECT_STREQ(reinterpret_cast<const char*>(a.bytes), "Matroska") << maxlen;
    EXPECT_TRUE(a.UntouchedFrom(9)) << maxlen;
    Guarded w;
    EXPECT_EQ(f_.GetValueW(movie_.c_str(), kText, 0, w.bytes, maxlen, 0), ft_stringw) << maxlen;
    EXPECT_EQ(U8(reinterpret_cast<const char16_t*>(w.bytes)), "Matroska") << maxlen;
    EXPECT_TRUE(w.UntouchedFrom(18)) << maxlen;
    Guarded n;
    EXPECT_EQ(f_.GetValueA(ansi.c_str(), kSize, 0, n.bytes, maxlen, 0), ft_numeric_64) << maxlen;
    int64_t size;
    std::memcpy(&size, n.bytes, 8);
    EXPECT_EQ(size, 11581) << maxlen;
    EXPECT_TRUE(n.UntouchedFrom(8)) << maxlen;
    Guarded d;
    EXPECT_EQ(f_.GetValueW(clip_.c_str(), kDate, 0, d.bytes, maxlen, 0), ft_datetime) << maxlen;
    EXPECT_TRUE(d.UntouchedFrom(8)) << maxlen;
  }
}

namespace {

#ifdef _WIN32
// The Unix path of a Windows path, through Wine's own kernel32 export.
std::string UnixPath(const std::u16string& path) {
  using Fn = char*(__cdecl*)(const wchar_t*);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (fn == nullptr) return {};
  char* unix = fn(reinterpret_cast<const wchar_t*>(path.c_str()));
  if (unix == nullptr) return {};
  std::string out = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

// Runs a shell command line on the Unix side (Wine starts ELF programs too) and waits until it
// has made the file `done`. (Wine gives no usable process handle for a Unix program, so its
// end is seen by the file it makes last.)
bool RunUnixShell(const std::string& script, const std::u16string& done) {
  std::u16string line = text::U16("Z:\\bin\\sh -c \"" + script + "\"");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(line.data()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 2000 && !platform::FileExists(done); ++i) Sleep(10);
  return platform::FileExists(done);
}
#endif

}  // namespace

// Named like media files: a FIFO with no writer (opening it would wait forever), a link to it,
// a socket, devices. Each gets the file error at once; a link to a real file is read.
TEST_F(HostArguments, OnlyRegularFilesAreRead) {
  const std::u16string fifo = f_.Path(u"pipe.mkv");
  std::vector<std::u16string> refused = {fifo, f_.Path(u"pipe-link.mkv"), f_.Path(u"folder.mkv")};
  std::u16string alias = f_.Path(u"alias.mkv");
  ASSERT_TRUE(platform::CreateDirectoryOneLevel(f_.Path(u"folder.mkv")));
#ifdef _WIN32
  // The Unix file system seen through Wine's drives, where such files exist.
  const std::string dir = UnixPath(f_.Dir());
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(RunUnixShell("cd '" + dir +
                               "' && mkfifo pipe.mkv && ln -s pipe.mkv pipe-link.mkv && ln -s movie.mkv alias.mkv && "
                               "ln -s /dev/zero zero.mkv && touch done",
                           f_.Path(u"done")));
  refused.push_back(f_.Path(u"zero.mkv"));
  // A reserved device name in any folder names the device.
  refused.push_back(f_.Path(u"NUL.mkv"));
  refused.push_back(f_.Path(u"nul.mp4"));
#else
  const std::string dir = U8(f_.Dir());
  ASSERT_EQ(mkfifo((dir + "pipe.mkv").c_str(), 0600), 0);
  ASSERT_EQ(symlink("pipe.mkv", (dir + "pipe-link.mkv").c_str()), 0);
  ASSERT_EQ(symlink("movie.mkv", (dir + "alias.mkv").c_str()), 0);
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    std::string name = dir + (device + 5) + ".mkv";
    ASSERT_EQ(symlink(device, name.c_str()), 0);
    refused.push_back(text::U16(name));
  }
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock = dir + "socket.mkv";
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  refused.push_back(text::U16(sock));
#endif
  // Asked on a worker thread: should a request wait after all, the test fails instead of
  // hanging, and a writer opened on the FIFO lets the request go on.
  auto answers = std::async(std::launch::async, [&] {
    std::vector<std::pair<int32_t, int32_t>> out;  // W and 8-bit result per file
    for (const auto& file : refused) {
      alignas(8) char buf[256];
      int32_t w = f_.GetValueW(file, kText, 0, buf, sizeof buf, 0);
      int32_t a = f_.GetValueA(platform::Utf16ToAnsi(file), kWidth, 0, buf, sizeof buf, 0);
      out.emplace_back(w, a);
    }
    return out;
  });
  if (answers.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "a request waited on a file that is no regular file";
    platform::AppendToExistingFile(fifo, "");
  }
  auto results = answers.get();
  for (size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(results[i].first, ft_fileerror) << U8(refused[i]);
    EXPECT_EQ(results[i].second, ft_fileerror) << U8(refused[i]);
  }
#ifndef _WIN32
  close(s);
#endif
  EXPECT_EQ(platform::FileSize64(fifo), -1);
  EXPECT_FALSE(platform::IsRegularFile(fifo));
  EXPECT_EQ(f_.Value(alias, kText), "Matroska");
  EXPECT_TRUE(platform::IsRegularFile(alias));
}

#ifndef _WIN32
// COMMANDER_INI comes from the host's environment and names the host's configuration, which the
// plugin reads for the language at start-up: a FIFO there must not hold the start-up in open()
// for ever. The language falls back to English and the columns work. (Under Wine the same
// IsRegularFile check guards it, which OnlyRegularFilesAreRead covers there.)
TEST_F(HostArguments, CommanderIniThatIsNoRegularFileIsNotRead) {
  const std::string fifo = U8(f_.Path(u"doublecmd.xml"));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const char* saved = getenv("COMMANDER_INI");
  const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("COMMANDER_INI", fifo.c_str(), 1);
  auto started = std::async(std::launch::async, [&] { return f_.SetDefaultParams(); });
  bool waited = false;
  // Should the start-up wait after all, a writer opened now and again lets each open() go on.
  while (started.wait_for(std::chrono::seconds(waited ? 0 : 20)) != std::future_status::ready) {
    waited = true;
    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string message = started.get();
  if (before) setenv("COMMANDER_INI", before->c_str(), 1);
  else unsetenv("COMMANDER_INI");
  EXPECT_FALSE(waited) << "the start-up waited on a COMMANDER_INI that is a FIFO";
  EXPECT_EQ(message, "");
  EXPECT_EQ(f_.Value(movie_, kText), "Matroska");
}
#endif

#ifndef _WIN32
// A file time that no Windows file time holds (an archive with a broken time unpacked on tmpfs
// or btrfs, which keep 64-bit seconds): the value is served, and cached, and the time reads as
// none. Skipped where the file system cuts such a time down itself (ext4 stops at 2446).
TEST(HostFiles, ModificationTimeBeyondTheFileTimeRange) {
  char templ[] = "/dev/shm/corvina-times-XXXXXX";
  if (mkdtemp(templ) == nullptr) GTEST_SKIP() << "no /dev/shm to write to";
  const std::u16string dir = text::U16(templ);
  const std::u16string song = dir + u"/song.mp3";
  ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + u"song.mp3", song));
  struct timespec times[2] = {{0, UTIME_OMIT}, {10000000000000LL, 0}};  // the year 318857
  struct stat st;
  if (utimensat(AT_FDCWD, templ, nullptr, 0) != 0 || utimensat(AT_FDCWD, U8(song).c_str(), times, 0) != 0 ||
      stat(U8(song).c_str(), &st) != 0 || st.st_mtim.tv_sec != times[1].tv_sec) {
    platform::RemoveTree(dir);
    GTEST_SKIP() << "the file system does not keep such a time";
  }
  EXPECT_FALSE(platform::FileModifiedTime(song).has_value());
  PluginFolder f;
  f.Write(u"Corvina.xml", "<c><options><UseBase>true</UseBase><Formats>MP3</Formats>" +
                              corvina::testing::LibraryOptions() +
                              "</options><sources><source name='Title' field='Title'/></sources>"
                              "<columns><column name='Title'>Title</column></columns></c>");
  for (int session = 0; session < 2; ++session) {  // the second finds the cached row
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(f.SetDefaultParams(), "");
    EXPECT_EQ(f.Value(song, 0), "Test Song");
    f.Unload();
  }
  platform::RemoveTree(dir);
}
#endif
