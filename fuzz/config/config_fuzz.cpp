// Fuzz target: a hostile configuration file through the readers of the content plugin (sources,
// lists, function libraries, columns) and the evaluation of every field it defines, and through
// the lister: its display settings, its views, and every view run on a report of a real file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/xml.h"
#include "content/columns.h"
#include "content/evaluate.h"
#include "content/fields.h"
#include "config/options.h"
#include "config/paths.h"
#include "lister/draw_manager.h"
#include "lister/report.h"
#include "media/mediainfo_dll.h"
#include "platform/text.h"
#include "scripthost/extcalc.h"
#include "scripthost/services.h"

using namespace corvina;

// The real library is loaded before any input can name another one (a loaded library is kept
// whatever a configuration's MediaInfoPath says); the plugin folder holds no files.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  media::LoadMediaInfoLibrary(text::U16(CORVINA_FUZZ_MEDIAINFO));
  config::SetPaths(config::ComputeModulePaths(u"/nonexistent/corvina-fuzz/Corvina.wlx"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  config::XmlDocument doc;
  if (!doc.LoadText(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  config::XmlNode root = doc.Root();

  scripthost::TExtPasCalc calc;
  scripthost::TScriptServices services;
  services.Attach(calc);
  // Scripts of a configuration may loop forever; the host of this target stops them.
  int steps = 0;
  calc.SetProcessProc([&steps](script::TPasCalc& c) {
    if (++steps > 20000) c.Stop = true;
  });
  try {
    services.ReadLists(root);
  } catch (const std::exception&) {
  }
  try {
    services.ReadFuncLibs(root);
  } catch (const std::exception&) {
  }
  content::TFieldHost host;
  content::ReadSources(config::ChildElement(root, "sources"), host);
  content::ReadColumns(config::ChildElement(root, "columns"), host, calc,
                       [&](const std::string& n) { return services.Replaces.ListExists(text::Utf8ToUtf16(n)); });
  int i = 0;
  for (auto& s : host.FSources) {
    s->FValue = text::Utf8ToUtf16(std::to_string(i++ * 7) + "|x");
    calc.SetValue(s->Name16, script::TValue::String(s->FValue));
  }
  // The lister's display settings: every key of the file, then each text of the file offered to
  // every DisplayOption key, as a view script could.
  {
    lister::TPortableDrawBackend backend;
    lister::TDrawManager dm(backend);
    dm.SetDefaults();
    config::XmlNode display = config::ChildElement(config::ChildElement(root, "listeroptions"), "display");
    dm.LoadDisplay(display);
    dm.SaveInitialSet();
    for (config::XmlNode n = display.first_child(); n; n = n.next_sibling()) {
      const std::u16string value = text::Utf8ToUtf16(config::ElementText(n));
      for (const lister::TDisplayKey& key : lister::kDisplayKeys) {
        const std::u16string name = text::Utf8ToUtf16(key.ScriptKey);
        dm.DisplayOption({name, value});
        dm.DisplayOption({name, value, value, value});
      }
    }
    dm.CalcLineHeights();
    dm.LoadInitialSet();
  }
  // The lister's report of a real file with this configuration: its first view, then every view
  // through the View mode menu and the standard view, each run under the interpreter's bounds.
  {
    // Views run under the options' script limits: small ones here, ahead of whatever the input
    // says (the first element of a name wins), so that an input runs in milliseconds.
    config::XmlNode options = config::ChildElement(root, "options");
    if (!options) options = root.prepend_child("options");
    options.prepend_child("ScriptStepLimit").text().set("20000");
    options.prepend_child("ScriptTimeLimit").text().set("1000");
    config::ResetOptionsForTesting();
    lister::TPortableDrawBackend backend;
    lister::TOpenResult opened =
        lister::TReport::OpenWithConfiguration(text::U16(CORVINA_FUZZ_MEDIA_FILE), root, {&backend, nullptr});
    if (opened.Report) {
      lister::TReport& report = *opened.Report;
      std::vector<int32_t> ids;
      for (const auto& v : report.Views())
        if (v->MenuID != 0 && ids.size() < 16) ids.push_back(v->MenuID);
      for (int32_t id : ids) report.ShowView(id);
      report.ShowView(lister::kStandardViewID);
      report.CopyText(std::vector<bool>(report.Lines().size(), true), true);
      report.Search(u"a", 1);
    }
    config::ResetOptionsForTesting();
  }
  alignas(8) char buf[64];
  for (const auto& f : host.FFields) {
    steps = 0;
    if (f->FFormulaType == content::ftUnits) {
      for (const auto& u : f->FUnits) {
        steps = 0;
        content::ConvertValue(content::EvaluateFormula(*u, host, calc, u"f.mkv"), f->FFieldType, buf, sizeof buf);
      }
    } else {
      content::ConvertValue(content::EvaluateFormula(*f, host, calc, u"f.mkv"), f->FFieldType, buf, sizeof buf);
    }
  }
  return 0;
}
