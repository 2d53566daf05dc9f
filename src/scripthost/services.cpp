// The bundle of script services shared by the content plugin, the lister and the tool.
#include "scripthost/services.h"

#include "scripthost/functions.h"

namespace corvina::scripthost {

// The order matters on failure: when ReadLists throws, neither the language nor the libraries are
// read.
void TScriptServices::ReadConfiguration(config::XmlNode ARoot, const std::u16string& APluginPath,
                                        const std::u16string& ALanguage) {
  ReadLists(ARoot);
  // The name is appended without a delimiter, so APluginPath must end in one.
  LoadLanguage(ALanguage, {APluginPath + kLangFileName});
  ReadFuncLibs(ARoot);
}

void TScriptServices::ReadLists(config::XmlNode ARoot) {
  // The scripthost:: prefix is required; the plain name would find this member instead of the free
  // function.
  scripthost::ReadLists(config::ChildElement(ARoot, "lists"), Replaces);
}

void TScriptServices::ReadFuncLibs(config::XmlNode ARoot) {
  scripthost::ReadFuncLibs(config::ChildElement(ARoot, "funclibs"), Libs);
}

void TScriptServices::LoadLanguage(const std::u16string& ALanguage, const std::vector<std::u16string>& AFiles) {
  if (ALanguage.empty()) Lang.DetectLanguage();
  else Lang.FLanguage = ALanguage;
  for (const auto& f : AFiles) Lang.AddLanguageFile(f);
  // Must come last, since it fills the dictionaries added above for the language chosen above.
  Lang.LoadLanguage();
}

void TScriptServices::Attach(TExtPasCalc& ACalc) {
  RegisterPasCalcFunctions(ACalc);
  ACalc.Replaces = &Replaces;
  ACalc.Lang = &Lang;
  ACalc.Libs = &Libs;
}

}  // namespace corvina::scripthost
