// The tool's command table: each command parses its own arguments and returns the exit code
// (0 success, 1 failure of the work, 2 usage error).
#pragma once

#include <string>
#include <vector>

namespace corvina::tool {

struct TCommand {
  const char* Name;
  int (*Run)(const std::vector<std::string>& args);
  const char* Usage;  // extra usage lines, or nullptr
};

const TCommand* FindCommand(const std::string& name);
std::vector<std::string> ExtraUsage();

// Commands.
int RunFields(const std::vector<std::string>& args);
int RunValues(const std::vector<std::string>& args);
int RunParams(const std::vector<std::string>& args);
int RunScript(const std::vector<std::string>& args);
int RunView(const std::vector<std::string>& args);
int RunReport(const std::vector<std::string>& args);
int RunCache(const std::vector<std::string>& args);

// The value that follows the option args[i], with i stepped onto it; null, after "corvina: OPTION
// needs a value" on stderr, when the option is the last argument.
const std::string* OptionValue(const std::vector<std::string>& args, size_t& i);

// Shared output helpers.
std::string JsonString(const std::string& utf8);

}  // namespace corvina::tool
