// corvina cache: what the content plugin's cache database holds, and its upkeep (removing the
// rows of files that are gone or changed, compacting the file). The configuration says where the
// database is and which SQLite library to use, as it does for the plugin.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "config/options.h"
#include "config/paths.h"
#include "config/xml.h"
#include "content/cache_file.h"
#include "content/fields.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "plugin_folder.h"

namespace corvina::tool {

namespace {

#if defined(_WIN32) && defined(_WIN64)
// Used only to form a module path from which the configuration's paths are computed; the plugin
// itself is not loaded here.
constexpr const char16_t* kContentName = u"Corvina.wdx64";
#else
constexpr const char16_t* kContentName = u"Corvina.wdx";
#endif

std::string U8(const std::u16string& s) { return text::Utf16ToUtf8(s); }

// The separator goes in front of a name once something has been written, so "a" and "b" give "a,
// b" and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

int RunCache(const std::vector<std::string>& args) {
  std::u16string configFile;
  std::string action;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--config") {
      const std::string* v = OptionValue(args, i);
      if (v == nullptr) return 2;
      configFile = platform::AbsolutePath(text::Utf8ToUtf16(*v));
    } else if ((args[i] == "stats" || args[i] == "purge" || args[i] == "vacuum") && action.empty()) {
      action = args[i];
    } else {
      std::fprintf(stderr, "corvina: cache: unexpected argument %s\n", args[i].c_str());
      return 2;
    }
  }
  if (action.empty()) {
    std::fprintf(stderr, "corvina: cache needs stats, purge or vacuum\n");
    return 2;
  }

  // The configuration's folder stands for the plugin folder: a relative BasePath or SqlitePath
  // is found there, as the plugin finds it beside itself.
  const std::u16string toolFolder = platform::FolderOf(platform::ModuleFileName());
  std::u16string moduleFile;
  if (configFile.empty()) {
    TDefaultPlugin d = FindDefaultPlugin(toolFolder, kContentName);
    if (!d.Note.empty()) std::fprintf(stderr, "%s\n", d.Note.c_str());
    moduleFile = d.Module;
    configFile = d.Config;
  }
  config::ModulePaths paths =
      config::ComputeModulePaths(configFile.empty() ? moduleFile : platform::FolderOf(configFile) + kContentName);
  if (!configFile.empty()) paths.ConfigFileName = configFile;
  config::SetPaths(paths);
  config::XmlDocument doc;
  if (!doc.LoadFile(paths.ConfigFileName)) {
    std::fprintf(stderr, "corvina: cannot read the configuration %s\n", U8(paths.ConfigFileName).c_str());
    return 1;
  }
  config::ReadOptions(config::ChildElement(doc.Root(), "options"));
  content::TFieldHost host;
  content::ReadSources(config::ChildElement(doc.Root(), "sources"), host);
  std::vector<std::string> sources;
  for (const auto& s : host.FSources) sources.push_back(s->FSourceName);

  try {
    // A library kept beside the tool (Windows) serves when the configuration's folder has none.
    content::CacheFile cache(sources, toolFolder + config::kDefaultSqlitePath);
    if (action == "stats") {
      content::CacheStats s = cache.Stats();
      std::printf("cache    %s\n", U8(cache.Path()).c_str());
      if (!config::Options().UseBase) std::printf("note     UseBase is off: the plugin does not use this cache now\n");
      std::printf("rows     %lld", static_cast<long long>(s.rows));
      if (s.toRefresh > 0) std::printf(" (%lld to be read again for sources added since)", static_cast<long long>(s.toRefresh));
      std::printf("\nsize     %lld bytes (%lld free, which vacuum gives back)\n", static_cast<long long>(s.fileBytes),
                  static_cast<long long>(s.freeBytes));
      std::printf("sources  %zu%s%s", s.sources.size(), s.sources.empty() ? "" : ": ", Join(s.sources).c_str());
      if (!s.unusedSources.empty()) std::printf(" (not in the configuration: %s)", Join(s.unusedSources).c_str());
      std::printf("\noldest   %s\n", s.oldestFile ? (*s.oldestFile + " (row " + std::to_string(s.oldestId) + ")").c_str()
                                                  : "none");
    } else if (action == "purge") {
      content::PurgeResult r = cache.Purge();
      std::printf("%s: %lld rows checked, %lld removed (%lld files gone, %lld with another size)",
                  U8(cache.Path()).c_str(), static_cast<long long>(r.checked),
                  static_cast<long long>(r.missing + r.sizeChanged), static_cast<long long>(r.missing),
                  static_cast<long long>(r.sizeChanged));
      if (r.unreachable > 0)
        std::printf("; %lld kept whose folder is not there", static_cast<long long>(r.unreachable));
      if (r.unreadable > 0) std::printf("; %lld kept whose file cannot be read now", static_cast<long long>(r.unreadable));
      std::printf("\n");
    } else {
      content::VacuumResult r = cache.Vacuum();
      std::printf("%s: compacted from %lld to %lld bytes\n", U8(cache.Path()).c_str(),
                  static_cast<long long>(r.bytesBefore), static_cast<long long>(r.bytesAfter));
    }
  } catch (const content::CacheFileError& e) {
    std::fprintf(stderr, "corvina: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace corvina::tool
