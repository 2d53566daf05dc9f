// Reading ahead with the real MediaInfo library over folders of fixture copies: the automatic
// choice per drive kind, the session's rows, and the workers against a host thread that asks
// file after file as a file manager does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "config/options.h"
#include "content/fields.h"
#include "content/read_ahead.h"
#include "media/media_library.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "support/test_env.h"

// From the module tests' fixture library (linked in; its header belongs to that folder).
namespace corvina::testing {
std::u16string FixturesDir();
bool AgeFile(const std::u16string& path);
}  // namespace corvina::testing

namespace corvina::content {
namespace {

using platform::DriveKind;
using text::U8;
using Values = std::vector<std::u16string>;

#if defined(_WIN32) && !defined(_WIN64)
#define MI_TEST_CALL __stdcall
#else
#define MI_TEST_CALL
#endif

std::u16string MediaInfoPath() {
  return testsupport::EnvOr("CORVINA_TEST_MEDIAINFO", CORVINA_TEST_MEDIAINFO_DEFAULT);
}

TEST(ReadAheadThreads, AutomaticChoicePerDriveKind) {
  struct Case {
    int32_t option;
    DriveKind kind;
    unsigned processors;
    int32_t expected;
  } cases[] = {
      {config::kReadAheadAutomatic, DriveKind::Fixed, 16, 8},       {config::kReadAheadAutomatic, DriveKind::Fixed, 4, 3},
      {config::kReadAheadAutomatic, DriveKind::Fixed, 1, 0},        {config::kReadAheadAutomatic, DriveKind::Network, 16, 4},
      {config::kReadAheadAutomatic, DriveKind::Network, 3, 2},      {config::kReadAheadAutomatic, DriveKind::Network, 1, 0},
      {config::kReadAheadAutomatic, DriveKind::SeekPenalty, 16, 1}, {config::kReadAheadAutomatic, DriveKind::Removable, 16, 1},
      {config::kReadAheadAutomatic, DriveKind::Removable, 1, 0},    {0, DriveKind::Fixed, 16, 0},
      {3, DriveKind::Removable, 2, 3},                              {64, DriveKind::Network, 2, 64},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadAheadThreadsFor(c.option, c.kind, c.processors), c.expected)
        << c.option << " " << static_cast<int>(c.kind) << " " << c.processors;
}

TEST(ReadAheadThreads, DriveKindOfLocalFolders) {
  auto dir = platform::CreateTempDirectory(u"corvina-drive-");
  ASSERT_TRUE(dir);
  EXPECT_NE(platform::DriveKindOf(*dir), DriveKind::Network);
  platform::RemoveTree(*dir);
#ifdef _WIN32
  EXPECT_EQ(platform::DriveKindOf(u"\\\\server\\share\\films\\a.mkv"), DriveKind::Network);
  EXPECT_EQ(platform::DriveKindOf(u"\\\\?\\UNC\\server\\share\\a.mkv"), DriveKind::Network);
#endif
}

TEST(ReadAheadThreads, SessionRowsAreBoundedAndJudgedBySizeAndTime) {
  const int64_t old = platform::CurrentFileTime() - 3600 * 10000000LL;
  SessionRows rows(3, 1 << 20);
  for (int i = 0; i < 4; ++i) rows.Put(u"f" + text::U16(std::to_string(i)), 10, old, {u"v"});
  EXPECT_EQ(rows.Files(), 3u);
  EXPECT_FALSE(rows.Get(u"f0", 10, old)) << "least recently used goes first";
  ASSERT_TRUE(rows.Get(u"f1", 10, old));
  EXPECT_EQ(*rows.Get(u"f1", 10, old), Values{u"v"});
  EXPECT_FALSE(rows.Get(u"f1", 11, old)) << "another size";
  EXPECT_FALSE(rows.Get(u"f1", 10, old + 1)) << "another time";
  EXPECT_TRUE(rows.Get(u"f1", 10, std::nullopt)) << "no time to judge by: the size decides";
  // A time close to the clock proves nothing: the file may change again within its tick.
  rows.Put(u"fresh", 10, platform::CurrentFileTime(), {u"v"});
  EXPECT_FALSE(rows.Get(u"fresh", 10, platform::CurrentFileTime()));

  SessionRows small(100, 8 * 1024);
  small.Put(u"big", 1, old, {std::u16string(2000, u'x')});
  EXPECT_EQ(small.Files(), 0u) << "a row above an eighth of the bytes is not kept";
  for (int i = 0; i < 40; ++i) small.Put(u"r" + text::U16(std::to_string(i)), 1, old, {std::u16string(200, u'x')});
  EXPECT_LE(small.Bytes(), 8u * 1024);
  EXPECT_TRUE(small.Get(u"r39", 1, old));
}

// A folder of aged fixture copies and a library with the sources the columns would use.
class ReadAheadThreadsFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { config::ReadOptions(config::XmlNode()); }

  void SetUp() override {
    lib_ = std::make_unique<media::TMediaLibrary>(MediaInfoPath());
    ASSERT_TRUE(lib_->Loaded()) << U8(MediaInfoPath());
    for (const char* f : {"Format", "Duration", "Title", "FileSize"}) host_.AddSource(f, f);
    host_.AddSource("Width", "Width")->FContext = media::Stream_Video;
    host_.AddSource("Languages", "Language")->FContext = media::Stream_Audio;
    host_.FSources.back()->FStreamID = -1;
  }
  void TearDown() override {
    for (const auto& d : dirs_) platform::RemoveTree(d);
  }

  // count copies of each fixture, named so that name order interleaves them.
  std::u16string MakeFolder(const std::vector<std::u16string>& fixtures, int count) {
    auto dir = platform::CreateTempDirectory(u"corvina-ahead-");
    EXPECT_TRUE(dir);
    dirs_.push_back(*dir);
    const std::u16string folder = platform::WithTrailingDelimiter(*dir);
    for (int i = 0; i < count; ++i)
      for (const auto& fx : fixtures) {
        const std::u16string name = folder + text::U16(std::to_string(100 + i)) + u"-" + fx;
        EXPECT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + fx, name));
        EXPECT_TRUE(corvina::testing::AgeFile(name));
      }
    return folder;
  }
  std::vector<std::u16string> MediaFiles(const std::u16string& folder) {
    std::vector<std::u16string> names = platform::ListFiles(folder);
    std::erase_if(names, [](const std::u16string& n) { return !config::FormatsTest(n); });
    std::sort(names.begin(), names.end());
    for (auto& n : names) n = folder + n;
    return names;
  }
  Values ReadHere(const std::u16string& file) {
    Values v;
    if (lib_->LoadFile(file)) ReadSourceValues(*lib_, host_, v);
    return v;
  }
  // Asks for every file in order as the host does: a file no worker read is read here. Returns
  // the number read here; every file's values are checked against a read of its own.
  int AskInOrder(ReadAhead& ahead, const std::vector<std::u16string>& files) {
    int here = 0;
    for (const auto& f : files) {
      const int64_t size = platform::FileSize64(f);
      Values v;
      if (!ahead.Request(f, size, platform::FileModifiedTime(f), v)) {
        ++here;
        v = ReadHere(f);
      }
      EXPECT_EQ(v, ReadHere(f)) << U8(f);
    }
    return here;
  }

 public:
  static bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 protected:
  std::unique_ptr<media::TMediaLibrary> lib_;
  TFieldHost host_;
  std::vector<std::u16string> dirs_;
};

// Every file is read exactly once, by the host or by a worker: a request for a file a worker
// is reading waits for it instead of reading it again, and the values are those of a read of
// its own. A FIFO named like a film is never opened (it would hold its worker for ever, and
// Stop would then fail).
TEST_F(ReadAheadThreadsFolder, EachFileIsReadOnceByHostOrWorker) {
  const std::u16string folder = MakeFolder({u"hdr.mkv", u"movie.mkv", u"song.mp3"}, 6);
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(U8(folder + u"105-pipe.mkv").c_str(), 0600), 0);
#endif
  platform::WriteFileBytes(folder + u"notes.txt", "not media");
  std::vector<std::u16string> files = MediaFiles(folder);
  std::erase_if(files, [](const std::u16string& f) { return !platform::IsRegularFile(f); });
  ReadAhead ahead(*lib_, host_, nullptr, 3, config::kDefaultReadAheadLimit);
  const int here = AskInOrder(ahead, files);
  EXPECT_TRUE(WaitFor([&] { return static_cast<int>(ahead.WorkerReads()) + here >= static_cast<int>(files.size()); }));
  EXPECT_TRUE(ahead.Stop(kReadAheadStopMs)) << "a worker is stuck (in the FIFO?)";
  EXPECT_EQ(static_cast<int>(ahead.WorkerReads()) + here, static_cast<int>(files.size()));
  EXPECT_GT(ahead.WorkerReads(), 0u);
  EXPECT_EQ(ahead.Listings(), 1u);
}

// ReadAheadLimit counts from the file asked for; the rest of the folder is not read.
TEST_F(ReadAheadThreadsFolder, LimitBoundsTheFilesReadAhead) {
  const std::vector<std::u16string> files = MediaFiles(MakeFolder({u"song.mp3"}, 8));
  ReadAhead ahead(*lib_, host_, nullptr, 2, 3);
  Values v;
  ASSERT_FALSE(ahead.Request(files[2], platform::FileSize64(files[2]), platform::FileModifiedTime(files[2]), v));
  EXPECT_TRUE(WaitFor([&] { return ahead.WorkerReads() >= 3; }));
  ASSERT_TRUE(ahead.Stop(kReadAheadStopMs));
  EXPECT_EQ(ahead.WorkerReads(), 3u);
  // Those after the one asked for, in name order.
  for (size_t i = 3; i < 6; ++i)
    EXPECT_TRUE(ahead.Rows().Get(files[i], platform::FileSize64(files[i]), platform::FileModifiedTime(files[i])))
        << U8(files[i]);
}

// A file beyond what was listed (the user jumped ahead) lists the folder again from there; what
// the host or a worker read already is not read again.
TEST_F(ReadAheadThreadsFolder, JumpBeyondTheListingReadsOnFromThere) {
  const std::vector<std::u16string> files = MediaFiles(MakeFolder({u"song.mp3"}, 8));
  ReadAhead ahead(*lib_, host_, nullptr, 2, 2);
  auto request = [&](size_t i) {
    Values v;
    return ahead.Request(files[i], platform::FileSize64(files[i]), platform::FileModifiedTime(files[i]), v);
  };
  ASSERT_FALSE(request(0));
  ASSERT_TRUE(WaitFor([&] { return ahead.WorkerReads() >= 2; }));  // files 1 and 2
  // From file 6 on: 7, then the wrap to 0 (read by the host) within the limit of 2.
  ASSERT_FALSE(request(6));
  ASSERT_TRUE(WaitFor([&] { return ahead.WorkerReads() >= 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time for a wrong read of file 0
  ASSERT_TRUE(ahead.Stop(kReadAheadStopMs));
  EXPECT_EQ(ahead.WorkerReads(), 3u);
  EXPECT_EQ(ahead.Listings(), 2u);
  EXPECT_TRUE(ahead.Rows().Get(files[7], platform::FileSize64(files[7]), platform::FileModifiedTime(files[7])));
}

// Two panels, each asked from a thread of its own: both folders are read ahead, each file once.
TEST_F(ReadAheadThreadsFolder, TwoFoldersAskedAtOnce) {
  const auto left = MediaFiles(MakeFolder({u"movie.mkv", u"song.mp3"}, 5));
  const auto right = MediaFiles(MakeFolder({u"hdr.mkv", u"clip.mp4"}, 5));
  ReadAhead ahead(*lib_, host_, nullptr, 3, config::kDefaultReadAheadLimit);
  int hereLeft = 0, hereRight = 0;
  std::thread other([&] { hereRight = AskInOrder(ahead, right); });
  hereLeft = AskInOrder(ahead, left);
  other.join();
  const int all = static_cast<int>(left.size() + right.size());
  EXPECT_TRUE(WaitFor([&] { return static_cast<int>(ahead.WorkerReads()) + hereLeft + hereRight >= all; }));
  ASSERT_TRUE(ahead.Stop(kReadAheadStopMs));
  EXPECT_EQ(static_cast<int>(ahead.WorkerReads()) + hereLeft + hereRight, all);
}

// Stop while the workers read: the queue goes, each worker ends with at most its current file,
// and the host's requests are its own again.
TEST_F(ReadAheadThreadsFolder, StopWhileWorkersRead) {
  const auto files = MediaFiles(MakeFolder({u"hdr.mkv", u"movie.mkv"}, 60));
  ReadAhead ahead(*lib_, host_, nullptr, 4, config::kDefaultReadAheadLimit);
  Values v;
  ASSERT_FALSE(ahead.Request(files[0], platform::FileSize64(files[0]), platform::FileModifiedTime(files[0]), v));
  EXPECT_TRUE(WaitFor([&] { return ahead.WorkerReads() >= 1; }));
  EXPECT_TRUE(ahead.Stop(kReadAheadStopMs));
  const uint64_t read = ahead.WorkerReads();
  EXPECT_LT(read, files.size() - 1) << "the queue was not dropped";
  EXPECT_FALSE(ahead.Request(files[1], platform::FileSize64(files[1]), platform::FileModifiedTime(files[1]), v));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ahead.WorkerReads(), read) << "a worker read on after Stop";
}

// A read that hangs (a share whose server went away) holds only its worker: the others read the
// rest of the folder, the host's requests for other files are answered, and a stop within a
// short bound reports the worker it could not wait for; once the read returns, the worker ends.
TEST(ReadAheadThreadsStuck, AHangingReadHoldsOnlyItsWorker) {
  config::ReadOptions(config::XmlNode());
  const std::u16string library = testsupport::EnvOr("CORVINA_TEST_STUCK_DOUBLE", CORVINA_TEST_STUCK_DOUBLE_DEFAULT);
  media::TMediaLibrary lib(library);
  ASSERT_TRUE(lib.Loaded()) << U8(library);
  TFieldHost host;
  host.AddSource("Format", "Format");
  auto dir = platform::CreateTempDirectory(u"corvina-hang-");
  ASSERT_TRUE(dir);
  const std::u16string folder = platform::WithTrailingDelimiter(*dir);
  std::vector<std::u16string> files;
  for (const char* name : {"a.mkv", "b-stuck.mkv", "c.mkv", "d.mkv", "e.mkv", "f.mkv"}) {
    files.push_back(folder + text::U16(name));
    ASSERT_TRUE(platform::WriteFileBytes(files.back(), "not really a film"));
    ASSERT_TRUE(corvina::testing::AgeFile(files.back()));
  }
  auto lib_release = reinterpret_cast<void(MI_TEST_CALL*)()>(
      platform::ResolveSymbol(platform::FindLoadedLibrary(library), "Double_Release"));
  ASSERT_NE(lib_release, nullptr);
  {
    ReadAhead ahead(lib, host, nullptr, 2, config::kDefaultReadAheadLimit);
    Values v;
    auto ask = [&](size_t i) {
      return ahead.Request(files[i], platform::FileSize64(files[i]), platform::FileModifiedTime(files[i]), v);
    };
    EXPECT_FALSE(ask(0));
    EXPECT_TRUE(ReadAheadThreadsFolder::WaitFor([&] { return ahead.WorkerReads() >= 4; }))
        << "the other worker did not read on: " << ahead.WorkerReads() << " reads, " << ahead.Listings() << " listings";
    EXPECT_TRUE(ask(5)) << "a file read ahead is answered while another read hangs";
    EXPECT_FALSE(ahead.Stop(300)) << "a hanging worker cannot have been joined";
    lib_release();
    EXPECT_TRUE(ahead.Stop(kReadAheadStopMs));
  }
  platform::RemoveTree(*dir);
}

}  // namespace
}  // namespace corvina::content
