// The command table and shared output helpers.
#include "commands.h"

#include <cstdio>

namespace corvina::tool {

namespace {
const TCommand kCommands[] = {
    {"fields", RunFields, nullptr},
    {"values", RunValues, nullptr},
    {"params", RunParams,
     "  params [--module PATH] OUT.ini|OUT.txt   write MediaInfo's parameter list (the module's\n"
     "                                       SaveLibraryOptionsList export)\n"},
    {"script", RunScript,
     "  script [--set NAME=VALUE]... [--vars] [--config FILE] [--lang CODE] (-e TEXT | FILE)\n"
     "                                       run a script on the plugin's interpreter; prints Output,\n"
     "                                       or 'error CODE: MESSAGE' and 'line: LINE' (exit 1)\n"},
    {"view", RunView,
     "  view FILE [--config F] [--embedded] [--size WxH] [--module PATH] [--close-after MS]\n"
     "                                       the lister's window for FILE in a window of its own, as\n"
     "                                       the file manager hosts it (--embedded: as in its quick-view\n"
     "                                       panel); Escape closes it\n"},
    {"report", RunReport,
     "  report FILE [--config F] [--lang CODE] [--view NAME | --standard] [--select LIST] [--find TEXT]...\n"
     "         [--json]                      the lister's report of FILE as the viewer shows it, the\n"
     "                                       view switched as the View mode menu does; --select: line\n"
     "                                       numbers (0, 1, ...) the copy texts are made of (default all);\n"
     "                                       each --find searches on from the last; exit 0 shown,\n"
     "                                       2 declined, 1 configuration error\n"},
    {"cache", RunCache,
     "  cache [--config F] stats|purge|vacuum  the content plugin's cache database (BasePath of the\n"
     "                                       configuration): rows, size, sources, oldest entry; purge\n"
     "                                       removes the rows of files gone (from folders that are there)\n"
     "                                       or of another size now; vacuum compacts; a damaged file is\n"
     "                                       reported (exit 1) and left as it is\n"},
};
}  // namespace

const TCommand* FindCommand(const std::string& name) {
  for (const auto& c : kCommands)
    if (name == c.Name) return &c;
  return nullptr;
}

std::vector<std::string> ExtraUsage() {
  std::vector<std::string> out;
  for (const auto& c : kCommands)
    if (c.Usage != nullptr) out.push_back(c.Usage);
  return out;
}

// Testing i + 1 against the size avoids the unsigned wrap that size() - 1 would have on an empty
// list. Whatever follows counts as the value, even text that starts with dashes. The pointer is
// into args, so args must not change while it is in use.
const std::string* OptionValue(const std::vector<std::string>& args, size_t& i) {
  if (i + 1 >= args.size()) {
    std::fprintf(stderr, "corvina: %s needs a value\n", args[i].c_str());
    return nullptr;
  }
  return &args[++i];
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  // Unsigned, because a signed char would make UTF-8 bytes from 0x80 up negative and send them
  // into the control-character branch below.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace corvina::tool
