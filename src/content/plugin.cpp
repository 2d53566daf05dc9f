// The content plugin: initialization sequence, shutdown and the content exports.
#include "content/plugin.h"

#include <memory>
#include <mutex>

#include "config/options.h"
#include "config/paths.h"
#include "config/xml.h"
#include "content/contplug.h"
#include "log/threaded_log.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::content {

using log::DebugLog;

namespace {

void DetailLog(const std::u16string& msg) {
  if (config::DetailMode()) DebugLog(msg);
}

}  // namespace

void InitModulePaths() {
  config::SetPaths(config::ComputeModulePaths(platform::ModuleFileName()));
  const auto& p = config::Paths();
  if (!platform::FileExists(p.ConfigFileName) && platform::FileExists(p.SampleConfigFileName))
    platform::CopyFileNoOverwrite(p.SampleConfigFileName, p.ConfigFileName);
}

void InitializePlugin() {
  const auto& paths = config::Paths();
  config::XmlDocument doc;
  if (!doc.LoadFile(paths.ConfigFileName)) {
    platform::ShowErrorMessage(kConfigErrorText, kCaption);
    return;
  }
  config::XmlNode root = doc.Root();
  config::ReadOptions(config::ChildElement(root, "options"));
  // The log is created once per module: a later ContentSetDefaultParams must not empty the file
  // or bring back one the user deleted.
  if (log::DebugFlag() && !log::LogObjectExists()) {
    log::SetLogObject(std::make_unique<log::TThreadedLog>(paths.PluginPath + kLogFileName,
                                                          log::loDateTime | log::loThread));
  }
  DebugLog(u"Initializing...");
  const auto& opts = config::Options();
  auto mediaInfo = config::ResolveLibraryFile(opts.MediaInfoPath, opts.MediaInfoPathText);
  if (!mediaInfo) {
    DetailLog(u"Can't find MediaInfo.dll");
    return;
  }
  // Steps that create the MediaInfo wrapper, the interpreter, lists, language, function
  // libraries, sources, cache and columns are added by the layers that provide them.
  DebugLog(u"Initialized.");
}

void FinalizePlugin() {
  DebugLog(u"Successfuly shutdown.");
  log::SetLogObject(nullptr);
}

int32_t GetSupportedField(int32_t FieldIndex, char* FieldName, char* Units, int32_t maxlen) {
  return ft_nomorefields;
}

int32_t GetValueW(const char16_t* FileName, int32_t FieldIndex, int32_t UnitIndex, void* FieldValue,
                  int32_t maxlen, int32_t flags) {
  return ft_nosuchfield;
}

int32_t GetValueA(const char* FileName, int32_t FieldIndex, int32_t UnitIndex, void* FieldValue,
                  int32_t maxlen, int32_t flags) {
  return ft_nosuchfield;
}

}  // namespace corvina::content
