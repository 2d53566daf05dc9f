// A plugin folder in a temporary directory with a copy of the built module, loaded through its
// exports the way a file manager loads it. Each fixture loads its own copy, so module-global
// state (options read once per process, the log) starts fresh.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "modulehost/module_host.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::testing {

class PluginFolder {
 public:
  PluginFolder();
  ~PluginFolder();
  PluginFolder(const PluginFolder&) = delete;
  PluginFolder& operator=(const PluginFolder&) = delete;

  const std::u16string& Dir() const { return dir_; }  // ends with the path delimiter
  std::u16string Path(const std::u16string& name) const { return dir_ + name; }
  std::string Read(const std::u16string& name) const;
  void Write(const std::u16string& name, const std::string& content) const;
  bool Exists(const std::u16string& name) const { return platform::FileExists(Path(name)); }

  // Copies the module in as Corvina.<ext> and loads it; false on failure.
  bool Load();
  void Unload();
  // ContentSetDefaultParams; returns the message the plugin showed (empty when none).
  std::string SetDefaultParams();
  // The bare ContentSetDefaultParams call, as a host thread makes it: nothing is captured, so any
  // number of threads may call it at once.
  void CallSetDefaultParams() { host_.SetDefaultParams(); }

  struct Field {
    int32_t type;
    std::string name, units;
  };
  std::vector<Field> Fields();
  int32_t GetSupportedField(int32_t index, char* name, char* units, int32_t maxlen);
  int32_t GetValueW(const std::u16string& file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                    int32_t flags);
  int32_t GetValueA(const std::string& file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                    int32_t flags);
  // The same with the file name passed as it is, null included.
  int32_t GetValueW(const char16_t* file, int32_t field, int32_t unit, void* value, int32_t maxlen, int32_t flags);
  int32_t GetValueA(const char* file, int32_t field, int32_t unit, void* value, int32_t maxlen, int32_t flags);
  // Asks as the host does (foreground with the delay flag, then background) and returns the
  // UTF-8 text of a string result, or the number as text; result code in *result.
  std::string Value(const std::u16string& file, int32_t field, int32_t unit = 0, int32_t* result = nullptr,
                    int32_t maxlen = 2048);

  // ListGetDetectString with a buffer of maxlen bytes (see TModuleHost::DetectString).
  std::string DetectString(int32_t maxlen) { return host_.DetectString(maxlen); }
  bool HasDetectString() const { return host_.HasDetectString(); }
  std::string ContentDetectString(int32_t maxlen) { return host_.ContentDetectString(maxlen); }
  int32_t DefaultSortOrder(int32_t field) { return host_.DefaultSortOrder(field); }

  std::u16string ModuleName() const;

 private:
  std::u16string dir_;
  modulehost::TModuleHost host_;
};

// Writes bytes over the start of a file that another handle (the module's database connection)
// holds open, keeping the file itself, as a program overwriting it in place does.
bool OverwriteInPlace(const std::u16string& path, const std::string& bytes);

// Sets a file's modification time (platform::FileModifiedTime's unit).
bool SetModifiedTime(const std::u16string& path, int64_t fileTime);
// Gives a file a modification time an hour old: a copy made just now has a time so close to the
// clock that the cache reads it again once (a second change within the file system's time
// resolution could keep that time), which tests of cache hits must not meet.
bool AgeFile(const std::u16string& path);
// Replaces a file's content with bytes of the same length and gives it back its modification
// time: a change the cache cannot notice, so that a value still shown proves a cache hit.
bool ReplaceKeepingTime(const std::u16string& path, const std::string& bytes);

// Starts every command line at once (program first, then its arguments) and waits for all of
// them, at most `limit` in all; a program still running then is stopped. For each, its exit code,
// a negative signal number when a signal ended it, kTimedOut or kNotStarted.
inline constexpr int kTimedOut = -1000;
inline constexpr int kNotStarted = -2000;
std::vector<int> RunTogether(const std::vector<std::vector<std::u16string>>& commands, std::chrono::milliseconds limit);

// Paths handed to the tests by the build.
std::u16string BuiltModulePath();
std::u16string CachePeerPath();  // the host program of the shared-cache test
std::u16string FixturesDir();       // ends with the path delimiter
std::u16string MediaInfoLibrary();  // the library the tests use
std::u16string SqliteLibrary();
// The small host program that ends its process with or without unloading the module.
std::u16string ExitHostPath();
// A MediaInfo stand-in that ends the process with exit code 97 when called after its teardown.
std::u16string TeardownDoublePath();

// The messages of a debug log (its CR LF lines) without their time and thread prefixes.
std::vector<std::string> LogMessages(const std::string& content);

// Text with a path fitted for an XML configuration.
std::string XmlEscape(const std::string& s);
// The options that point the module at the libraries the tests use.
std::string LibraryOptions();

}  // namespace corvina::testing
