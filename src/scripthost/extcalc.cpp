// The extended interpreter and its function libraries.
#include "scripthost/extcalc.h"

#include "config/names.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::scripthost {

// Supplies the interpreter with named script texts and run limits. ReadFuncLibs fills a TLibsHost
// from the configuration, and a TExtPasCalc whose Libs points to that host looks names up in it
// through GetInclude, which its constructor installs as the include handler.
void TLibsHost::AddLibrary(const std::u16string& AName, const std::u16string& AText) {
  if (!FItems.emplace(AName, AText).second) throw EListError();
}

// AText is left untouched when the name is missing; GetInclude relies on this to return its empty
// string.
bool TLibsHost::TryGetValue(const std::u16string& AName, std::u16string& AText) const {
  auto It = FItems.find(AName);
  if (It == FItems.end()) return false;
  AText = It->second;
  return true;
}

script::TStackRange HostThreadStack() {
  const platform::StackRange S = platform::CurrentThreadStack();
  return {S.low, S.high};
}

script::TRunLimits OptionRunLimits(const config::TOptions& AOptions) {
  script::TRunLimits L;
  L.ThreadStack = &HostThreadStack;
  if (AOptions.ScriptStepLimit > 0) L.MaxSteps = static_cast<uint64_t>(AOptions.ScriptStepLimit);
  if (AOptions.ScriptTimeLimit > 0) L.MaxMilliseconds = static_cast<uint32_t>(AOptions.ScriptTimeLimit);
  if (AOptions.ScriptStringLimit > 0) L.MaxStringLength = static_cast<size_t>(AOptions.ScriptStringLimit);
  return L;
}

TExtPasCalc::TExtPasCalc() {
  Limits = OptionRunLimits(config::Options());
  // The handler reads Libs through this object at each call, so Libs may be set after
  // construction.
  OnGetInclude = [this](script::TPasCalc& Sender, const std::u16string& AName) {
    return GetInclude(Sender, AName);
  };
}

std::u16string TExtPasCalc::GetInclude(script::TPasCalc&, const std::u16string& AName) const {
  std::u16string Text;
  if (Libs != nullptr) Libs->TryGetValue(AName, Text);
  return Text;
}

void ReadFuncLibs(config::XmlNode ANode, TLibsHost& ALibs) {
  if (!ANode) return;
  for (config::XmlNode C = ANode.first_child(); C; C = C.next_sibling()) {
    if (!config::NameIs(C, "funclib")) continue;
    auto Name = config::Attribute(C, "name");
    // Skipped before AddLibrary, so unnamed or invalidly named entries cannot cause a duplicate
    // error.
    if (!Name || !config::IsValidConfigName(*Name)) continue;
    // Text content, a leading CDATA section taken literally, or empty when an element or a
    // comment comes first: the same rule as a column's formula.
    ALibs.AddLibrary(text::Utf8ToUtf16(*Name), text::Utf8ToUtf16(config::FormulaText(C)));
  }
}

}  // namespace corvina::scripthost
