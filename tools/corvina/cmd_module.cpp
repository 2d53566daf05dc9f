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

using modulehost::FieldInfo;
using modulehost::FieldTypeName;
using modulehost::ModuleHost;
using modulehost::ResultName;
using modulehost::ValueResult;

namespace {

#if defined(_WIN32) && defined(_WIN64)
constexpr const char16_t* kModuleName = u"Corvina.wdx64";
#else
constexpr const char16_t* kModuleName = u"Corvina.wdx";
#endif

struct ModuleOptions {
  bool json = false;
  bool keep = false;
  int threads = 1;
  int32_t maxlen = 2048;
  std::u16string module;
  std::u16string config;
  std::vector<std::u16string> files;
};

bool ParseInt(const std::string& s, int& out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != 0 || v < 1 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

// Returns 0 when parsed, else the usage exit code after printing the problem.
int ParseModuleOptions(const std::vector<std::string>& args, bool takesFiles, ModuleOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o.json = true;
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--module") {
      auto v = OptionValue(args, i);
      if (!v) return 2;
      o.module = platform::AbsolutePath(text::Utf8ToUtf16(*v));
    } else if (a == "--config") {
      auto v = OptionValue(args, i);
      if (!v) return 2;
      // Absolute from the start: the folder of a bare file name would be "" and read as the
      // root folder wherever the folder is put in front of another name.
      o.config = platform::AbsolutePath(text::Utf8ToUtf16(*v));
    } else if (a == "--threads" && takesFiles) {
      auto v = OptionValue(args, i);
      if (!v) return 2;
      if (!ParseInt(*v, o.threads) || o.threads > 256) {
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
      o.maxlen = m;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      std::fprintf(stderr, "corvina: unknown option '%s'\n", a.c_str());
      return 2;
    } else if (takesFiles) {
      o.files.push_back(text::Utf8ToUtf16(a));
    } else {
      std::fprintf(stderr, "corvina: unexpected argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (takesFiles && o.files.empty()) {
    std::fprintf(stderr, "corvina: values needs at least one FILE\n");
    return 2;
  }
  return 0;
}

struct Entry {
  const FieldInfo* field;
  int32_t unit;  // -1 for a field without units... asked as unit 0, as a host does
  std::string unitName;
};

std::vector<Entry> EntriesOf(const std::vector<FieldInfo>& fields) {
  std::vector<Entry> entries;
  for (const auto& f : fields) {
    if (f.unitNames.empty()) {
      entries.push_back({&f, 0, ""});
    } else {
      for (size_t u = 0; u < f.unitNames.size(); ++u) entries.push_back({&f, static_cast<int32_t>(u), f.unitNames[u]});
    }
  }
  return entries;
}

std::string ValueJson(const ValueResult& v) {
  switch (v.result) {
    case 1:
    case 2:
      return std::to_string(v.number);
    case 10:
    case 8:
    case 11:
      return JsonString(v.text);
    default:
      return "null";
  }
}

std::string ValueText(const ValueResult& v) {
  switch (v.result) {
    case 1:
    case 2:
      return std::to_string(v.number);
    case 8:
    case 10:
    case 11:
      return v.text;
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
bool StartModule(const ModuleOptions& o, PluginFolder& folder, ModuleHost& host) {
  std::string error;
  if (!folder.Prepare(o.module, o.config, o.keep, kModuleName, error) || !host.LoadContentPlugin(folder.ModulePath(), error)) {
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
  ModuleOptions o;
  if (int rc = ParseModuleOptions(args, false, o)) return rc;
  PluginFolder folder;
  ModuleHost host;
  if (!StartModule(o, folder, host)) return 1;
  auto fields = host.Fields();
  if (o.json) {
    std::string out = "[";
    for (size_t i = 0; i < fields.size(); ++i) {
      const auto& f = fields[i];
      out += i ? ",\n " : "";
      out += "{\"index\": " + std::to_string(f.index) + ", \"name\": " + JsonString(f.name) +
             ", \"type\": \"" + FieldTypeName(f.type) + "\", \"units\": [";
      for (size_t u = 0; u < f.unitNames.size(); ++u) out += (u ? ", " : "") + JsonString(f.unitNames[u]);
      out += "]}";
    }
    out += "]\n";
    std::fputs(out.c_str(), stdout);
  } else {
    for (const auto& f : fields) {
      std::printf("%d\t%s\t%s\t%s\n", f.index, f.name.c_str(), FieldTypeName(f.type), f.units.c_str());
    }
  }
  host.Unload();
  return 0;
}

int RunValues(const std::vector<std::string>& args) {
  ModuleOptions o;
  if (int rc = ParseModuleOptions(args, true, o)) return rc;
  PluginFolder folder;
  ModuleHost host;
  if (!StartModule(o, folder, host)) return 1;
  auto fields = host.Fields();
  auto entries = EntriesOf(fields);
  const size_t nFiles = o.files.size();

  // results[thread][file][entry]. Each thread asks every file; threads start at different
  // files so that their requests interleave, as several panels of a file manager do.
  std::vector<std::vector<std::vector<ValueResult>>> results(
      static_cast<size_t>(o.threads), std::vector<std::vector<ValueResult>>(nFiles));
  auto work = [&](size_t t) {
    for (size_t k = 0; k < nFiles; ++k) {
      size_t fi = (k + t) % nFiles;
      auto& row = results[t][fi];
      row.reserve(entries.size());
      for (const auto& e : entries) row.push_back(host.Value(o.files[fi], e.field->index, e.unit, o.maxlen));
    }
  };
  if (o.threads == 1) {
    work(0);
  } else {
    std::vector<std::thread> threads;
    for (size_t t = 0; t < static_cast<size_t>(o.threads); ++t) threads.emplace_back(work, t);
    for (auto& th : threads) th.join();
  }

  int rc = 0;
  for (size_t t = 1; t < results.size(); ++t) {
    for (size_t fi = 0; fi < nFiles; ++fi) {
      for (size_t ei = 0; ei < entries.size(); ++ei) {
        if (!(results[t][fi][ei] == results[0][fi][ei])) {
          std::fprintf(stderr, "corvina: thread %zu got another value for %s, field %d: '%s' instead of '%s'\n", t,
                       text::Utf16ToUtf8(o.files[fi]).c_str(), entries[ei].field->index,
                       ValueText(results[t][fi][ei]).c_str(), ValueText(results[0][fi][ei]).c_str());
          rc = 3;
        }
      }
    }
  }

  if (o.json) {
    std::string out = "[";
    for (size_t fi = 0; fi < nFiles; ++fi) {
      out += fi ? ",\n " : "";
      out += "{\"file\": " + JsonString(text::Utf16ToUtf8(o.files[fi])) + ", \"fields\": [";
      for (size_t ei = 0; ei < entries.size(); ++ei) {
        const auto& e = entries[ei];
        const auto& v = results[0][fi][ei];
        out += ei ? ",\n   " : "\n   ";
        out += "{\"index\": " + std::to_string(e.field->index) + ", \"name\": " + JsonString(e.field->name) +
               ", \"unit\": " + JsonString(e.unitName) + ", \"type\": \"" + FieldTypeName(e.field->type) +
               "\", \"result\": \"" + ResultName(v.result) + "\", \"value\": " + ValueJson(v) + "}";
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
        std::printf("%s\t%d\t%s\t%s\t%s\t%s\n", text::Utf16ToUtf8(o.files[fi]).c_str(), e.field->index,
                    e.field->name.c_str(), e.unitName.c_str(), ResultName(v.result), OneLine(ValueText(v)).c_str());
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
  ModuleHost host;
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
