// The lister's script functions. Each reaches the report through the interpreter it is called
// on (a TPasCalcH) and fails, as every native function does, by returning false.
#include "lister/view_script.h"

#include <cmath>
#include <vector>

#include "config/numbers.h"
#include "lister/cover.h"
#include "lister/draw_manager.h"
#include "lister/report.h"
#include "media/codepage.h"
#include "media/media_library.h"
#include "media/stream_kinds.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "scripthost/lang.h"
#include "scripthost/services.h"

namespace corvina::lister {

using media::TMIInfo;
using media::TMIStreamKind;
using script::TPasCalc;
using script::TValue;
using script::TVar;
using script::TVarList;

namespace {

TPasCalcH& Calc(TPasCalc& C) { return static_cast<TPasCalcH&>(C); }
TReport& Report(TPasCalc& C) { return *Calc(C).Handles; }

std::u16string Text(const TVarList& P, int32_t I) { return P[I].Value.ToText(); }

// A Kind argument names a stream kind without its "Stream_" prefix; a name of no kind gives -1,
// which the library answers with empty texts. A number cannot name a kind: the call fails.
bool Kind(const TVarList& P, int32_t I, TMIStreamKind& K) {
  K = media::Stream_General;
  if (I >= P.Count()) return true;
  switch (P[I].Value.Kind()) {
    case script::vkInteger:
    case script::vkInt64:
    case script::vkFloat:
      return false;
    default:
      K = static_cast<TMIStreamKind>(media::StreamKindFromName(Text(P, I)));
      return true;
  }
}

intptr_t Stream(const TVarList& P, int32_t I, intptr_t ADefault) {
  if (I >= P.Count()) return ADefault;
  auto n = config::ParseWholeNumber32(Text(P, I));
  return n ? *n : ADefault;
}

std::u16string Trimmed(const std::u16string& S) { return std::u16string(script::TrimBlanks(S)); }

void AddInfoLine(TReport& R, std::u16string AName, std::u16string AData) {
  auto line = std::make_unique<TListData>(ltInfo, std::move(AName), std::move(AData));
  line->EvenLine = R.Even;
  R.Even = !R.Even;
  R.AddLine(std::move(line));
}

// After the report is full, a view's further lines are dropped and the run is ended, as by EXIT.
bool StopWhenFull(TPasCalc& C) {
  if (Report(C).Full()) C.Stop = true;
  return true;
}

// The library's texts as a view reads them. A value may be of any length (a cover's base64 text
// runs to megabytes): no more is copied than the run may hold in one text, nor than a report can
// hold, and a longer value fails the call as any text past the run's limit does.
size_t MaxValueLength(const TPasCalc& C) {
  const size_t run = C.Limits.MaxStringLength;
  return run != 0 && run < kMaxReportChars ? run : kMaxReportChars;
}
std::u16string Checked(std::u16string AValue, bool ATruncated) {
  if (ATruncated) throw script::EStringLimit();
  return AValue;
}
std::u16string ByName(TPasCalc& C, const std::u16string& AParam, TMIStreamKind K, intptr_t AStream, TMIInfo AInfo) {
  bool cut = false;
  std::u16string v = Report(C).MediaLib->GetValue(AParam, K, AStream, AInfo, MaxValueLength(C), &cut);
  return Checked(std::move(v), cut);
}
std::u16string ByIndex(TPasCalc& C, int32_t AIndex, TMIStreamKind K, intptr_t AStream, TMIInfo AInfo) {
  bool cut = false;
  std::u16string v = Report(C).MediaLib->GetValueI(AIndex, K, AStream, AInfo, MaxValueLength(C), &cut);
  return Checked(std::move(v), cut);
}

// The value of Param (an index or a name) in stream AStream of kind K.
std::u16string ParamValue(TPasCalc& C, const std::u16string& AParam, TMIStreamKind K, intptr_t AStream,
                          TMIInfo AInfo) {
  if (auto index = ParamIndex(AParam)) return ByIndex(C, *index, K, AStream, AInfo);
  return ByName(C, AParam, K, AStream, AInfo);
}

bool LineAddText(TPasCalc& C, TVarList& P, TVar&) {
  if (P.Count() < 1) return false;
  AddInfoLine(Report(C), Text(P, 0), P.Count() == 2 ? Text(P, 1) : std::u16string());
  return StopWhenFull(C);
}

bool LineAddField(TPasCalc& C, TVarList& P, TVar&) {
  if (P.Count() < 1) return false;
  TMIStreamKind K;
  if (!Kind(P, 1, K)) return false;
  const intptr_t S = Stream(P, 2, 0);
  TReport& R = Report(C);
  const std::u16string param = Text(P, 0);
  const std::u16string displayName = ByName(C, param, K, S, media::Info_Name_Text);
  std::u16string data = ByName(C, param, K, S, media::Info_Text);
  std::u16string unit = Trimmed(ByName(C, param, K, S, media::Info_Measure_Text));
  const scripthost::TLangHost& lang = R.Services->Lang;
  std::u16string name = lang.GetField(param, displayName);
  const std::u16string& fix = Calc(C).FixCPFields;
  if (!fix.empty() && fix.find(platform::UpperCaseUnicode(param + u"|")) != std::u16string::npos) {
    // A value whose code page is repaired is the file's own text, unit and all: no word of it is
    // the library's to translate.
    if (!unit.empty()) data += u' ' + unit;
    data = media::RepairCodepage(data);
  } else {
    // The library's words: a display form's value, and the unit (never looked up as a name).
    if (scripthost::IsDisplayForm(param)) data = lang.GetValueText(data);
    if (!unit.empty()) data += u' ' + lang.GetValueText(unit);
  }
  AddInfoLine(R, std::move(name), std::move(data));
  return StopWhenFull(C);
}

bool LineAddHeader(TPasCalc& C, TVarList& P, TVar&) {
  if (P.Count() < 1) return false;
  TLineType type = ltHeader;
  if (P.Count() == 2) {
    int32_t level;
    if (!P[1].Value.ToInteger(level)) return false;
    if (level == 2) type = ltSubHeader;
  }
  TReport& R = Report(C);
  R.AddLine(std::make_unique<TListData>(type, Text(P, 0), std::u16string()));
  R.Even = false;
  return StopWhenFull(C);
}

bool LineAddCover(TPasCalc& C, TVarList& P, TVar&) {
  TReport& R = Report(C);
  const auto& options = R.DM->DrawInfo.Options;
  std::u16string caption = P.Count() >= 1 ? Text(P, 0) : std::u16string();
  int32_t x = options[doInfoMargin], y = kDefaultCoverY;
  if (P.Count() >= 2)
    if (auto n = config::ParseWholeNumber32(Text(P, 1))) x = *n;
  if (P.Count() >= 3)
    if (auto n = config::ParseWholeNumber32(Text(P, 2))) y = *n;
  R.AddCoverLine(std::move(caption), x, y);
  return StopWhenFull(C);
}

bool Get(TPasCalc& C, TVarList& P, TVar& Res) {
  if (P.Count() < 1) return false;
  TMIStreamKind K;
  if (!Kind(P, 1, K)) return false;
  const std::u16string param = Text(P, 0);
  std::u16string value = ParamValue(C, param, K, Stream(P, 2, 0), media::Info_Text);
  // A display form (Channel(s)/String) is the library's text for reading: a view shows it in the
  // user's words. The parameter itself (Channel(s)), or one chosen by index, is the library's.
  if (!ParamIndex(param) && scripthost::IsDisplayForm(param)) value = Report(C).Services->Lang.GetValueText(value);
  Res.Value = TValue::String(std::move(value));
  return true;
}

bool GetID(TPasCalc& C, TVarList& P, TVar& Res) {
  if (P.Count() < 3) return false;
  int32_t index, stream;
  TMIStreamKind K;
  if (!P[0].Value.ToInteger(index) || !Kind(P, 1, K) || !P[2].Value.ToInteger(stream)) return false;
  Res.Value = TValue::String(ByIndex(C, index, K, stream, media::Info_Name));
  return true;
}

bool GetName(TPasCalc& C, TVarList& P, TVar& Res) {
  if (P.Count() < 1) return false;
  TMIStreamKind K;
  if (!Kind(P, 1, K)) return false;
  TReport& R = Report(C);
  const std::u16string param = Text(P, 0);
  std::u16string key = param;
  if (auto index = ParamIndex(param)) key = ByIndex(C, *index, K, 0, media::Info_Name);
  const std::u16string def = ParamValue(C, param, K, 0, media::Info_Name_Text);
  Res.Value = TValue::String(R.Services->Lang.GetField(Trimmed(key), def));
  return true;
}

bool GetUnit(TPasCalc& C, TVarList& P, TVar& Res) {
  if (P.Count() < 1) return false;
  TMIStreamKind K;
  if (!Kind(P, 1, K)) return false;
  TReport& R = Report(C);
  const std::u16string unit = Trimmed(ParamValue(C, Text(P, 0), K, 0, media::Info_Measure_Text));
  Res.Value = TValue::String(R.Services->Lang.GetValueText(unit));
  return true;
}

bool GetCount(TPasCalc& C, TVarList& P, TVar& Res) {
  if (P.Count() < 1) return false;
  TMIStreamKind K;
  if (!Kind(P, 0, K)) return false;
  const intptr_t S = P.Count() == 2 ? Stream(P, 1, -1) : -1;
  // The library answers a size; a count beyond the script's integers is no count a file has.
  const size_t n = Report(C).MediaLib->CountGet(K, S);
  Res.Value = TValue::Integer(n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
  return true;
}

bool DisplayOption(TPasCalc& C, TVarList& P, TVar&) {
  std::vector<std::u16string> args;
  args.reserve(static_cast<size_t>(P.Count()));
  for (const TVar& v : P) args.push_back(v.Value.ToText());
  return Report(C).DM->DisplayOption(args);
}

// The library keeps its settings (Cover_Data, Language, Inform, ParseSpeed, ReadByHuman, ...) for
// the whole process: set by a view, they would change the content plugin's columns and their cache
// rows, and every later report. A view may ask the library (Info_..., ..._Get) and set the options
// of the report's own instance (File_...); any other option succeeds and changes nothing.
bool ViewMayPassOption(std::u16string_view AOption) {
  auto startsWith = [&](std::u16string_view APrefix) {
    return AOption.size() >= APrefix.size() && text::EqualsIgnoreAsciiCase(AOption.substr(0, APrefix.size()), APrefix);
  };
  auto endsWith = [&](std::u16string_view ASuffix) {
    return AOption.size() >= ASuffix.size() &&
           text::EqualsIgnoreAsciiCase(AOption.substr(AOption.size() - ASuffix.size()), ASuffix);
  };
  return startsWith(u"Info_") || startsWith(u"File_") || endsWith(u"_Get");
}

bool MediaInfoOption(TPasCalc& C, TVarList& P, TVar& Res) {
  if (P.Count() < 1) return false;
  const std::u16string option = Text(P, 0);
  if (!ViewMayPassOption(option)) {
    Res.Value = TValue::String(u"");
    return true;
  }
  Res.Value = TValue::String(Report(C).MediaLib->Option(option, P.Count() == 2 ? Text(P, 1) : std::u16string()));
  return true;
}

bool FixCodepage(TPasCalc& C, TVarList& P, TVar&) {
  if (P.Count() < 1) return false;
  std::u16string& fix = Calc(C).FixCPFields;
  for (const TVar& v : P) {
    fix += v.Value.ToText();
    fix += u'|';
  }
  fix = platform::UpperCaseUnicode(fix);
  return true;
}

}  // namespace

std::optional<int32_t> ParamIndex(const std::u16string& AText) {
  double v;
  if (!script::TextToFloat(script::TrimBlanks(AText), v) || !std::isfinite(v)) return std::nullopt;
  const double t = std::trunc(v);
  if (t == -1 || t < INT32_MIN || t > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(t);
}

void RegisterListerFunctions(TPasCalcH& ACalc) {
  ACalc.SetFunction(u"LineAddText", LineAddText);
  ACalc.SetFunction(u"LineAddField", LineAddField);
  ACalc.SetFunction(u"LineAddHeader", LineAddHeader);
  ACalc.SetFunction(u"LineAddCover", LineAddCover);
  ACalc.SetFunction(u"Get", Get);
  ACalc.SetFunction(u"GetID", GetID);
  ACalc.SetFunction(u"GetName", GetName);
  ACalc.SetFunction(u"GetUnit", GetUnit);
  ACalc.SetFunction(u"GetCount", GetCount);
  ACalc.SetFunction(u"DisplayOption", DisplayOption);
  ACalc.SetFunction(u"MediaInfoOption", MediaInfoOption);
  ACalc.SetFunction(u"FixCodepage", FixCodepage);
}

}  // namespace corvina::lister
