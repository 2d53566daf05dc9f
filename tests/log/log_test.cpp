// The debug log: line format, truncation, failure on a vanished file, concurrent writers.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "log/threaded_log.h"
#include "platform/platform.h"
#include "platform/text.h"

using namespace corvina;

namespace {

// Each test gets a fresh temporary directory. SetUp only composes the path in file_; the file
// itself appears when a test writes it or constructs a log on it.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = platform::CreateTempDirectory(u"corvina-log-");
    ASSERT_TRUE(dir);
    dir_ = *dir;
    file_ = dir_ + platform::kPathDelimiter + u"debug.log";
  }
  // The log object and the debug flag are global, so left set they would reach into the next test,
  // with a log whose directory is gone.
  void TearDown() override {
    log::SetLogObject(nullptr);
    log::SetDebugFlag(false);
    platform::RemoveTree(dir_);
  }
  // The marker keeps a missing file apart from an empty one, which reads as "".
  std::string Content() { return platform::ReadFileBytes(file_).value_or("<missing>"); }
  std::u16string dir_, file_;
};

}  // namespace

TEST_F(LogTest, LinePrefixAndCrLf) {
  log::TThreadedLog l(file_, log::loDateTime | log::loThread);
  l.Write(u"Initialized.");
  l.Write(u"");
  std::string c = Content();
  // The second half shows that an empty message still gets a full line, prefix and trailing blank
  // included. Only the first thread id is captured, for the comparison below.
  std::regex line(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3} \[(\d+)\] Initialized\.\r\n)"
                  R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3} \[\d+\] \r\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(c, m, line)) << c;
  EXPECT_EQ(m[1].str(), std::to_string(platform::CurrentThreadId()));

  // Opening a second log on the same path drops the two lines above, so the content is exactly
  // this one, without a prefix as no option is set.
  log::TThreadedLog bare(file_, 0);
  bare.Write(u"x");
  EXPECT_EQ(Content(), "x\r\n");
}

TEST_F(LogTest, CreateTruncatesExistingFile) {
  ASSERT_TRUE(platform::WriteFileBytes(file_, "old content\r\n"));
  log::TThreadedLog l(file_, 0);
  EXPECT_EQ(Content(), "");
}

TEST_F(LogTest, CreateFailsWhereNoFileCanBe) {
  // The directory "no" is never created, so the open has to fail.
  std::u16string bad = dir_ + platform::kPathDelimiter + u"no" + platform::kPathDelimiter + u"debug.log";
  EXPECT_THROW(log::TThreadedLog(bad, 0), log::EInOutError);
}

TEST_F(LogTest, DeletedFileFailsAndIsNotRecreated) {
  log::TThreadedLog l(file_, 0);
  l.Write(u"a");
  ASSERT_TRUE(platform::DeleteFileAt(file_));
  EXPECT_THROW(l.Write(u"b"), log::EInOutError);
  EXPECT_FALSE(platform::FileExists(file_));
}

TEST_F(LogTest, DebugLogIsGatedAndNeverThrows) {
  log::SetLogObject(std::make_unique<log::TThreadedLog>(file_, 0));
  // The constructor has already created the file, so a suppressed message leaves it empty rather
  // than missing.
  log::DebugLog(u"off");  // flag not set
  EXPECT_EQ(Content(), "");
  log::SetDebugFlag(true);
  log::DebugLog(u"on");
  EXPECT_EQ(Content(), "on\r\n");
  ASSERT_TRUE(platform::DeleteFileAt(file_));
  // The same loss makes Write throw in the test above; DebugLog has to swallow it.
  EXPECT_NO_THROW(log::DebugLog(u"after delete"));
  EXPECT_FALSE(platform::FileExists(file_));
}

TEST_F(LogTest, ConcurrentWritersNeverMixLines) {
  log::TThreadedLog l(file_, log::loThread);
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Digit and letter belong together: thread 2 writes "thread-2-" and a hundred times "c", so
      // a piece of another thread's message shows up as a wrong letter.
      std::u16string msg = text::U16("thread-" + std::to_string(t) + "-" + std::string(100, char('a' + t)));
      for (int i = 0; i < kLines; ++i) l.Write(msg);
    });
  for (auto& th : threads) th.join();
  std::string c = Content();
  // One captured letter plus 99 repeats makes the hundred. The split at the line feed leaves the
  // carriage return at the end of each line.
  std::regex line(R"(\[\d+\] thread-(\d)-([a-d])\2{99}\r)");
  size_t count = 0, start = 0;
  while (start < c.size()) {
    size_t nl = c.find('\n', start);
    ASSERT_NE(nl, std::string::npos);
    std::string one = c.substr(start, nl - start);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(one, m, line)) << one;
    EXPECT_EQ(m[2].str()[0] - 'a', m[1].str()[0] - '0');
    ++count;
    start = nl + 1;
  }
  // Whole lines that got lost would pass the checks above; only the total of 4 * 200 = 800 reveals
  // them.
  EXPECT_EQ(count, size_t(kThreads * kLines));
}

// Threads write through the module's log while another thread replaces it and others create it:
// a replaced log is freed only after the last line through it (the sanitizers see a use after
// free otherwise), and CreateLogOnce keeps the log there is, so no line is emptied away.
TEST_F(LogTest, ConcurrentCreateAndReplaceNeverFreeALogInUse) {
  log::SetDebugFlag(true);
  const std::u16string second = dir_ + platform::kPathDelimiter + u"second.log";
  constexpr int kWriters = 4, kLines = 300;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriters; ++t)
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      log::CreateLogOnce(file_, 0);
      for (int i = 0; i < kLines; ++i) log::DebugLog(u"line");
    });
  go = true;
  // Each replacement a file of its own: Windows refuses to empty a file another thread appends to.
  for (int i = 0; i < 50; ++i)
    log::SetLogObject(std::make_unique<log::TThreadedLog>(
        dir_ + platform::kPathDelimiter + text::U16("replaced-" + std::to_string(i) + ".log"), 0));
  for (auto& th : threads) th.join();
  log::SetLogObject(nullptr);

  // One creation while no log exists; afterwards the log there is stays and keeps its lines.
  log::CreateLogOnce(file_, 0);
  log::DebugLog(u"kept");
  const std::u16string nowhere = dir_ + platform::kPathDelimiter + u"no" + platform::kPathDelimiter + u"x.log";
  EXPECT_NO_THROW(log::CreateLogOnce(nowhere, 0));  // nothing to create: the log there is stays
  log::CreateLogOnce(second, 0);
  log::DebugLog(u"still");
  EXPECT_EQ(Content(), "kept\r\nstill\r\n");
  log::SetLogObject(nullptr);
  EXPECT_THROW(log::CreateLogOnce(nowhere, 0), log::EInOutError);
  EXPECT_FALSE(log::LogObjectExists());
}
