// Sources, fields and the `sources` reader.
#include "content/fields.h"

#include "config/names.h"
#include "config/options.h"
#include "hostapi/contplug.h"
#include "log/threaded_log.h"
#include "media/stream_kinds.h"
#include "platform/text.h"

namespace corvina::content {

using namespace hostapi;  // the host's result codes and field types

namespace {

// 255 for a context that names no stream kind.
uint8_t ContextFromName(const std::string& context) {
  int kind = media::StreamKindFromName(text::Utf8ToUtf16(context));
  return kind < 0 ? 255 : static_cast<uint8_t>(kind);
}

}  // namespace

std::string TSource::GetUTF8Value() const { return text::Utf16ToUtf8(FValue); }
void TSource::SetUTF8Value(const std::string& value) { FValue = text::Utf8ToUtf16(value); }

// The unit belongs to the field. The returned pointer stays valid while further units are added,
// because the vector holds pointers and not the objects.
TUFData* TField::AddUnit(std::string AUnitName) {
  FUnits.push_back(std::make_unique<TUFData>(std::move(AUnitName)));
  return FUnits.back().get();
}

TSource* TFieldHost::AddSource(std::string ASourceName, std::string AMLFieldName) {
  FSources.push_back(std::make_unique<TSource>(std::move(ASourceName), std::move(AMLFieldName)));
  TSource* s = FSources.back().get();
  // Taken from the stored name, since ASourceName has been moved from. Code that changes
  // FSourceName later must renew Name16 too, as templates search for that one.
  s->Name16 = text::Utf8ToUtf16(s->FSourceName);
  return s;
}

TField* TFieldHost::AddField(std::string AFieldName, int32_t AFieldType) {
  FFields.push_back(std::make_unique<TField>(std::move(AFieldName), AFieldType));
  return FFields.back().get();
}

// Sources read before an invalid one stay in host even when the result is false.
bool ReadSources(config::XmlNode node, TFieldHost& host) {
  if (!node) {
    config::DetailLog(u"ERROR: Missed \"sources\" node in the XML file.");
    return false;
  }
  for (config::XmlNode c = node.first_child(); c; c = c.next_sibling()) {
    if (!config::NameIs(c, "source")) continue;
    auto name = config::Attribute(c, "name");
    auto field = config::Attribute(c, "field");
    // An element without a name or field is passed over, while a bad name below ends the whole
    // reading.
    if (!name || !field) continue;
    if (!config::IsValidConfigName(*name)) {
      config::DetailLog(u"Wrong symbol in the source name \"" + text::Utf8ToUtf16(*name) +
                u"\".\r\rOnly latin letters, digits and underscore are allowed.");
      return false;
    }
    // These are the fixed columns of the cache's files table, whose other columns are taken as
    // sources. Case is ignored here as it is there.
    for (const char* reserved : {"ID", "FileName", "Size", "Modified"}) {
      if (text::EqualsIgnoreAsciiCase(*name, reserved)) {
        config::DetailLog(u"\"ID\", \"FileName\", \"Size\" and \"Modified\" names are reserved and not allowed to be source names.");
        return false;
      }
    }
    TSource* s = host.AddSource(*name, *field);
    s->FContext = ContextFromName(config::ReadAttrText(c, "context", "General"));
    auto stream = config::Attribute(c, "stream");
    // "*" selects all streams as -1; without the attribute it is stream 0.
    s->FStreamID = (stream && *stream == "*") ? -1 : config::ReadAttrInteger(c, "stream", 0);
    s->FPostProcess = text::EqualsIgnoreAsciiCase(config::ReadAttrText(c, "process", ""), "fix_cp") ? ptFixCodepage : 0;
  }
  return true;
}

// "FT_DATETIME" or a misspelt type is no error: the field becomes ft_string.
int32_t FieldTypeFromName(const std::string& name) {
  if (name == "ft_string") return ft_string;
  if (name == "ft_numeric_32") return ft_numeric_32;
  if (name == "ft_numeric_64") return ft_numeric_64;
  if (name == "ft_datetime") return ft_datetime;
  return ft_string;
}

}  // namespace corvina::content
