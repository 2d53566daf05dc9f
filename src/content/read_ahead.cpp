// Reading ahead on worker threads: the folder queues, the workers, the session's rows.
//
// Locks: FLock guards the folders, their entries' states and the workers' records; it is never
// held while a file is listed, opened or read, nor while the cache or the session rows are
// used (they have locks of their own), nor while the module is pinned (which takes the system
// loader's lock, held by an unload that waits for FLock).
#include "content/read_ahead.h"

#include <algorithm>
#include <chrono>

#include "config/options.h"
#include "media/codepage.h"
#include "media/media_library.h"
#include "platform/filenames.h"
#include "platform/text.h"

namespace corvina::content {

using Clock = std::chrono::steady_clock;

namespace {

// Registrations of the exit handler: one per listing, so that it runs before the statics a
// library made while reading, up to this many (each costs a little memory until the process ends).
constexpr int kMaxExitRegistrations = 16;
std::atomic<int> g_exitRegistrations{0};

size_t RowBytes(const std::u16string& name, const std::vector<std::u16string>& values) {
  size_t n = 96 + name.size() * sizeof(char16_t);
  for (const auto& v : values) n += sizeof(std::u16string) + v.size() * sizeof(char16_t);
  return n;
}

// The order a file manager lists a folder in by default: by name, letters without regard to case.
bool NameOrder(const std::u16string& a, const std::u16string& b) {
  const std::u16string ua = text::AsciiUpper(a), ub = text::AsciiUpper(b);
  return ua != ub ? ua < ub : a < b;
}

}  // namespace

int32_t ReadAheadThreadsFor(int32_t option, platform::DriveKind kind, unsigned processors) {
  if (option == 0) return 0;
  if (option > 0) return std::min(option, config::kMaxReadAheadThreads);
  const int32_t spare = processors > 1 ? static_cast<int32_t>(std::min(processors - 1, 64u)) : 0;
  switch (kind) {
    case platform::DriveKind::Network:
      return std::min(spare, 4);
    case platform::DriveKind::SeekPenalty:
    case platform::DriveKind::Removable:
      return std::min(spare, 1);
    case platform::DriveKind::Fixed:
    default:
      return std::min(spare, 8);
  }
}

void ReadSourceValues(media::TMediaLibrary& library, const TFieldHost& host, std::vector<std::u16string>& values) {
  values.reserve(host.FSources.size());
  for (const auto& s : host.FSources) {
    std::u16string v = library.GetValue(text::Utf8ToUtf16(s->FMLFieldName), static_cast<media::TMIStreamKind>(s->FContext),
                                        s->FStreamID, media::Info_Text);
    if (s->FPostProcess & ptFixCodepage) v = media::RepairCodepage(v);
    values.push_back(std::move(v));
  }
}

// ---- session rows -------------------------------------------------------------------------------

void SessionRows::Put(const std::u16string& name, int64_t size, std::optional<int64_t> time,
                      std::vector<std::u16string> values) {
  const size_t bytes = RowBytes(name, values);
  std::lock_guard<std::mutex> lock(FLock);
  if (auto it = FIndex.find(name); it != FIndex.end()) {
    FBytes -= it->second->bytes;
    FOrder.erase(it->second);
    FIndex.erase(it);
  }
  if (bytes > FMaxBytes / 8 || FMaxFiles == 0) return;
  FOrder.push_front(Row{name, size, StoredFileTime(time, platform::CurrentFileTime()), std::move(values), bytes});
  FIndex[name] = FOrder.begin();
  FBytes += bytes;
  EvictLocked();
}

std::optional<std::vector<std::u16string>> SessionRows::Get(const std::u16string& name, int64_t size,
                                                            std::optional<int64_t> time) {
  std::lock_guard<std::mutex> lock(FLock);
  auto it = FIndex.find(name);
  if (it == FIndex.end()) return std::nullopt;
  const Row& r = *it->second;
  if (r.size != size || (time && (r.time == kTimeUnsure || r.time != *time))) return std::nullopt;
  FOrder.splice(FOrder.begin(), FOrder, it->second);
  return r.values;
}

size_t SessionRows::Files() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FOrder.size();
}

size_t SessionRows::Bytes() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FBytes;
}

void SessionRows::EvictLocked() {
  while (!FOrder.empty() && (FOrder.size() > FMaxFiles || FBytes > FMaxBytes)) {
    FBytes -= FOrder.back().bytes;
    FIndex.erase(FOrder.back().name);
    FOrder.pop_back();
  }
}

// ---- the workers --------------------------------------------------------------------------------

struct ReadAhead::Worker {
  ReadAhead* owner = nullptr;
  platform::WorkerThread thread;
  bool reading = false;  // under FLock
  Clock::time_point since;
};

ReadAhead::ReadAhead(media::TMediaLibrary& library, const TFieldHost& host, ValueCache* cache, int32_t threadsOption,
                     int32_t limit, void (*exitHandler)())
    : FLibrary(library),
      FHost(host),
      FCache(cache),
      FThreadsOption(threadsOption),
      FLimit(limit),
      FProcessors(platform::ProcessorCount()),
      FExitHandler(exitHandler) {
  // The threads library's clock is looked up here, on the host's thread, by a first timed wait
  // (see Work): never by a worker while an unload holds the loader lock.
  std::unique_lock<std::mutex> lock(FLock);
  FReady.wait_for(lock, std::chrono::milliseconds(1));
}

ReadAhead::~ReadAhead() { Stop(kReadAheadStopMs); }

void ReadAhead::Cancel() {
  std::lock_guard<std::mutex> lock(FLock);
  FStopping = true;
  FFolders.clear();
  FWake.notify_all();
  FReady.notify_all();
}

bool ReadAhead::Stop(int timeoutMs) {
  Cancel();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool all = true;
  // No new worker starts once FStopping is set, so the list no longer changes.
  for (auto& w : FWorkers) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (!w->thread.Join(static_cast<int>(std::max<int64_t>(left, 0)))) all = false;
  }
  return all;
}

void ReadAhead::WorkerMain(void* self) {
  auto* w = static_cast<Worker*>(self);
  w->owner->Work(*w);
}

void ReadAhead::EnsureWorkersLocked(int32_t wanted) {
  wanted = std::min(wanted, config::kMaxReadAheadThreads);
  while (!FStopping && static_cast<int32_t>(FWorkers.size()) < wanted) {
    auto w = std::make_unique<Worker>();
    w->owner = this;
    Worker* raw = w.get();
    FWorkers.push_back(std::move(w));
    if (!raw->thread.Start(WorkerMain, raw)) {
      FWorkers.pop_back();  // never ran: nothing refers to it
      return;
    }
  }
}

bool ReadAhead::SuperviseLocked() {
  if (FPinned) return false;
  const auto now = Clock::now();
  for (const auto& w : FWorkers)
    if (w->reading && now - w->since > std::chrono::milliseconds(kReadAheadStopMs)) {
      FPinned = true;
      return true;
    }
  return false;
}

std::optional<ReadAhead::Task> ReadAhead::NextTaskLocked() {
  for (const auto& f : FFolders) {
    if (!f->listed) {
      if (f->listing) continue;
      f->listing = true;
      return Task{f, SIZE_MAX};
    }
    if (f->reading >= f->parallel) continue;
    const size_t n = f->entries.size();
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (f->cursor + k) % n;
      if (f->entries[i].state != State::Pending) continue;
      f->entries[i].state = State::InFlight;
      ++f->reading;
      return Task{f, i};
    }
  }
  return std::nullopt;
}

void ReadAhead::Work(Worker& me) {
  std::unique_lock<std::mutex> lock(FLock);
  while (!FStopping) {
    std::optional<Task> task = NextTaskLocked();
    if (!task) {
      // No timed wait here: the threads library of the Windows builds looks up its clock (which
      // takes the loader lock) the first time a thread waits with a time, and an unload holding
      // that lock would then wait for this worker while it holds FLock. Reads that hang are
      // noticed by the host's requests and by each worker between its files.
      FWake.wait(lock);
      continue;
    }
    me.reading = true;
    me.since = Clock::now();
    lock.unlock();
    try {
      if (task->entry == SIZE_MAX) List(task->folder);
      else ReadEntry(task->folder, task->entry);
    } catch (...) {
      // A file that cannot be read ahead is read by the host's request, which reports it.
    }
    lock.lock();
    me.reading = false;
    if (task->entry != SIZE_MAX) {
      task->folder->entries[task->entry].state = State::Done;
      --task->folder->reading;
      FReady.notify_all();
    }
    if (SuperviseLocked()) {
      lock.unlock();
      platform::PinModule();
      lock.lock();
    }
  }
}

void ReadAhead::RegisterExitHandler() {
  if (FExitHandler != nullptr && g_exitRegistrations.fetch_add(1) < kMaxExitRegistrations)
    platform::RunAtProcessExit(FExitHandler);
}

void ReadAhead::List(const std::shared_ptr<Folder>& folder) {
  RegisterExitHandler();
  FListings.fetch_add(1);
  std::u16string requested;
  {
    std::lock_guard<std::mutex> lock(FLock);
    requested = platform::NameOf(folder->requested);
  }
  std::vector<std::u16string> names = platform::ListFiles(folder->path);
  std::erase_if(names, [&](const std::u16string& n) { return !config::FormatsTest(n); });
  {
    // Each name's key once, not once per comparison: a folder may hold 100,000 files.
    std::vector<std::pair<std::u16string, std::u16string>> keyed;
    keyed.reserve(names.size());
    for (auto& n : names) keyed.emplace_back(text::AsciiUpper(n), std::move(n));
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < keyed.size(); ++i) names[i] = std::move(keyed[i].second);
  }
  // The host asks in name order from the file it asked first; the files before it come last.
  const size_t from = static_cast<size_t>(std::lower_bound(names.begin(), names.end(), requested, NameOrder) - names.begin());
  std::rotate(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(from), names.end());

  const platform::DriveKind kind = platform::DriveKindOf(folder->path);
  const int32_t parallel = ReadAheadThreadsFor(FThreadsOption, kind, FProcessors);
  // A read on a share can hang for as long as the server is gone; the module stays mapped for it.
  if (parallel > 0 && kind == platform::DriveKind::Network) platform::PinModule();

  std::vector<Entry> entries;
  std::unordered_map<std::u16string, size_t> index;
  if (parallel > 0) {
    entries.reserve(std::min(names.size(), static_cast<size_t>(FLimit) + 1));
    int32_t ahead = 0;
    for (auto& n : names) {
      const bool asked = n == requested;
      if (!asked && ahead++ >= FLimit) break;
      index.emplace(n, entries.size());
      entries.push_back(Entry{std::move(n), asked ? State::Taken : State::Pending});
    }
  }

  std::lock_guard<std::mutex> lock(FLock);
  folder->parallel = parallel;
  folder->entries = std::move(entries);
  folder->index = std::move(index);
  for (const auto& n : folder->takenEarly)
    if (auto it = folder->index.find(n); it != folder->index.end()) folder->entries[it->second].state = State::Taken;
  folder->takenEarly.clear();
  if (auto it = folder->index.find(platform::NameOf(folder->requested)); it != folder->index.end())
    folder->cursor = it->second;
  folder->listed = true;
  folder->listing = false;
  EnsureWorkersLocked(parallel);
  FWake.notify_all();
}

void ReadAhead::ReadEntry(const std::shared_ptr<Folder>& folder, size_t entry) {
  // Entries are fixed once listed; only their states change, under the lock.
  const std::u16string file = folder->path + folder->entries[entry].name;
  // Only a regular file is opened: a FIFO, a socket or a device could block for ever.
  if (!platform::IsRegularFile(file)) return;
  const int64_t S = platform::FileSize64(file);
  if (S < 0) return;
  const std::optional<int64_t> T = platform::FileModifiedTime(file);
  bool refresh = false;
  if (FCache != nullptr && FCache->On()) {
    CacheRow row;
    if (FCache->Lookup(S, file, row) == CacheLookup::Found && !RowOutdated(row, T)) {
      refresh = config::Options().DataAutoUpdate && (!row.modified || *row.modified == 1);
      if (!refresh) return;  // cached and fresh: the host's request takes it from the cache
    }
  }
  if (FRows.Get(file, S, T)) return;
  if (!FLibrary.LoadFile(file)) return;
  std::vector<std::u16string> values;
  ReadSourceValues(FLibrary, FHost, values);
  FWorkerReads.fetch_add(1);
  if (FCache != nullptr && FCache->On()) {
    const int64_t stored = StoredFileTime(T, platform::CurrentFileTime());
    if (refresh) FCache->Refresh(S, file, values, stored);
    else FCache->StoreNew(S, file, values, stored);
  }
  FRows.Put(file, S, T, std::move(values));
}

std::shared_ptr<ReadAhead::Folder> ReadAhead::FolderLocked(const std::u16string& path) {
  auto it = std::find_if(FFolders.begin(), FFolders.end(), [&](const auto& f) { return f->path == path; });
  std::shared_ptr<Folder> f;
  if (it != FFolders.end()) {
    f = *it;
    FFolders.erase(it);
  } else {
    f = std::make_shared<Folder>();
    f->path = path;
  }
  FFolders.push_front(f);
  // The oldest folder's queue goes; its reads in flight finish (each holds its folder).
  while (FFolders.size() > kKeptFolders) FFolders.pop_back();
  return f;
}

bool ReadAhead::Request(const std::u16string& N, int64_t S, std::optional<int64_t> T,
                        std::vector<std::u16string>& values) {
  if (!FExitRegistered.exchange(true)) RegisterExitHandler();
  const std::u16string path = platform::FolderOf(N);
  const std::u16string name = platform::NameOf(N);
  std::unique_lock<std::mutex> lock(FLock);
  if (FStopping) return false;
  if (SuperviseLocked()) {
    lock.unlock();
    platform::PinModule();
    lock.lock();
    if (FStopping) return false;
  }
  std::shared_ptr<Folder> folder = FolderLocked(path);
  folder->requested = N;
  if (!folder->listed) {
    folder->takenEarly.push_back(name);
    EnsureWorkersLocked(1);
    FWake.notify_one();
    return false;
  }
  if (folder->parallel == 0) return false;  // a drive not read ahead
  auto it = folder->index.find(name);
  if (it == folder->index.end()) {
    // Beyond what was listed (the user jumped far into a big folder) or new since the listing:
    // the folder is listed again from here.
    // What was read or taken already is not read again.
    auto fresh = std::make_shared<Folder>();
    fresh->path = path;
    fresh->requested = N;
    for (const auto& e : folder->entries)
      if (e.state != State::Pending) fresh->takenEarly.push_back(e.name);
    fresh->takenEarly.push_back(name);
    FFolders.front() = fresh;
    FWake.notify_one();
    return false;
  }
  const size_t i = it->second;
  folder->cursor = i;
  Entry& e = folder->entries[i];
  if (e.state == State::Pending) {
    e.state = State::Taken;
    FWake.notify_all();
    return false;
  }
  if (e.state == State::Taken) return false;
  if (e.state == State::InFlight) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHostWaitMs);
    // The folder is held, so its entry stays valid even when its queue is dropped meanwhile.
    while (e.state == State::InFlight && !FStopping)
      if (FReady.wait_until(lock, deadline) == std::cv_status::timeout) break;
    if (e.state == State::InFlight) return false;
  }
  lock.unlock();
  auto row = FRows.Get(N, S, T);
  if (!row) return false;
  values = std::move(*row);
  return true;
}

}  // namespace corvina::content
