// Module options: the `options` node, read once per process by whichever of the content plugin
// and the lister comes first, and fixed for the life of the module afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/xml.h"

namespace corvina::config {

inline constexpr int32_t kReadAheadAutomatic = -1;
inline constexpr int32_t kMaxReadAheadThreads = 64;
inline constexpr int32_t kDefaultReadAheadLimit = 2000;

struct TOptions {
  std::u16string Formats;  // match form: ".AVI|.DIVX|...|"
  bool UseBase = false;
  int32_t DebugMode = 0;
  std::u16string MissedField;
  std::u16string BasePath;       // expanded
  bool MemoryBase = false;
  bool DataAutoUpdate = false;
  std::u16string SqlitePath;     // expanded
  std::u16string MediaInfoPath;  // expanded
  std::u16string MultiSeparator;  // read, not used: several streams are always joined with "|"
  // The library options as written, before expansion (a bare name may be found by the system
  // loader on Linux).
  std::u16string SqlitePathText;
  std::u16string MediaInfoPathText;
  // <MediaInfoOptions><Option name="ParseSpeed">0.3</Option>...</MediaInfoOptions>: the library
  // options to set, name and value, in the order written (a name may be empty: logged, skipped).
  std::vector<std::pair<std::u16string, std::u16string>> MediaInfoOptions;
  // Bounds of one script run (a column's value, a lister view): steps, milliseconds and the
  // longest text in characters. 0 (also for a value below 1) leaves the interpreter's default.
  int32_t ScriptStepLimit = 0;
  int32_t ScriptTimeLimit = 0;
  int32_t ScriptStringLimit = 0;
  // Reading a folder's other files ahead on worker threads: 0 off, 1 to kMaxReadAheadThreads
  // that many, kReadAheadAutomatic (empty, left out or unreadable) as the drive suits.
  int32_t ReadAheadThreads = kReadAheadAutomatic;
  // The most files of a folder read ahead from the one asked for; 0 reads nothing ahead.
  int32_t ReadAheadLimit = kDefaultReadAheadLimit;
};

extern const char16_t* const kDefaultFormats;
extern const char16_t* const kDefaultMediaInfoPath;
extern const char16_t* const kDefaultSqlitePath;

// Reads the node (possibly empty) on the first call of the process; later calls do nothing.
void ReadOptions(XmlNode node);
const TOptions& Options();
bool OptionsRead();
// Detail messages are written only when DebugMode is greater than 0.
inline bool DetailMode() { return Options().DebugMode > 0; }
// Writes a detail message: only when DebugMode is greater than 0 (and the log exists).
void DetailLog(const std::u16string& msg);

// The match form of a Formats text: "mkv,mp4" gives ".mkv|.mp4|", nothing trimmed or changed in case.
std::u16string FormatsMatchForm(const std::u16string& formats);
// True when the file's extension (with its dot, ASCII upper-cased) followed by "|" occurs in the
// match form.
bool FormatsTest(const std::u16string& fileName);
bool FormatsTest(const std::u16string& matchForm, const std::u16string& fileName);

// The file to load for a library option: the expanded path when a file is there; on Linux also a
// bare name (no folder) that the system loader finds. nullopt when neither.
std::optional<std::u16string> ResolveLibraryFile(const std::u16string& expandedPath,
                                                 const std::u16string& writtenText);

// Resets the read-once state (tests of a single process that need another configuration).
void ResetOptionsForTesting();

}  // namespace corvina::config
