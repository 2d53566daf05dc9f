// The `columns` reader.
#include "content/columns.h"

#include "config/options.h"
#include "log/threaded_log.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::content {

namespace {

// Scripts are held as the host's 8-bit texts would hold them: characters the ANSI code page
// lacks become '?'.
std::string ThroughAnsi(const std::string& utf8) {
  return text::Utf16ToUtf8(platform::AnsiToUtf16(platform::Utf16ToAnsi(text::Utf8ToUtf16(utf8))));
}

// Carries what ReadFormula decided until SetFormula copies it into a field or unit.
struct Formula {
  TFormulaType kind;
  std::string text;
};

// The type attribute is compared without regard to ASCII case. A missing or unknown type ends as
// ftSingle, where the text is taken as a source name.
Formula ReadFormula(config::XmlNode e, const ListExistsFn& listExists) {
  std::string text = config::FormulaText(e);
  std::string type = config::ReadAttrText(e, "type", "");
  if (text::EqualsIgnoreAsciiCase(type, "script")) return {ftScript, ThroughAnsi(text)};
  if (text::EqualsIgnoreAsciiCase(type, "template")) return {ftTemplate, text};
  if (text::EqualsIgnoreAsciiCase(type, "list")) {
    std::string list = config::ReadAttrText(e, "list", "");
    // A list formula becomes a script: text Codec with list Names gives
    // Output:=GetListValue('Names', Codec, Codec); so the text is evaluated as a script
    // expression. An empty listExists counts as "no such list".
    if (listExists && listExists(list))
      return {ftScript, ThroughAnsi("Output:=GetListValue('" + list + "', " + text + ", " + text + ");")};
    log::DebugLog(u"Error, list with that name is not exists: " +
                  text::Utf8ToUtf16(config::ReadAttrText(e, "name", "")));
    // The column stays in place and shows "Error", so the indexes of later columns do not shift.
    return {ftError, text};
  }
  return {ftSingle, text};
}

void SetFormula(TUFData& u, const Formula& f, script::TPasCalc& calc) {
  u.FFormula = f.text;
  u.FFormulaType = f.kind;
  u.Formula16 = text::Utf8ToUtf16(f.text);
  // EvaluateScript runs Compiled16, not the formula text, so a script formula changed later has to
  // pass through here again.
  if (f.kind == ftScript) {
    u.Compiled16 = calc.Parse(u.Formula16);
    u.FCompiled = text::Utf16ToUtf8(u.Compiled16);
  }
}

}  // namespace

void ReadColumns(config::XmlNode node, TFieldHost& host, script::TPasCalc& calc, const ListExistsFn& listExists) {
  if (!node) {
    config::DetailLog(u"Missed columns node in the XML file.");
    return;
  }
  for (config::XmlNode c = node.first_child(); c; c = c.next_sibling()) {
    if (config::NameIs(c, "separator")) {
      // A separator takes up a field index like a column does.
      host.AddField("-", 8);
      continue;
    }
    if (!config::NameIs(c, "column")) continue;
    auto name = config::Attribute(c, "name");
    if (!name) {
      config::DetailLog(u"Missed 'name' attribute in column definition. Column skipped.");
      continue;
    }
    TField* f = host.AddField(*name, FieldTypeFromName(config::ReadAttrText(c, "coltype", "ft_string")));
    bool hasUnits = false;
    for (config::XmlNode u = c.first_child(); u; u = u.next_sibling()) {
      if (!config::NameIs(u, "unit")) continue;
      // The first unit makes the field ftUnits. Its own formula is then not read, and the units
      // carry the values.
      if (!hasUnits) f->FFormulaType = ftUnits;
      hasUnits = true;
      TUFData* unit = f->AddUnit(config::ReadAttrText(u, "name", ""));
      SetFormula(*unit, ReadFormula(u, listExists), calc);
    }
    if (!hasUnits) SetFormula(*f, ReadFormula(c, listExists), calc);
  }
}

}  // namespace corvina::content
