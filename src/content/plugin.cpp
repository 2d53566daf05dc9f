// The content plugin: initialization sequence, shutdown and the content exports with the value
// pipeline.
//
// Threads: the host asks from its UI thread and from background threads at once. MediaInfo
// parses a file on the calling thread's own library instance with no lock of ours held, so files
// are parsed in parallel; only publishing a file's values to the shared sources and interpreter,
// the cache and the formula evaluation run under valueLock, one request at a time. Worker
// threads read a folder's other files ahead (read_ahead.h); they never touch the shared values,
// the interpreter or valueLock.
#include "content/plugin.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "config/options.h"
#include "config/paths.h"
#include "config/xml.h"
#include "content/cache.h"
#include "content/columns.h"
#include "hostapi/contplug.h"
#include "content/evaluate.h"
#include "content/fields.h"
#include "content/read_ahead.h"
#include "log/threaded_log.h"
#include "media/codepage.h"
#include "media/library_options.h"
#include "media/media_library.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "scripthost/extcalc.h"
#include "scripthost/services.h"

namespace corvina::content {

using namespace hostapi;  // the host's result codes and field types

using log::DebugLog;

namespace {

// What one host thread produced last: the file and its source values, so that its next request
// for the same file can be answered even after another thread replaced the shared values.
struct ThreadFile {
  std::u16string file;
  std::vector<std::u16string> values;
  bool fromCache = false;
};

// Everything one run of the initialization sequence builds. A later ContentSetDefaultParams builds
// a new state; an old one is never released, since a host thread may still be inside it.
struct ContentState {
  std::unique_ptr<media::TMediaLibrary> MediaLibrary;
  std::unique_ptr<scripthost::TExtPasCalc> Calc;
  std::unique_ptr<TFieldHost> FieldHost;
  std::unique_ptr<scripthost::TScriptServices> Services;  // lists, language, libraries of Calc
  std::unique_ptr<ValueCache> Database;
  int32_t FieldCount = 0;

  std::mutex valueLock;
  std::u16string valuesFile;  // the file the shared source values belong to

  std::mutex threadsLock;
  std::unordered_map<uint32_t, std::unique_ptr<ThreadFile>> threads;

  // Last, so that it goes first: its workers use everything above.
  std::unique_ptr<ReadAhead> Ahead;

  ThreadFile& ThisThread() {
    uint32_t id = platform::CurrentThreadId();
    std::lock_guard<std::mutex> lock(threadsLock);
    auto& slot = threads[id];
    if (!slot) slot = std::make_unique<ThreadFile>();
    return *slot;
  }
};

using StateList = std::vector<std::unique_ptr<ContentState>>;

std::atomic<ContentState*> g_state{nullptr};
std::mutex g_retiredLock;
// Every state ever published. Held through a plain pointer so that no static destructor ever
// releases it: at process end that destructor would run after the MediaInfo library's own
// statics are gone (and on Windows after other threads were stopped inside the library), and
// MediaInfo_Delete would crash or hang. Only a real unload releases the states.
StateList* g_states = nullptr;

void Publish(std::unique_ptr<ContentState> state) {
  std::lock_guard<std::mutex> lock(g_retiredLock);
  if (g_states == nullptr) g_states = new StateList;
  // The state replaced reads nothing more ahead: its workers end with their current file.
  if (ContentState* old = g_state.load(); old != nullptr && old->Ahead) old->Ahead->Cancel();
  g_state.store(state.get());
  g_states->push_back(std::move(state));
}

// Assigns a file's values to the shared sources and the interpreter's variables.
void PublishValues(ContentState& st, const std::vector<std::u16string>& values) {
  auto& sources = st.FieldHost->FSources;
  for (size_t i = 0; i < sources.size() && i < values.size(); ++i) {
    sources[i]->FValue = values[i];
    st.Calc->SetValue(sources[i]->Name16, script::TValue::String(values[i]));
  }
}

// Step 8 of a request: the text of the field's or unit's formula in V. Returns the field's type,
// or 0 when the evaluation failed (V is then not used).
int32_t Evaluate(ContentState& st, const std::u16string& file, int32_t FieldIndex, int32_t UnitIndex,
                 std::u16string& V) {
  try {
    const TField* f = st.FieldHost->GetField(FieldIndex);
    if (f->FFormulaType == ftUnits) {
      if (UnitIndex >= 0 && UnitIndex < f->UnitCount())
        V = EvaluateFormula(*f->GetFieldUnit(UnitIndex), *st.FieldHost, *st.Calc, file);
    } else {
      V = EvaluateFormula(*f, *st.FieldHost, *st.Calc, file);
    }
    return f->FFieldType;
  } catch (...) {
    return 0;
  }
}

bool IsNumberType(int32_t fieldType) {
  return fieldType == ft_numeric_32 || fieldType == ft_numeric_64 || fieldType == ft_datetime;
}

// The checks every value request starts with, before anything is read: the field index, the
// foreground call, and the host's arguments. A host buffer must hold a value of the field's type
// (4 or 8 bytes for a number, at least the terminator of a text); a request with no file name,
// no buffer or too small a one gets the file error and nothing is written. nullopt: go on.
std::optional<int32_t> CheckRequest(const ContentState* st, bool hasFileName, int32_t FieldIndex, const void* FieldValue,
                                    int32_t maxlen, int32_t flags, int32_t charSize) {
  if (st == nullptr || FieldIndex < 0 || FieldIndex >= st->FieldCount) return ft_nosuchfield;
  if (flags & CONTENT_DELAYIFSLOW) return ft_delayed;
  if (!hasFileName || FieldValue == nullptr) return ft_fileerror;
  const int32_t type = st->FieldHost->GetField(FieldIndex)->FFieldType;
  const int32_t needed = type == ft_numeric_32 ? 4 : IsNumberType(type) ? 8 : charSize;
  if (maxlen < needed) return ft_fileerror;
  return std::nullopt;
}

void CopyBounded(char* out, const std::string& bytes, int32_t maxlen) {
  if (out == nullptr || maxlen <= 0) return;
  size_t n = bytes.size() < static_cast<size_t>(maxlen) - 1 ? bytes.size() : static_cast<size_t>(maxlen) - 1;
  std::memcpy(out, bytes.data(), n);
  out[n] = 0;
}

// A text for an 8-bit host buffer of maxlen bytes: the longest whole-character start of V whose
// ANSI form fits with the terminator. Cutting the converted bytes instead could leave the lead
// byte of a UTF-8 or double-byte (Shift-JIS, GBK ...) character at the end, which the host
// shows as garbage.
std::string AnsiCut(std::u16string_view V, int32_t maxlen) {
  const size_t room = maxlen > 0 ? static_cast<size_t>(maxlen) - 1 : 0;
  std::string whole = platform::Utf16ToAnsi(V);
  if (whole.size() <= room) return whole;
  // Where a character may end: never between the two halves of a surrogate pair. Every character
  // takes at least one byte, so no cut beyond `room` characters can fit.
  std::vector<size_t> ends{0};
  for (size_t i = 0; i < V.size() && ends.size() <= room; ++i) {
    const bool pair = V[i] >= 0xD800 && V[i] <= 0xDBFF && i + 1 < V.size() && V[i + 1] >= 0xDC00 && V[i + 1] <= 0xDFFF;
    if (pair) ++i;
    ends.push_back(i + 1);
  }
  size_t lo = 0, hi = ends.size() - 1;  // ends[lo] fits; the answer is in [lo, hi]
  std::string best;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo + 1) / 2;
    std::string part = platform::Utf16ToAnsi(V.substr(0, ends[mid]));
    if (part.size() <= room) {
      lo = mid;
      best = std::move(part);
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

// At process exit with the module loaded (Linux' exit handlers): the workers may be inside
// MediaInfo, whose statics the exit handlers registered before this one are about to destroy.
// Every queue is dropped and the reads in flight are waited for, within one bound for all.
void StopReadAheadAtExit() {
  std::lock_guard<std::mutex> lock(g_retiredLock);
  if (g_states == nullptr) return;
  for (auto& st : *g_states)
    if (st->Ahead) st->Ahead->Cancel();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadAheadStopMs);
  for (auto& st : *g_states) {
    if (!st->Ahead) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    st->Ahead->Stop(static_cast<int>(std::max<int64_t>(left.count(), 0)));
  }
}

// Steps 6 to 13 of the sequence on a state whose log and options are in place. An error raised
// by a step ends the sequence there; what was built before it stays usable.
void BuildState(ContentState& st, config::XmlNode root, const std::u16string& mediaInfoPath) {
  const auto& paths = config::Paths();
  st.MediaLibrary = std::make_unique<media::TMediaLibrary>(mediaInfoPath);
  if (!st.MediaLibrary->Loaded()) {
    config::DetailLog(u"Error while loading MediaInfo.dll");
    st.MediaLibrary.reset();
    return;
  }
  media::ApplyConfiguredOptions(*st.MediaLibrary);
  st.Calc = std::make_unique<scripthost::TExtPasCalc>();
  st.Services = std::make_unique<scripthost::TScriptServices>();
  st.Services->Attach(*st.Calc);
  st.FieldHost = std::make_unique<TFieldHost>();
  st.Services->ReadConfiguration(root, paths.PluginPath);

  ReadSources(config::ChildElement(root, "sources"), *st.FieldHost);
  st.Database = SetupDatabase(*st.FieldHost);
  ReadColumns(config::ChildElement(root, "columns"), *st.FieldHost, *st.Calc,
              [&](const std::string& name) { return st.Services->Replaces.ListExists(text::Utf8ToUtf16(name)); });
  const auto& opts = config::Options();
  if (opts.ReadAheadThreads != 0 && opts.ReadAheadLimit > 0)
    st.Ahead = std::make_unique<ReadAhead>(*st.MediaLibrary, *st.FieldHost, st.Database.get(), opts.ReadAheadThreads,
                                           opts.ReadAheadLimit, StopReadAheadAtExit);
}

}  // namespace

void InitModulePaths() { InitModulePathsFor(platform::ModuleFileName()); }

void InitModulePathsFor(const std::u16string& AModuleFileName) {
  config::SetPaths(config::ComputeModulePaths(AModuleFileName));
  const auto& p = config::Paths();
  if (!platform::FileExists(p.ConfigFileName) && platform::FileExists(p.SampleConfigFileName))
    platform::CopyFileNoOverwrite(p.SampleConfigFileName, p.ConfigFileName);
}

namespace {
// The configuration could not be read, so the message's language is the host's, from the plugin
// folder's language file. Without a translation it is the text the plugin has always shown.
std::u16string ConfigErrorMessage(const std::u16string& APluginPath) {
  scripthost::TLangHost lang;
  lang.DetectLanguage();
  lang.AddLanguageFile(APluginPath + scripthost::kLangFileName);
  lang.LoadLanguage();
  return lang.GetDef(u"Error in configuration file", kConfigErrorText);
}
}  // namespace

void InitializePlugin() {
  const auto& paths = config::Paths();
  // Each run starts over: a run that stops early leaves the host with no fields, as a first
  // run would (the objects of an earlier run stay alive for threads still inside them).
  g_state.store(nullptr);
  config::XmlDocument doc;
  if (!doc.LoadFile(paths.ConfigFileName)) {
    platform::ShowErrorMessage(ConfigErrorMessage(paths.PluginPath), kCaption);
    return;
  }
  config::XmlNode root = doc.Root();
  config::ReadOptions(config::ChildElement(root, "options"));
  // The log is created once per module: a later ContentSetDefaultParams, or one on another host
  // thread at the same time, must not empty the file or bring back one the user deleted.
  if (log::DebugFlag()) {
    try {
      log::CreateLogOnce(paths.PluginPath + kLogFileName, log::loDateTime | log::loThread);
    } catch (const std::exception&) {
      // No log file can be made (read-only plugin folder): the plugin works without one.
    }
  }
  DebugLog(u"Initializing...");
  const auto& opts = config::Options();
  auto mediaInfo = config::ResolveLibraryFile(opts.MediaInfoPath, opts.MediaInfoPathText);
  if (!mediaInfo) {
    config::DetailLog(u"Can't find MediaInfo.dll");
    return;
  }
  auto state = std::make_unique<ContentState>();
  try {
    BuildState(*state, root, *mediaInfo);
  } catch (const std::exception& e) {
    DebugLog(u"Initialization stopped: " + text::Utf8ToUtf16(e.what()));
  } catch (...) {
    DebugLog(u"Initialization stopped by an unknown error.");
  }
  if (!state->MediaLibrary) return;
  if (state->FieldHost) state->FieldCount = state->FieldHost->FieldCount();
  Publish(std::move(state));
  DebugLog(u"Initialized.");
}

void FinalizePlugin(ModuleEnd how) {
  if (how == ModuleEnd::Unload) {
    // The process goes on and the libraries stay loaded (the binding never unloads MediaInfo):
    // close the cache, then release every state with its MediaInfo instances, so that a host
    // loading and unloading the module leaks nothing.
    std::unique_ptr<StateList> states;
    {
      std::lock_guard<std::mutex> lock(g_retiredLock);
      g_state.store(nullptr);
      states.reset(g_states);
      g_states = nullptr;
    }
    if (states) {
      // The workers first, all within one bound: each finishes at most its current file. A
      // worker stuck longer (a share that went away) keeps its whole state alive, unreleased,
      // and the module mapped (pinned once its read outlasted the bound), so that it touches
      // nothing freed when it comes back; its result is dropped.
      for (auto& st : *states)
        if (st->Ahead) st->Ahead->Cancel();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadAheadStopMs);
      for (auto& st : *states) {
        if (!st->Ahead) continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!st->Ahead->Stop(static_cast<int>(std::max<int64_t>(left.count(), 0)))) {
          DebugLog(u"A read ahead did not end in time: its state is left to it.");
          (void)st.release();
        }
      }
      for (auto& st : *states) {
        if (!st) continue;
        std::lock_guard<std::mutex> valueLock(st->valueLock);
        st->Database.reset();
      }
      states.reset();
    }
  }
  // At process end nothing is released and neither MediaInfo nor SQLite is called: the cache's
  // committed rows are on disk already, and the system reclaims the rest.
  log::CloseLog(u"Successfuly shutdown.", how == ModuleEnd::ProcessTerminated);
}

int32_t GetSupportedField(int32_t FieldIndex, char* FieldName, char* Units, int32_t maxlen) {
  ContentState* st = g_state.load();
  if (st == nullptr || !st->FieldHost || FieldIndex < 0 || FieldIndex >= st->FieldHost->FieldCount())
    return ft_nomorefields;
  // A field cannot be described without a name buffer; a host that passes no units buffer
  // still gets the name.
  if (FieldName == nullptr || maxlen <= 0) return ft_nomorefields;
  const TField* f = st->FieldHost->GetField(FieldIndex);
  // The name goes as its UTF-8 bytes, cut before a character that does not fit whole.
  const std::string& name = f->FUFName;
  size_t cut = std::min(name.size(), static_cast<size_t>(maxlen) - 1);
  if (cut < name.size())
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  CopyBounded(FieldName, name.substr(0, cut), maxlen);
  std::u16string units;
  for (int32_t i = 0; i < f->UnitCount(); ++i) {
    if (i) units += u'|';
    units += text::Utf8ToUtf16(f->GetFieldUnit(i)->FUFName);
  }
  CopyBounded(Units, AnsiCut(units, maxlen), maxlen);
  return f->FFieldType;
}

int32_t FieldTypeOf(int32_t FieldIndex) {
  ContentState* st = g_state.load();
  if (st == nullptr || !st->FieldHost || FieldIndex < 0 || FieldIndex >= st->FieldHost->FieldCount())
    return ft_nomorefields;
  return st->FieldHost->GetField(FieldIndex)->FFieldType;
}

namespace {

// Steps 3 to 8 of a request for the file N, on a state and arguments CheckRequest accepted: the
// value text in V. Returns the field's type, or the result code when there is no value.
// Nothing here depends on the host's buffer, so nothing is sized by the host's maxlen.
int32_t ComputeValue(ContentState* st, const std::u16string& N, int32_t FieldIndex, int32_t UnitIndex,
                     std::u16string& V) {
  ThreadFile& mine = st->ThisThread();
  const auto& opts = config::Options();

  {
    std::lock_guard<std::mutex> lock(st->valueLock);
    if (!mine.file.empty() && text::EqualsIgnoreAsciiCase(mine.file, N)) {
      // Another thread may have replaced the shared values since: bring this thread's back.
      if (!text::EqualsIgnoreAsciiCase(st->valuesFile, N)) {
        if (mine.fromCache) st->Calc->ClearVars();
        PublishValues(*st, mine.values);
        st->valuesFile = mine.file;
      }
      return Evaluate(*st, N, FieldIndex, UnitIndex, V);
    }
  }

  if (config::ExtensionOf(N).empty() || !config::FormatsTest(N)) return ft_fileerror;
  // Only a regular file is read: opening a FIFO, a socket or a device named like a media file
  // could wait forever (and MediaInfo would open it too).
  if (!platform::IsRegularFile(N)) return ft_fileerror;
  const int64_t S = platform::FileSize64(N);
  // The time is taken before the file is read: a change while it is read leaves a time that the
  // next request finds different.
  const std::optional<int64_t> T = platform::FileModifiedTime(N);
  const auto& sources = st->FieldHost->FSources;
  bool refresh = false;

  // Values read from MediaInfo, by this thread or by a worker: published as a read of this
  // thread (the interpreter's variables are not cleared on this path) and stored when stored is
  // set (a worker has stored its own).
  auto answerRead = [&](std::vector<std::u16string> values, bool store) {
    std::lock_guard<std::mutex> lock(st->valueLock);
    PublishValues(*st, values);
    if (values.size() < sources.size())
      for (size_t i = values.size(); i < sources.size(); ++i) values.push_back(sources[i]->FValue);
    if (store && st->Database && st->Database->On()) {
      // A row that cannot be written is the cache's concern; the value is answered all the same.
      const int64_t stored = StoredFileTime(T, platform::CurrentFileTime());
      if (refresh) st->Database->Refresh(S, N, values, stored);
      else st->Database->StoreNew(S, N, values, stored);
    }
    st->MediaLibrary->SetThreadFileName(N);
    st->valuesFile = N;
    mine.file = N;
    mine.values = std::move(values);
    mine.fromCache = false;
    return Evaluate(*st, N, FieldIndex, UnitIndex, V);
  };

  // Read ahead by a worker this session: as if read here.
  if (st->Ahead)
    if (auto row = st->Ahead->Rows().Get(N, S, T)) return answerRead(std::move(*row), false);

  // Whether the cache is on is the cache's own state: it may go off, or move to memory, while
  // requests run. A lookup that cannot be done leaves the request to MediaInfo, as with the cache
  // off: the cache only saves time and must never cost a value.
  if (st->Database && st->Database->On()) {
    std::lock_guard<std::mutex> lock(st->valueLock);
    CacheRow row;
    // A row whose file was changed in place (same size, another time) is read again, as a file
    // of another size would be; a row without time (an older build's) is trusted this once and
    // gets its time now.
    if (st->Database->Lookup(S, N, row) == CacheLookup::Found && !RowOutdated(row, T)) {
      refresh = opts.DataAutoUpdate && (!row.modified || *row.modified == 1);
      st->MediaLibrary->SetThreadFileName(N);
      if (!refresh) {
        if (!row.fileTime) st->Database->RecordTime(S, N, StoredFileTime(T, platform::CurrentFileTime()));
        st->Calc->ClearVars();
        PublishValues(*st, row.values);
        st->valuesFile = N;
        mine.file = N;
        mine.values = std::move(row.values);
        mine.fromCache = true;
        return Evaluate(*st, N, FieldIndex, UnitIndex, V);
      }
    }
  }

  std::vector<std::u16string> values;
  // A file a worker is reading is waited for; one no worker has started is read here at once,
  // and the folder's other files are read ahead meanwhile.
  if (st->Ahead && st->Ahead->Request(N, S, T, values)) return answerRead(std::move(values), false);

  // Parsing happens on this thread's own MediaInfo instance, outside the shared lock.
  if (!st->MediaLibrary->LoadFile(N)) return ft_fileerror;
  try {
    ReadSourceValues(*st->MediaLibrary, *st->FieldHost, values);
  } catch (...) {
    // The sources after the failing one keep their previous values.
  }
  return answerRead(std::move(values), true);
}

}  // namespace

int32_t GetValueW(const char16_t* FileName, int32_t FieldIndex, int32_t UnitIndex, void* FieldValue,
                  int32_t maxlen, int32_t flags) {
  ContentState* st = g_state.load();
  if (auto r = CheckRequest(st, FileName != nullptr, FieldIndex, FieldValue, maxlen, flags, sizeof(char16_t)))
    return *r;
  std::u16string V;
  const int32_t R = ComputeValue(st, FileName, FieldIndex, UnitIndex, V);
  return R > 0 ? ConvertValue(V, R, FieldValue, maxlen) : R;
}

int32_t GetValueA(const char* FileName, int32_t FieldIndex, int32_t UnitIndex, void* FieldValue,
                  int32_t maxlen, int32_t flags) {
  ContentState* st = g_state.load();
  if (auto r = CheckRequest(st, FileName != nullptr, FieldIndex, FieldValue, maxlen, flags, sizeof(char)))
    return *r;
  std::u16string V;
  const int32_t R = ComputeValue(st, platform::AnsiToUtf16(FileName), FieldIndex, UnitIndex, V);
  if (R <= 0 || IsNumberType(R)) return R > 0 ? ConvertValue(V, R, FieldValue, maxlen) : R;
  // A text: the whole value in the ANSI code page, cut to the host's buffer.
  CopyBounded(static_cast<char*>(FieldValue), AnsiCut(V, maxlen), maxlen);
  return ft_string;
}

}  // namespace corvina::content
