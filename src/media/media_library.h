// TMediaLibrary: the MediaInfo wrapper the rest of the plugin uses. It keeps one library
// instance per calling thread, so host threads parse different files in parallel, each on its
// own instance, and the library is never entered by two threads on one instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvina::media {

// Numbered as the library numbers them.
enum TMIStreamKind : int {
  Stream_General,
  Stream_Video,
  Stream_Audio,
  Stream_Text,
  Stream_Other,
  Stream_Image,
  Stream_Menu,
  Stream_Max
};

enum TMIInfo : int {
  Info_Name,
  Info_Text,
  Info_Measure,
  Info_Options,
  Info_Name_Text,
  Info_Measure_Text,
  Info_Info,
  Info_HowTo,
  Info_Max
};

// One library instance bound to one thread.
class TMLHandle {
 public:
  uint32_t Thread = 0;
  uintptr_t Handle = 0;     // from MediaInfo_New
  std::u16string FileName;  // the file whose values this thread last produced
};

// One entry of the library's parameter list: a parameter name with its stream kind, or an empty
// name with kFieldNoKind where the list had a heading or a blank line.
struct TMIFieldEntry {
  std::u16string Name;
  uint32_t Kind = 0;

  bool operator==(const TMIFieldEntry&) const = default;
};
inline constexpr uint32_t kFieldNoKind = 65535;

// Turns the text of the option "Info_Parameters_CSV" into entries: lines split at CR, LF or CRLF;
// "Name;Description" lines give the name (trimmed) with the kind of the last heading (General
// before any); heading lines (General, Video, Audio, Text, Image, Other, Menu) and blank lines
// give an empty entry; any other line is kept with the kind 0.
std::vector<TMIFieldEntry> ParseFieldList(std::u16string_view text);

class TMediaLibrary {
 public:
  // Create: loads the library (LoadMediaInfoLibrary) and makes the calling thread's instance.
  explicit TMediaLibrary(const std::u16string& ALibraryPath);
  static std::unique_ptr<TMediaLibrary> Create(const std::u16string& ALibraryPath);
  // As Create, then fills Fields through the calling thread's instance.
  static std::unique_ptr<TMediaLibrary> CreateFill(const std::u16string& ALibraryPath);
  // Releases this object's instances (MediaInfo_Delete); the library itself stays loaded.
  ~TMediaLibrary();
  TMediaLibrary(const TMediaLibrary&) = delete;
  TMediaLibrary& operator=(const TMediaLibrary&) = delete;

  // The library was loaded when this object was created.
  bool Loaded() const { return FLoaded; }

  // Makes an instance for the thread AThread. False when MediaInfo_New is missing or answers
  // null or -1; true (and nothing added) when that thread has one already.
  bool CreateNewInstance(uint32_t AThread);
  // The calling thread's instance, made on first use; 0 when none can be made.
  uintptr_t GetThreadHandle();
  std::u16string GetThreadFileName();
  void SetThreadFileName(const std::u16string& AFileName);

  // Opens a file on the calling thread's instance; false when the library cannot open it, when
  // the call fails, or when there is no instance or no MediaInfo_Open.
  bool LoadFile(const std::u16string& AFileName);
  // A parameter by name of one stream, or with AStreamID -1 of every stream of the kind, joined
  // by "|" (each read as Info_Text). At most AMaxLength characters of the answer are converted,
  // and *ATruncated (when given) tells whether it was longer: a value may be huge (a cover's
  // base64 text), and a caller that must stay within bounds reads only as much as it can take.
  std::u16string GetValue(const std::u16string& MLFieldName, TMIStreamKind AContext, intptr_t AStreamID,
                          TMIInfo AInfoKind = Info_Text, size_t AMaxLength = SIZE_MAX,
                          bool* ATruncated = nullptr);
  // As GetValue, with the parameter given by its index.
  std::u16string GetValueI(int32_t MLFieldID, TMIStreamKind AContext, intptr_t AStreamID,
                           TMIInfo AInfoKind = Info_Text, size_t AMaxLength = SIZE_MAX,
                           bool* ATruncated = nullptr);
  // The library's text report of the open file.
  std::u16string Inform();
  // A library option through the calling thread's instance. Options named "File_..." belong to
  // that instance; the library keeps every other option (Cover_Data, Language, ParseSpeed,
  // Inform ...) for the whole process, whichever instance sets it.
  std::u16string Option(const std::u16string& AOption, const std::u16string& AValue);
  // Options (name, value) that every instance made from now on gets before its first use: the
  // per-instance File_... options that must hold on every host thread.
  void SetNewInstanceOptions(std::vector<std::pair<std::u16string, std::u16string>> AOptions);
  // MediaInfo_Count_Get: with AStreamID -1 the number of streams of the kind, otherwise the
  // number of parameters of that stream; 0 without instance or entry point.
  size_t CountGet(TMIStreamKind AContext, intptr_t AStreamID);
  // Fills Fields from the library's parameter list read through instance Handle; false (and
  // Fields empty) when there is no instance, no MediaInfo_Option or no list.
  bool FillFieldList(uintptr_t Handle);

  // Successful LoadFile calls of every TMediaLibrary in the process.
  static uint64_t OpenCount();

  // All parameter names the library knows, with their stream kinds; empty until filled.
  std::vector<TMIFieldEntry> Fields;

 private:
  // The calling thread's entry, made on first use; null when none can be made.
  TMLHandle* ThreadEntry();
  TMLHandle* FindOrCreateLocked(uint32_t AThread);

  template <class GetOne>
  std::u16string ReadValue(void* AHandle, TMIStreamKind AContext, intptr_t AStreamID, size_t AMaxLength,
                           bool* ATruncated, GetOne AGetOne, TMIInfo AInfoKind);

  bool FLoaded = false;
  // Guards FHandles: lookup and creation of one thread's entry never overlap with another
  // thread's creation. Never held while the library parses or answers.
  std::mutex FHandlesLock;
  // Entries are never removed and each lives in its own allocation, so a thread keeps using its
  // entry without the lock while others are appended.
  std::vector<std::unique_ptr<TMLHandle>> FHandles;
  std::vector<std::pair<std::u16string, std::u16string>> FNewInstanceOptions;  // under FHandlesLock
  std::u16string FMultiSeparator;
};

}  // namespace corvina::media
