// The debug log: TThreadedLog and the module-global DebugLog.
#include "log/threaded_log.h"

#include <atomic>
#include <cstdio>

#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::log {

namespace {
std::atomic<bool> g_debugFlag{false};
// Written only by initialization and shutdown (before and after the host's requests); the
// pointer itself is atomic so a racing reader never sees a torn value.
std::atomic<TThreadedLog*> g_log{nullptr};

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
  TThreadedLog* old = g_log.exchange(log.release());
  delete old;
}

bool LogObjectExists() { return g_log.load() != nullptr; }

void CloseLog(const std::u16string& AMsg, bool otherThreadsStopped) {
  TThreadedLog* log = g_log.load();
  if (log != nullptr && g_debugFlag.load()) {
    try {
      if (otherThreadsStopped) log->WriteAsLastThread(AMsg);
      else log->Write(AMsg);
    } catch (const std::exception&) {
    }
  }
  SetLogObject(nullptr);
}

void DebugLog(const std::u16string& AMsg) {
  if (!g_debugFlag.load(std::memory_order_relaxed)) return;
  TThreadedLog* log = g_log.load();
  if (log == nullptr) return;
  try {
    log->Write(AMsg);
  } catch (const std::exception&) {
  }
}

}  // namespace corvina::log
