// The debug log: one plain-text line per message, from any host thread.
// Every line is opened, appended and closed at once, so the file is complete whenever a write
// returns; one critical section keeps lines from interleaving.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace corvina::log {

enum TLogOptionKind : uint8_t { loDateTime = 1, loThread = 2 };
using TLogOption = uint8_t;  // set of TLogOptionKind

// The platform's input/output error: the log file could not be created or appended to.
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TThreadedLog {
 public:
  // Creates the file empty (truncating an existing one); throws EInOutError when it cannot.
  TThreadedLog(std::u16string AFileName, TLogOption ALogOption);
  // Appends prefix + AMsg + CRLF in the system ANSI code page; throws EInOutError when the file
  // cannot be opened (deleted, locked, no access). The file is never re-created here.
  void Write(const std::u16string& AMsg);
  // As Write, for the one thread left at the end of a process whose other threads were stopped
  // wherever they were (Windows stops them before it detaches the module): the line lock is
  // taken when it is free, and otherwise left alone, since its holder will never run again.
  void WriteAsLastThread(const std::u16string& AMsg);

  const std::u16string& FileName() const { return FFileName; }

 private:
  std::string Line(const std::u16string& AMsg) const;
  void Append(const std::string& line);

  std::mutex cs;
  std::u16string FFileName;
  TLogOption FLogOption;
};

// The line prefix for the given options, as Write builds it (exposed for tests).
std::u16string LogPrefix(TLogOption options);

// Module-global debug flag (DebugMode != 0) and log object.
//
// Host threads may start the plugin at the same time, and write through the log while another
// thread replaces or closes it: every writer holds its own reference for the length of one line,
// so a log object is freed only after the last line written through it.
void SetDebugFlag(bool on);
bool DebugFlag();
// Installs (or, with nullptr, releases) the module's log object. The one it replaces is freed
// once no thread writes through it any more.
void SetLogObject(std::unique_ptr<TThreadedLog> log);
// Creates the module's log object when there is none; a log that exists already is kept as it
// is (its file is not emptied again). Whatever number of threads call this at once, one log is
// created. Throws EInOutError, and installs nothing, when the file cannot be created.
void CreateLogOnce(const std::u16string& AFileName, TLogOption ALogOption);
bool LogObjectExists();
// Writes the shutdown line AMsg (when the debug flag is set) and releases the log object.
// otherThreadsStopped: see WriteAsLastThread; the log object is then left as it is.
void CloseLog(const std::u16string& AMsg, bool otherThreadsStopped);

// Writes AMsg through the log object when the debug flag is set and the log exists. A failing
// write is dropped here: the log is a diagnostic, and a vanished or locked file must never change
// what the host is answered.
void DebugLog(const std::u16string& AMsg);

}  // namespace corvina::log
