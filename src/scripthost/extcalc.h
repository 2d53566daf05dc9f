// The interpreter the plugin uses: TPasCalc plus the replacement lists, the function libraries
// and the language strings, with `uses` and `include` answered from the function libraries.
#pragma once

#include <string>
#include <unordered_map>

#include "config/options.h"
#include "config/xml.h"
#include "script/pascalc.h"
#include "scripthost/errors.h"
#include "scripthost/lang.h"
#include "scripthost/lists.h"

namespace corvina::scripthost {

// Named blocks of script text; names are compared exactly (Common and common differ).
class TLibsHost {
 public:
  // Throws EListError when AName is already present.
  void AddLibrary(const std::u16string& AName, const std::u16string& AText);
  bool TryGetValue(const std::u16string& AName, std::u16string& AText) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

 private:
  std::unordered_map<std::u16string, std::u16string> FItems;
};

// The calling thread's stack, as the system made it: the interpreter's nesting bound on every
// thread a host calls the plugin from.
script::TStackRange HostThreadStack();

// The bounds of a script run that the `options` ask for (ScriptStepLimit, ScriptTimeLimit,
// ScriptStringLimit; an option left at 0 keeps the interpreter's default), with the calling
// thread's stack (HostThreadStack) bounding the nesting.
script::TRunLimits OptionRunLimits(const config::TOptions& AOptions);

// The three services are owned by whoever creates the interpreter; they stay null until set.
// Runs are bounded by OptionRunLimits of the module's options, as read when it is created.
class TExtPasCalc : public script::TPasCalc {
 public:
  TExtPasCalc();

  // The text of the library named exactly AName; empty when there is none.
  std::u16string GetInclude(script::TPasCalc& Sender, const std::u16string& AName) const;

  TReplaceHost* Replaces = nullptr;
  TLibsHost* Libs = nullptr;
  TLangHost* Lang = nullptr;
};

// Reads the `funclibs` node (possibly empty) into ALibs. Elements without a valid name are
// skipped. Throws EListError for a second library of one name; those read before stay.
void ReadFuncLibs(config::XmlNode ANode, TLibsHost& ALibs);

}  // namespace corvina::scripthost
