// The MediaInfo options of the configuration (MediaInfoOptions), set on a library the content
// plugin or a lister report has just made, before it opens any file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "media/media_library.h"

namespace corvina::media {

struct TAppliedOption {
  std::u16string Name, Value;
  std::u16string Answer;  // the library's answer; empty when it accepted silently
  bool Passed = false;    // false: not given to the library (no name, or reserved)
};

// Sets each configured option through ALibrary, in order, and logs each with the library's
// answer (detail log). Options named File_... belong to one library instance, so ALibrary also
// gives them to every instance it makes later for another thread. A name the library rejects
// is logged like any answer and stops nothing; an option without a name, and Cover_Data (which
// the lister sets itself for its pictures), are logged and not passed. Returns what was done.
std::vector<TAppliedOption> ApplyConfiguredOptions(TMediaLibrary& ALibrary);

}  // namespace corvina::media
