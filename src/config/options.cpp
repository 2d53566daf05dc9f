// Module options.
#include "config/options.h"

#include <algorithm>
#include <mutex>

#include "config/paths.h"
#include "log/threaded_log.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::config {

const char16_t* const kDefaultFormats =
    u"AVI,DIVX,MPEG,MPE,MPA,DAT,MPG,ASF,VOB,MKV,OGM,M2TS,TS,MTS,MP1,MP2,MP3,MP4,M4A,M4V,AVC,FLV,WAV,"
    u"AIFF,OGG,WMA,MOV,WMV,QT,AC3,DTS,AU,D2V,RA,RM,APE,FLAC,MKA";
#ifdef _WIN32
const char16_t* const kDefaultMediaInfoPath = u"MediaInfo.dll";
const char16_t* const kDefaultSqlitePath = u"Sqlite3.dll";
#else
const char16_t* const kDefaultMediaInfoPath = u"libmediainfo.so.0";
const char16_t* const kDefaultSqlitePath = u"libsqlite3.so.0";
#endif

namespace {
// Held while g_read and g_options are set or reset, so two callers racing to read first can't both
// fill the options.
std::mutex g_optionsLock;
bool g_read = false;
TOptions g_options;

// The default makes a round trip through UTF-8 because the XML reader works in that encoding.
std::u16string ChildText16(XmlNode node, const char* name, const char16_t* def) {
  return text::Utf8ToUtf16(ReadChildText(node, name, text::Utf16ToUtf8(def)));
}
}  // namespace

// Each entry ends up between a dot and a bar, the last one included, so a search for ".MP|"
// doesn't hit ".MP4|". An empty text gives ".|".
std::u16string FormatsMatchForm(const std::u16string& formats) {
  std::u16string out = u".";
  for (char16_t c : formats) {
    if (c == u',') out += u"|.";
    else out += c;
  }
  out += u'|';
  return out;
}

void ReadOptions(XmlNode node) {
  std::lock_guard<std::mutex> lock(g_optionsLock);
  if (g_read) return;
  TOptions o;
  std::u16string formats = kDefaultFormats;
  o.MissedField = u"<missed>";
  std::u16string basePath = u"base.db";
  o.SqlitePathText = kDefaultSqlitePath;
  o.MediaInfoPathText = kDefaultMediaInfoPath;
  o.MultiSeparator = u" / ";
  if (node) {
    formats = ChildText16(node, "Formats", kDefaultFormats);
    o.UseBase = ReadChildBool(node, "UseBase", false);
    o.DebugMode = ReadChildInteger(node, "DebugMode", 0);
    o.MissedField = ChildText16(node, "MissedField", u"<missed>");
    basePath = ChildText16(node, "BasePath", u"base.db");
    o.MemoryBase = ReadChildBool(node, "MemoryBase", false);
    o.DataAutoUpdate = ReadChildBool(node, "DataAutoUpdate", false);
    o.SqlitePathText = ChildText16(node, "SqlitePath", kDefaultSqlitePath);
    o.MediaInfoPathText = ChildText16(node, "MediaInfoPath", kDefaultMediaInfoPath);
    o.MultiSeparator = ChildText16(node, "MultiSeparator", u" / ");
    XmlNode mi = ChildElement(node, "MediaInfoOptions");
    for (XmlNode el = mi.first_child(); el; el = el.next_sibling()) {
      if (el.type() != pugi::node_element || !NameIs(el, "Option")) continue;
      o.MediaInfoOptions.emplace_back(text::Utf8ToUtf16(Attribute(el, "name").value_or("")),
                                      text::Utf8ToUtf16(ElementText(el)));
    }
    o.ScriptStepLimit = std::max(0, ReadChildInteger(node, "ScriptStepLimit", 0));
    o.ScriptTimeLimit = std::max(0, ReadChildInteger(node, "ScriptTimeLimit", 0));
    o.ScriptStringLimit = std::max(0, ReadChildInteger(node, "ScriptStringLimit", 0));
    // A negative count means nothing sensible: the automatic choice. More threads than the
    // library could use are as many as it can.
    const int32_t threads = ReadChildInteger(node, "ReadAheadThreads", kReadAheadAutomatic);
    o.ReadAheadThreads = threads < 0 ? kReadAheadAutomatic : std::min(threads, kMaxReadAheadThreads);
    const int32_t limit = ReadChildInteger(node, "ReadAheadLimit", kDefaultReadAheadLimit);
    o.ReadAheadLimit = limit < 0 ? kDefaultReadAheadLimit : limit;
  }
  o.Formats = FormatsMatchForm(formats);
  o.MediaInfoPath = ExpandOptionPath(o.MediaInfoPathText);
  o.BasePath = ExpandOptionPath(basePath);
  o.SqlitePath = ExpandOptionPath(o.SqlitePathText);
  g_options = std::move(o);
  log::SetDebugFlag(g_options.DebugMode != 0);
  g_read = true;
}

// Before ReadOptions has run, this gives the member defaults: empty paths and an empty match form.
const TOptions& Options() { return g_options; }
bool OptionsRead() {
  std::lock_guard<std::mutex> lock(g_optionsLock);
  return g_read;
}

bool FormatsTest(const std::u16string& matchForm, const std::u16string& fileName) {
  std::u16string ext = ExtensionOf(fileName);
  if (ext.empty()) return false;
  // Only the file's extension is upper-cased, so an entry written in lower case in the match form
  // finds no file.
  std::u16string needle = text::AsciiUpper(ext) + u"|";
  return matchForm.find(needle) != std::u16string::npos;
}

bool FormatsTest(const std::u16string& fileName) { return FormatsTest(g_options.Formats, fileName); }

std::optional<std::u16string> ResolveLibraryFile(const std::u16string& expandedPath,
                                                 const std::u16string& writtenText) {
  if (platform::FileExists(expandedPath)) return expandedPath;
  // Starts from the written text because expandedPath may already carry the plugin folder, which
  // would keep the system loader from searching by bare name.
  std::u16string bare = ExpandEnvVars(writtenText);
  if (platform::SystemLibraryAvailable(bare)) return bare;
  return std::nullopt;
}

void DetailLog(const std::u16string& msg) {
  if (DetailMode()) log::DebugLog(msg);
}

void ResetOptionsForTesting() {
  std::lock_guard<std::mutex> lock(g_optionsLock);
  g_read = false;
  // Overwrites the object in place, so a reference taken earlier from Options() now shows the
  // defaults.
  g_options = TOptions{};
  log::SetDebugFlag(false);
}

}  // namespace corvina::config
