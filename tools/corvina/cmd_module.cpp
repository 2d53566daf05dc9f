// The commands that drive the built module: fields and values.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "plugin_folder.h"
#include "modulehost/module_host.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::tool {

using modulehost::TFieldInfo;
using modulehost::FieldTypeName;
using modulehost::TModuleHost;
using modulehost::ResultName;
using modulehost::TValueResult;

namespace {

#if defined(_WIN32) && defined(_WIN64)
// PluginFolder::Prepare takes this name for the fields and values commands, and RunParams appends
// it to the tool's own folder when no --module is given. Both macros must be defined for the first
// branch, so 32-bit Windows and other systems get the second.
constexpr const char16_t* kModuleName = u"Corvina.wdx64";
#else
constexpr const char16_t* kModuleName = u"Corvina.wdx";
#endif

struct TModuleOptions {
  bool Json = false;
  bool Keep = false;
  int Threads = 1;
  int32_t Maxlen = 2048;
  std::u16string Module;
  std::u16string Config;
  std::vector<std::u16string> Files;
};

// Accepts whole decimal numbers from 1 to 1000000 and leaves out untouched otherwise. strtol stops
// at the first character it cannot use, so "12x" fails the *end test. A number too big for long
// comes back clamped to the limit of long, which the range test then refuses.
bool ParseInt(const std::string& s, int& out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != 0 || v < 1 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

// Returns 0 when parsed, else the usage exit code after printing the problem.
int ParseModuleOptions(const std::vector<std::string>& args, bool takesFiles, TModuleOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o.Json = true;
    } else if (a == "--keep") {
      o.Keep = true;
    } else if (a == "--module") {
      auto v = OptionValue(args, i);
      if (!v) return 2;
      o.Module = platform::AbsolutePath(text::Utf8ToUtf16(*v));
    } else if (a == "--config") {
      auto v = OptionValue(args, i);
      if (!v) return 2;
      // Absolute from the start: the folder of a bare file name would be "" and read as the
      // root folder wherever the folder is put in front of another name.
      o.Config = platform::AbsolutePath(text::Utf8ToUtf16(*v));
    } else if (a == "--threads" && takesFiles) {
      auto v = OptionValue(args, i);
      if (!v) return 2;
      if (!ParseInt(*v, o.Threads) || o.Threads > 256) {
        std::fprintf(stderr, "corvina: --threads takes a whole number from 1 to 256\n");
        return 2;
      }
    } else if (a == "--maxlen") {
      auto v = OptionValue(args, i);
      if (!v) return 2;
      int m;
      if (!ParseInt(*v, m)) {
        std::fprintf(stderr, "corvina: --maxlen takes a positive whole number\n");
        return 2;
      }
      o.Maxlen = m;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      std::fprintf(stderr, "corvina: unknown option '%s'\n", a.c_str());
      return 2;
    } else if (takesFiles) {
      o.Files.push_back(text::Utf8ToUtf16(a));
    } else {
      std::fprintf(stderr, "corvina: unexpected argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (takesFiles && o.Files.empty()) {
    std::fprintf(stderr, "corvina: values needs at least one FILE\n");
    return 2;
  }
  return 0;
}

struct TEntry {
  const TFieldInfo* Field;
  int32_t Unit;  // -1 for a field without units... asked as unit 0, as a host does
  std::string UnitName;
};

std::vector<TEntry> EntriesOf(const std::vector<TFieldInfo>& fields) {
  std::vector<TEntry> entries;
  for (const auto& f : fields) {
    if (f.UnitNames.empty()) {
      entries.push_back({&f, 0, ""});
    } else {
      for (size_t u = 0; u < f.UnitNames.size(); ++u) entries.push_back({&f, static_cast<int32_t>(u), f.UnitNames[u]});
    }
  }
  return entries;
}

std::string ValueJson(const TValueResult& v) {
  switch (v.Result) {
    case 1:
    case 2:
      return std::to_string(v.Number);
    case 10:
    case 8:
    case 11:
      return JsonString(v.Text);
    default:
      return "null";
  }
}

std::string ValueText(const TValueResult& v) {
  switch (v.Result) {
    case 1:
    case 2:
      return std::to_string(v.Number);
    case 8:
    case 10:
    case 11:
      return v.Text;
    default:
      return "";
  }
}

// Tabs and line breaks inside values would break the one-line-per-value text output.
std::string OneLine(std::string s) {
  for (auto& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

// Lays out the plugin folder, loads the module and makes the host's start-up call.
bool StartModule(const TModuleOptions& o, TPluginFolder& folder, TModuleHost& host) {
  std::string error;
  if (!folder.Prepare(o.Module, o.Config, o.Keep, kModuleName, error) || !host.LoadContentPlugin(folder.ModulePath(), error)) {
    std::fprintf(stderr, "corvina: %s\n", error.c_str());
    return false;
  }
  host.SetDefaultParams();
  // The module has shown "Error in configuration file! ..." by now; which file it means, and a
  // failing exit status, are the tool's to give.
  if (!folder.ConfigurationLoads()) {
    std::fprintf(stderr, "corvina: cannot read the configuration %s\n", text::Utf16ToUtf8(folder.ConfigShown()).c_str());
    return false;
  }
  return true;
}

}  // namespace

int RunFields(const std::vector<std::string>& args) {
  TModuleOptions o;
  if (int rc = ParseModuleOptions(args, false, o)) return rc;
  TPluginFolder folder;
  TModuleHost host;
  if (!StartModule(o, folder, host)) return 1;
  auto fields = host.Fields();
  if (o.Json) {
    std::string out = "[";
    for (size_t i = 0; i < fields.size(); ++i) {
      const auto& f = fields[i];
      out += i ? ",\n " : "";
      out += "{\"index\": " + std::to_string(f.Index) + ", \"name\": " + JsonString(f.Name) +
             ", \"type\": \"" + FieldTypeName(f.Type) + "\", \"units\": [";
      for (size_t u = 0; u < f.UnitNames.size(); ++u) out += (u ? ", " : "") + JsonString(f.UnitNames[u]);
      out += "]}";
    }
    out += "]\n";
    std::fputs(out.c_str(), stdout);
  } else {
    for (const auto& f : fields) {
      std::printf("%d\t%s\t%s\t%s\n", f.Index, f.Name.c_str(), FieldTypeName(f.Type), f.Units.c_str());
    }
  }
  host.Unload();
  return 0;
}

int RunValues(const std::vector<std::string>& args) {
  TModuleOptions o;
  if (int rc = ParseModuleOptions(args, true, o)) return rc;
  TPluginFolder folder;
  TModuleHost host;
  if (!StartModule(o, folder, host)) return 1;
  auto fields = host.Fields();
  auto entries = EntriesOf(fields);
  const size_t nFiles = o.Files.size();

  // results[thread][file][entry]. Each thread asks every file; threads start at different
  // files so that their requests interleave, as several panels of a file manager do.
  std::vector<std::vector<std::vector<TValueResult>>> results(
      static_cast<size_t>(o.Threads), std::vector<std::vector<TValueResult>>(nFiles));
  auto work = [&](size_t t) {
    for (size_t k = 0; k < nFiles; ++k) {
      size_t fi = (k + t) % nFiles;
      auto& row = results[t][fi];
      row.reserve(entries.size());
      for (const auto& e : entries) row.push_back(host.Value(o.Files[fi], e.Field->Index, e.Unit, o.Maxlen));
    }
  };
  if (o.Threads == 1) {
    work(0);
  } else {
    std::vector<std::thread> threads;
    for (size_t t = 0; t < static_cast<size_t>(o.Threads); ++t) threads.emplace_back(work, t);
    for (auto& th : threads) th.join();
  }

  int rc = 0;
  for (size_t t = 1; t < results.size(); ++t) {
    for (size_t fi = 0; fi < nFiles; ++fi) {
      for (size_t ei = 0; ei < entries.size(); ++ei) {
        if (!(results[t][fi][ei] == results[0][fi][ei])) {
          std::fprintf(stderr, "corvina: thread %zu got another value for %s, field %d: '%s' instead of '%s'\n", t,
                       text::Utf16ToUtf8(o.Files[fi]).c_str(), entries[ei].Field->Index,
                       ValueText(results[t][fi][ei]).c_str(), ValueText(results[0][fi][ei]).c_str());
          rc = 3;
        }
      }
    }
  }

  if (o.Json) {
    std::string out = "[";
    for (size_t fi = 0; fi < nFiles; ++fi) {
      out += fi ? ",\n " : "";
      out += "{\"file\": " + JsonString(text::Utf16ToUtf8(o.Files[fi])) + ", \"fields\": [";
      for (size_t ei = 0; ei < entries.size(); ++ei) {
        const auto& e = entries[ei];
        const auto& v = results[0][fi][ei];
        out += ei ? ",\n   " : "\n   ";
        out += "{\"index\": " + std::to_string(e.Field->Index) + ", \"name\": " + JsonString(e.Field->Name) +
               ", \"unit\": " + JsonString(e.UnitName) + ", \"type\": \"" + FieldTypeName(e.Field->Type) +
               "\", \"result\": \"" + ResultName(v.Result) + "\", \"value\": " + ValueJson(v) + "}";
      }
      out += "]}";
    }
    out += "]\n";
    std::fputs(out.c_str(), stdout);
  } else {
    for (size_t fi = 0; fi < nFiles; ++fi) {
      for (size_t ei = 0; ei < entries.size(); ++ei) {
        const auto& e = entries[ei];
        const auto& v = results[0][fi][ei];
        std::printf("%s\t%d\t%s\t%s\t%s\t%s\n", text::Utf16ToUtf8(o.Files[fi]).c_str(), e.Field->Index,
                    e.Field->Name.c_str(), e.UnitName.c_str(), ResultName(v.Result), OneLine(ValueText(v)).c_str());
      }
    }
  }
  std::fflush(stdout);
  host.Unload();
  return rc;
}

}  // namespace corvina::tool

namespace corvina::tool {

int RunParams(const std::vector<std::string>& args) {
  std::u16string module, out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--module" && i + 1 < args.size()) {
      // A bare name would make the system loader search its own folders instead of this one.
      module = platform::AbsolutePath(text::Utf8ToUtf16(args[++i]));
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      std::fprintf(stderr, "corvina: unknown option '%s'\n", args[i].c_str());
      return 2;
    } else if (out.empty()) {
      out = platform::AbsolutePath(text::Utf8ToUtf16(args[i]));
    } else {
      std::fprintf(stderr, "corvina: params takes one output file\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "corvina: params needs OUT.ini or OUT.txt\n");
    return 2;
  }
  if (module.empty()) module = platform::FolderOf(platform::ModuleFileName()) + kModuleName;
  TModuleHost host;
  std::string error;
  if (!host.Load(module, error)) {
    std::fprintf(stderr, "corvina: %s\n", error.c_str());
    return 1;
  }
  if (!host.HasSaveLibraryOptionsList()) {
    std::fprintf(stderr, "corvina: the module has no SaveLibraryOptionsList\n");
    return 1;
  }
  platform::DeleteFileAt(out);
  // The export takes the name as the host's 8-bit command line would carry it.
  host.SaveLibraryOptionsList(platform::Utf16ToAnsi(out));
  host.Unload();
  if (platform::FileSize64(out) <= 0) {
    std::fprintf(stderr, "corvina: no parameter list was written (is the MediaInfo library installed?)\n");
    return 1;
  }
  return 0;
}

}  // namespace corvina::tool
