// The debug log: TThreadedLog and the module-global DebugLog.
#include "log/threaded_log.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::log {

namespace {
std::atomic<bool> g_debugFlag{false};
// The module's log. g_logLock guards the reference only, never a write to the file: a writer
// copies the reference under it and writes through its copy, so a log replaced or closed
// meanwhile is freed when the last such copy goes.
// The reference is never destroyed (it is built in static storage, with nothing to run at exit):
// the module writes its last line from its own teardown, which may run after the process's
// static destructors (a Linux exit).
std::mutex g_logLock;
alignas(std::shared_ptr<TThreadedLog>) unsigned char g_logStorage[sizeof(std::shared_ptr<TThreadedLog>)];
std::shared_ptr<TThreadedLog>& g_log = *new (g_logStorage) std::shared_ptr<TThreadedLog>();

std::shared_ptr<TThreadedLog> CurrentLog() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_log;
}

void Append2(std::u16string& s, int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  s += text::Utf8ToUtf16(buf);
}
}  // namespace

TThreadedLog::TThreadedLog(std::u16string AFileName, TLogOption ALogOption)
    : FFileName(std::move(AFileName)), FLogOption(ALogOption) {
  if (!platform::CreateEmptyFile(FFileName))
    throw EInOutError("Cannot create file \"" + text::Utf16ToUtf8(FFileName) + "\"");
}

std::u16string LogPrefix(TLogOption options) {
  std::u16string prefix;
  if (options & loDateTime) {
    auto t = platform::CurrentLocalTime();
    const std::u16string sep = platform::TimeSeparator();
    Append2(prefix, t.year, 4);
    prefix += u'-';
    Append2(prefix, t.month, 2);
    prefix += u'-';
    Append2(prefix, t.day, 2);
    prefix += u' ';
    Append2(prefix, t.hour, 2);
    prefix += sep;
    Append2(prefix, t.minute, 2);
    prefix += sep;
    Append2(prefix, t.second, 2);
    prefix += sep;
    Append2(prefix, t.millisecond, 3);
    prefix += u' ';
  }
  if (options & loThread) {
    prefix += u'[';
    prefix += text::Utf8ToUtf16(std::to_string(platform::CurrentThreadId()));
    prefix += u"] ";
  }
  return prefix;
}

std::string TThreadedLog::Line(const std::u16string& AMsg) const {
  std::string line = platform::Utf16ToAnsi(LogPrefix(FLogOption) + AMsg);
  line += "\r\n";
  return line;
}

void TThreadedLog::Append(const std::string& line) {
  if (!platform::AppendToExistingFile(FFileName, line))
    throw EInOutError("I/O error writing \"" + text::Utf16ToUtf8(FFileName) + "\"");
}

void TThreadedLog::Write(const std::u16string& AMsg) {
  // The prefix is taken before the lock: two near-simultaneous lines may land in the opposite
  // order of their time stamps, which is cheaper than holding the lock while formatting.
  std::string line = Line(AMsg);
  std::lock_guard<std::mutex> lock(cs);
  Append(line);
}

void TThreadedLog::WriteAsLastThread(const std::u16string& AMsg) {
  std::string line = Line(AMsg);
  std::unique_lock<std::mutex> lock(cs, std::try_to_lock);
  Append(line);
}

void SetDebugFlag(bool on) { g_debugFlag.store(on); }
bool DebugFlag() { return g_debugFlag.load(); }

void SetLogObject(std::unique_ptr<TThreadedLog> log) {
  std::shared_ptr<TThreadedLog> old;
  {
    std::lock_guard<std::mutex> lock(g_logLock);
    old = std::move(g_log);
    g_log = std::move(log);
  }
  // old goes here, or with the last writer still holding it.
}

void CreateLogOnce(const std::u16string& AFileName, TLogOption ALogOption) {
  // Creating under the lock is what makes it once: a second thread waits, then finds the log.
  // The file is made (truncated) only by the thread that installs it, so no line written through
  // the installed log is ever emptied away.
  std::lock_guard<std::mutex> lock(g_logLock);
  if (g_log) return;
  g_log = std::make_shared<TThreadedLog>(AFileName, ALogOption);
}

bool LogObjectExists() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_log != nullptr;
}

void CloseLog(const std::u16string& AMsg, bool otherThreadsStopped) {
  if (otherThreadsStopped) {
    // As in WriteAsLastThread: a stopped thread may hold the reference lock for ever, and no
    // other thread runs to race with. Nothing is freed: the process ends, and a stopped writer
    // may still point into the log.
    std::unique_lock<std::mutex> lock(g_logLock, std::try_to_lock);
    if (!g_log || !g_debugFlag.load()) return;
    try {
      g_log->WriteAsLastThread(AMsg);
    } catch (const std::exception&) {
    }
    return;
  }
  std::shared_ptr<TThreadedLog> log = CurrentLog();
  if (log != nullptr && g_debugFlag.load()) {
    try {
      log->Write(AMsg);
    } catch (const std::exception&) {
    }
  }
  SetLogObject(nullptr);
}

void DebugLog(const std::u16string& AMsg) {
  if (!g_debugFlag.load(std::memory_order_relaxed)) return;
  std::shared_ptr<TThreadedLog> log = CurrentLog();
  if (log == nullptr) return;
  try {
    log->Write(AMsg);
  } catch (const std::exception&) {
  }
}

}  // namespace corvina::log
