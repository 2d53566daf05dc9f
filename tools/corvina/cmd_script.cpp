// corvina script: runs a script on the plugin's interpreter with its function library.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "config/options.h"
#include "config/paths.h"
#include "config/xml.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "script/pascalc.h"
#include "scripthost/extcalc.h"
#include "scripthost/services.h"

namespace corvina::tool {

namespace {

// Arguments arrive as UTF-8 on every OS (main.cpp).
std::u16string FromArg(const std::string& s) { return text::Utf8ToUtf16(s); }

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. A value outside the list gives "?".
const char* KindName(script::TValueKind k) {
  switch (k) {
    case script::vkEmpty: return "Empty";
    case script::vkInteger: return "Integer";
    case script::vkInt64: return "Int64";
    case script::vkFloat: return "Float";
    case script::vkString: return "String";
    case script::vkBoolean: return "Boolean";
  }
  return "?";
}

// Converts first and replaces afterwards. In UTF-8 the bytes of tab and line breaks do not occur
// inside longer characters, so working byte by byte leaves other text whole.
std::string OneLine(const std::u16string& s) {
  std::string out = text::Utf16ToUtf8(s);
  for (auto& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

// Takes the options, prepares the interpreter, runs one script and prints its Output variable.
// Returns 2 for wrong usage, and 1 when a file cannot be read, the configuration fails or the
// script ends in an error.
int RunScript(const std::vector<std::string>& args) {
  std::vector<std::pair<std::u16string, std::u16string>> sets;
  bool vars = false;
  std::u16string configFile, lang, source;
  bool haveSource = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--set") {
      auto v = OptionValue(args, i);
      if (!v) return 2;
      // Splits at the first "=", so "A=b=c" sets A to "b=c" and "A=" sets an empty string. An "="
      // at position 0 leaves no name and is refused.
      size_t eq = v->find('=');
      if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "corvina: --set takes NAME=VALUE\n");
        return 2;
      }
      sets.emplace_back(FromArg(v->substr(0, eq)), FromArg(v->substr(eq + 1)));
    } else if (a == "--vars") {
      vars = true;
    } else if (a == "--config") {
      auto v = OptionValue(args, i);
      if (!v) return 2;
      // Absolute from the start: the folder of a bare file name would be "", and the plugin
      // folder made of it the root folder.
      configFile = platform::AbsolutePath(FromArg(*v));
    } else if (a == "--lang") {
      auto v = OptionValue(args, i);
      if (!v) return 2;
      lang = FromArg(*v);
    } else if (a == "-e") {
      auto v = OptionValue(args, i);
      if (!v || haveSource) {
        if (haveSource) std::fprintf(stderr, "corvina: give one script (-e TEXT or FILE)\n");
        return 2;
      }
      source = FromArg(*v);
      haveSource = true;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "corvina: unknown option '%s'\n", a.c_str());
      return 2;
    } else {
      if (haveSource) {
        std::fprintf(stderr, "corvina: give one script (-e TEXT or FILE)\n");
        return 2;
      }
      auto bytes = platform::ReadFileBytes(FromArg(a));
      if (!bytes) {
        std::fprintf(stderr, "corvina: cannot read %s\n", a.c_str());
        return 1;
      }
      // b only views bytes, which stays alive until the conversion is done. The three bytes of a
      // UTF-8 mark are dropped, or they would become the script's first character.
      std::string_view b = *bytes;
      if (text::SniffByteOrderMark(b) == text::ByteOrderMark::Utf8) b.remove_prefix(3);
      source = text::Utf8ToUtf16(b);
      haveSource = true;
    }
  }
  if (!haveSource) {
    std::fprintf(stderr, "corvina: script needs -e TEXT or FILE\n");
    return 2;
  }

  // services is attached to calc before the configuration or language is read. It is declared
  // after calc and so is destroyed before it.
  scripthost::TExtPasCalc calc;
  scripthost::TScriptServices services;
  services.Attach(calc);

  // Declared outside the if, so the document still exists while the script runs.
  config::XmlDocument doc;
  if (!configFile.empty()) {
    if (!doc.LoadFile(configFile)) {
      std::fprintf(stderr, "corvina: cannot read the configuration %s\n", text::Utf16ToUtf8(configFile).c_str());
      return 1;
    }
    // The configuration's folder stands for the plugin folder: its language file and the ini
    // files of lists with relative paths are found there.
    config::SetPaths(config::ComputeModulePaths(platform::FolderOf(configFile) + u"Corvina.wdx"));
    try {
      services.ReadConfiguration(doc.Root(), config::Paths().PluginPath, lang);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "corvina: configuration: %s\n", e.what());
      return 1;
    }
    // The script runs under the configuration's limits, as it would in a column.
    config::ReadOptions(config::ChildElement(doc.Root(), "options"));
    calc.Limits = scripthost::OptionRunLimits(config::Options());
  } else {
    // Without a configuration, calc keeps the limits it was created with.
    services.LoadLanguage(lang, {});
  }

  // Output exists before the script starts, so a script that does not set it prints an empty line.
  // It comes before the --set values, so --set Output=x replaces the empty text.
  calc.SetValue(u"Output", script::TValue::String(u""));
  for (const auto& [name, v] : sets) {
    // Every --set value goes in as a string, even one that looks like a number: N=5 gives the text
    // "5".
    if (!calc.SetValue(name, script::TValue::String(v))) {
      std::fprintf(stderr, "corvina: '%s' is not a valid variable name\n", text::Utf16ToUtf8(name).c_str());
      return 2;
    }
  }
  bool ok = calc.Execute(source);
  if (ok) {
    script::TVar out;
    std::string text = calc.VarByName(u"Output", out) ? text::Utf16ToUtf8(out.Value.ToText()) : std::string();
    std::printf("%s\n", text.c_str());
  } else {
    // A script error goes to stdout, in place of the Output text, and shows in the exit code as 1.
    std::printf("error %d: %s\nline: %s\n", calc.ErrCode, text::Utf16ToUtf8(calc.ErrMsg).c_str(),
                text::Utf16ToUtf8(calc.ErrLine).c_str());
  }
  // Runs after a failed script as well, and then lists the variables as calc holds them after the
  // error. Each line has the name, kind and value separated by tabs, which is why OneLine removes
  // tabs from the value.
  if (vars) {
    for (int32_t i = 0; i < calc.VarCount(); ++i) {
      script::TVar v;
      if (!calc.VarByIndex(i, v)) continue;
      std::printf("%s\t%s\t%s\n", text::Utf16ToUtf8(v.Name).c_str(), KindName(v.Value.Kind()),
                  OneLine(v.Value.ToText()).c_str());
    }
  }
  return ok ? 0 : 1;
}

}  // namespace corvina::tool
