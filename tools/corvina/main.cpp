// corvina: a host and workbench for people who write Corvina configurations.
// It loads the built module through its exports, exactly as a file manager does, and runs
// scripts on the plugin's interpreter.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/text.h"

namespace {

void Usage(FILE* out) {
  std::fputs(
      "usage: corvina COMMAND [OPTIONS]\n"
      "\n"
      "commands:\n"
      "  fields [--json]                      list the module's fields, units and types\n"
      "  values [--json] [--threads N] FILE...  ask every field (and unit) of every file\n"
      "  help                                 this text\n"
      "  --version                            Corvina's version\n"
      "\n"
      "module options (fields, values):\n"
      "  --module PATH   the module file to load (default: the one built beside this tool)\n"
      "  --config FILE   run with another configuration (a temporary plugin folder with the\n"
      "                  module, FILE as Corvina.xml and the files beside FILE)\n"
      "  --keep          keep that temporary folder and print its path on standard error\n"
      "  --maxlen N      size in bytes of the value buffer handed to the module (default 2048)\n",
      out);
  for (const auto& extra : corvina::tool::ExtraUsage()) std::fputs(extra.c_str(), out);
}

}  // namespace

#ifdef _WIN32
// Wide arguments, so file names outside the ANSI code page reach the tool intact; every
// argument is handled as UTF-8 from here on, as on Linux.
extern "C" int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.push_back(corvina::text::Utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#endif
  if (args.empty()) {
    Usage(stderr);
    return 2;
  }
  std::string command = args[0];
  args.erase(args.begin());
  if (command == "help" || command == "--help" || command == "-h") {
    Usage(stdout);
    return 0;
  }
  if (command == "--version" || command == "version") {
    std::printf("corvina %s\n", CORVINA_VERSION_TEXT);
    return 0;
  }
  const corvina::tool::TCommand* c = corvina::tool::FindCommand(command);
  if (c == nullptr) {
    std::fprintf(stderr, "corvina: unknown command '%s'\n", command.c_str());
    Usage(stderr);
    return 2;
  }
  return c->Run(args);
}
