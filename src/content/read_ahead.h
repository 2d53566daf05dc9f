// Reading ahead: while the host asks for a folder's files one after another from one thread,
// worker threads read the folder's other files, each on its own MediaInfo instance, into the
// same rows of source values that the cache holds. Formulas and scripts still run on the host's
// thread when it asks, so a value never depends on who read the file.
//
// The host's thread never waits behind the queue: a file no worker has started is read by the
// host at once, and only a file a worker is reading right now is waited for (instead of being
// read twice). Results go into the cache when it is on and always into a bounded table of the
// session, which the host's request looks at first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/cache.h"
#include "content/fields.h"
#include "platform/platform.h"

namespace corvina::media {
class TMediaLibrary;
}

namespace corvina::content {

// How many workers read a folder on a drive of this kind: the option as read (0 off, 1 to 64
// that many, config::kReadAheadAutomatic) and the processors the process may use. Automatic:
// the processors less one (the host's own thread reads too), at most 8, on a local fixed drive;
// one on a drive with a seek penalty and on a removable one, where parallel reads make the
// head or a slow stick jump between files; 4 (at most the processors less one) on a network
// drive, where every read waits for a round trip and parallel readers hide that wait.
int32_t ReadAheadThreadsFor(int32_t option, platform::DriveKind kind, unsigned processors);

// Reads the file MediaInfo has just opened on the calling thread's instance into values: one
// value per source, in source order. An error raised by the library ends the reading there
// (values then holds the sources before it) and is passed on.
void ReadSourceValues(media::TMediaLibrary& library, const TFieldHost& host, std::vector<std::u16string>& values);

// The session's rows of files read so far: name, size and time as the cache keys them, least
// recently used out, bounded in files and in bytes. Thread-safe.
class SessionRows {
 public:
  SessionRows(size_t maxFiles, size_t maxBytes) : FMaxFiles(maxFiles), FMaxBytes(maxBytes) {}
  // time: the file's modification time taken before it was read. A row larger than an eighth of
  // the byte bound is not kept (it would push out everything else).
  void Put(const std::u16string& name, int64_t size, std::optional<int64_t> time, std::vector<std::u16string> values);
  // The row when the file still has the size and time it had when it was read, judged as the
  // cache judges its rows: a time so close to the clock when the file was read that another
  // change could keep it (StoredFileTime's kTimeUnsure) is no proof, and such a row is read
  // again; a file whose time cannot be read is judged by its size.
  std::optional<std::vector<std::u16string>> Get(const std::u16string& name, int64_t size,
                                                 std::optional<int64_t> time);
  size_t Files() const;
  size_t Bytes() const;

 private:
  struct Row {
    std::u16string name;
    int64_t size = 0;
    int64_t time = kTimeUnsure;  // as StoredFileTime gives it
    std::vector<std::u16string> values;
    size_t bytes = 0;
  };
  void EvictLocked();

  mutable std::mutex FLock;
  const size_t FMaxFiles, FMaxBytes;
  size_t FBytes = 0;
  std::list<Row> FOrder;  // most recently used first
  std::unordered_map<std::u16string, std::list<Row>::iterator> FIndex;
};

// Bounds of the session table and of waiting.
inline constexpr size_t kSessionRowFiles = 8192;
inline constexpr size_t kSessionRowBytes = 32u << 20;
// Folders whose queues are kept: at least one per panel (each host asks each panel from a thread
// of its own), and one more for the folder the user just left.
inline constexpr size_t kKeptFolders = 3;
// How long unload and process exit wait for the reads in flight.
inline constexpr int kReadAheadStopMs = 2000;
// How long a host request waits for a worker's read of the same file before reading it itself.
inline constexpr int kHostWaitMs = 10000;

class ReadAhead {
 public:
  // threadsOption and limit as the options give them. library, host and cache (may be null)
  // must outlive the workers: see Stop.
  // exitHandler (may be null) is registered to run at process exit on the host's thread at its
  // first request, before any worker can start: a registration made by a worker could come while
  // exit() is already running the module's static destructors, too late to stop that worker
  // before them. It is registered again when a folder listing starts, so that it also runs before
  // the destructors of what the host's first reads made (see platform::RunAtProcessExit).
  ReadAhead(media::TMediaLibrary& library, const TFieldHost& host, ValueCache* cache, int32_t threadsOption,
            int32_t limit, void (*exitHandler)() = nullptr);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  SessionRows& Rows() { return FRows; }

  // The host asks for N (size S, time T), which neither the session rows nor the cache know.
  // Starts reading N's folder ahead when it is not being read. True with values filled when a
  // worker read N (waiting for a read in flight); false when the host is to read N itself (no
  // worker will).
  bool Request(const std::u16string& N, int64_t S, std::optional<int64_t> T, std::vector<std::u16string>& values);

  // Drops every queue; reads in flight finish, nothing new starts. Does not wait.
  void Cancel();
  // Cancel, then waits until every worker has ended, at most until the deadline (steady clock,
  // milliseconds from now). True when all ended: nothing of this object or of what it was given
  // is used any more. False: a worker is stuck in a read, this object must be left alive, and
  // the module has been pinned where that was possible.
  bool Stop(int timeoutMs);

  // For tests and benchmarks: folder listings made, files read by workers.
  uint64_t Listings() const { return FListings.load(); }
  uint64_t WorkerReads() const { return FWorkerReads.load(); }

 private:
  enum class State : uint8_t { Pending, InFlight, Done, Taken };
  struct Entry {
    std::u16string name;
    State state = State::Pending;
  };
  struct Folder {
    std::u16string path;       // ends with the separator
    std::u16string requested;  // the file asked for last
    bool listed = false, listing = false;
    int32_t parallel = 0;  // workers allowed at once
    int32_t reading = 0;   // workers reading now
    size_t cursor = 0;     // where the next read is looked for
    std::vector<Entry> entries;  // in the order they are read
    std::unordered_map<std::u16string, size_t> index;
    std::vector<std::u16string> takenEarly;  // asked by the host before the listing was done
  };
  struct Task {
    std::shared_ptr<Folder> folder;
    size_t entry = SIZE_MAX;  // SIZE_MAX: list the folder
  };
  struct Worker;

  static void WorkerMain(void* self);
  void Work(Worker& me);
  std::optional<Task> NextTaskLocked();
  void List(const std::shared_ptr<Folder>& folder);
  void ReadEntry(const std::shared_ptr<Folder>& folder, size_t entry);
  void EnsureWorkersLocked(int32_t wanted);
  // True when a read has run so long that the module must be pinned (outside the lock).
  bool SuperviseLocked();
  std::shared_ptr<Folder> FolderLocked(const std::u16string& path);

  media::TMediaLibrary& FLibrary;
  const TFieldHost& FHost;
  ValueCache* FCache;
  const int32_t FThreadsOption, FLimit;
  const unsigned FProcessors;
  void (*const FExitHandler)();
  std::atomic<bool> FExitRegistered{false};  // by a host's request
  void RegisterExitHandler();
  SessionRows FRows{kSessionRowFiles, kSessionRowBytes};

  std::mutex FLock;
  std::condition_variable FWake;   // workers: work or stop
  std::condition_variable FReady;  // hosts: an entry finished
  bool FStopping = false;
  bool FPinned = false;
  std::deque<std::shared_ptr<Folder>> FFolders;  // most recently asked first
  std::vector<std::unique_ptr<Worker>> FWorkers;
  int32_t FIdle = 0;
  std::atomic<uint64_t> FListings{0}, FWorkerReads{0};
};

}  // namespace corvina::content
