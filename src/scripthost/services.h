// The script services one user of the interpreter owns (the content plugin's state, a lister
// report, the tool's script command): replacement lists, language strings and function
// libraries, read from the configuration and attached, together with the function library, to
// every interpreter made for that user.
#pragma once

#include <string>
#include <vector>

#include "config/xml.h"
#include "scripthost/extcalc.h"
#include "scripthost/lang.h"
#include "scripthost/lists.h"

namespace corvina::scripthost {

// The language file of the plugin folder.
inline constexpr const char16_t* kLangFileName = u"Corvina.lng";

// Interpreters hold pointers to the three services: the bundle neither moves nor copies, and
// must outlive every interpreter attached to it.
class TScriptServices {
 public:
  TScriptServices() = default;
  TScriptServices(const TScriptServices&) = delete;
  TScriptServices& operator=(const TScriptServices&) = delete;

  // The content plugin's reading, in its order: the root's `lists`, the language (ALanguage, or
  // the host's when empty) with the plugin folder's language file, the root's `funclibs`.
  // Throws what ReadLists and ReadFuncLibs throw; what was read before stays.
  void ReadConfiguration(config::XmlNode ARoot, const std::u16string& APluginPath,
                         const std::u16string& ALanguage = std::u16string());
  // The root's `lists` (an absent node adds nothing); throws EListError, EFOpenError.
  void ReadLists(config::XmlNode ARoot);
  // The root's `funclibs` (an absent node adds nothing); throws EListError.
  void ReadFuncLibs(config::XmlNode ARoot);
  // Sets the language (ALanguage, or the host's when empty), adds the files that exist, in order
  // (an earlier file's translation wins), and loads them. Never throws.
  void LoadLanguage(const std::u16string& ALanguage, const std::vector<std::u16string>& AFiles);

  // Registers the function library on ACalc and attaches the three services to it.
  void Attach(TExtPasCalc& ACalc);

  TReplaceHost Replaces;
  TLangHost Lang;
  TLibsHost Libs;
};

}  // namespace corvina::scripthost
