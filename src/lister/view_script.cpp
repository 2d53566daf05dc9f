// The lister's script functions. Each is bound, when it is registered, to what it works on (the
// report of the run, the file's library, the language, the run's FixCodepage names), reads its
// arguments through one checker (TArgs) and fails one way: by throwing EBadCall, which the binding
// turns into the failed call every native function gives ("Invalid parameters, function ...").
// A text beyond the run's limits is the interpreter's own error (EStringLimit).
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

// A call's arguments are not what the function takes.
struct EBadCall {};

// What every lister function works on, resolved once per run.
struct TViewCall {
  TPasCalcH& Calc;
  TReport& Report;
  media::TMediaLibrary& Library;
  const scripthost::TLangHost& Lang;
};

// The arguments of one call, checked as they are read; every check that fails throws EBadCall.
class TArgs {
 public:
  // At least AMin arguments.
  TArgs(const TVarList& AParams, int32_t AMin) : FParams(AParams) {
    if (FParams.Count() < AMin) throw EBadCall{};
  }
  int32_t Count() const { return FParams.Count(); }
  bool Has(int32_t I) const { return I < Count(); }
  std::u16string Text(int32_t I) const { return Has(I) ? FParams[I].Value.ToText() : std::u16string(); }
  // An integer, or what reads as one.
  int32_t Integer(int32_t I) const {
    int32_t n;
    if (!Has(I) || !FParams[I].Value.ToInteger(n)) throw EBadCall{};
    return n;
  }
  // A whole number written as text (decimal or hexadecimal); ADefault when absent or no number.
  int32_t Whole(int32_t I, int32_t ADefault) const {
    if (!Has(I)) return ADefault;
    auto n = config::ParseWholeNumber32(Text(I));
    return n ? *n : ADefault;
  }
  // A Kind argument names a stream kind without its "Stream_" prefix; a name of no kind gives -1,
  // which the library answers with empty texts; absent, the general stream. A number cannot name
  // a kind.
  TMIStreamKind Kind(int32_t I) const {
    if (!Has(I)) return media::Stream_General;
    switch (FParams[I].Value.Kind()) {
      case script::vkInteger:
      case script::vkInt64:
      case script::vkFloat:
        throw EBadCall{};
      default:
        return static_cast<TMIStreamKind>(media::StreamKindFromName(Text(I)));
    }
  }
  // The texts of all arguments.
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> out;
    out.reserve(static_cast<size_t>(Count()));
    for (const TVar& v : FParams) out.push_back(v.Value.ToText());
    return out;
  }

 private:
  const TVarList& FParams;
};

using TViewFunction = void (*)(TViewCall& AView, const TArgs& AArgs, TVar& AResult);

// The minimum count each function checks before its body runs.
struct TBinding {
  const char16_t* Name;
  int32_t MinArgs;
  TViewFunction Function;
};

std::u16string Trimmed(const std::u16string& S) { return std::u16string(script::TrimBlanks(S)); }

// After the report is full, a view's further lines are dropped and the run is ended, as by EXIT.
void StopWhenFull(TViewCall& V) {
  if (V.Report.Full()) V.Calc.Stop = true;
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
std::u16string ByName(TViewCall& V, const std::u16string& AParam, TMIStreamKind K, intptr_t AStream, TMIInfo AInfo) {
  bool cut = false;
  std::u16string v = V.Library.GetValue(AParam, K, AStream, AInfo, MaxValueLength(V.Calc), &cut);
  return Checked(std::move(v), cut);
}
std::u16string ByIndex(TViewCall& V, int32_t AIndex, TMIStreamKind K, intptr_t AStream, TMIInfo AInfo) {
  bool cut = false;
  std::u16string v = V.Library.GetValueI(AIndex, K, AStream, AInfo, MaxValueLength(V.Calc), &cut);
  return Checked(std::move(v), cut);
}

// The value of Param (an index or a name) in stream AStream of kind K.
std::u16string ParamValue(TViewCall& V, const std::u16string& AParam, TMIStreamKind K, intptr_t AStream,
                          TMIInfo AInfo) {
  if (auto index = ParamIndex(AParam)) return ByIndex(V, *index, K, AStream, AInfo);
  return ByName(V, AParam, K, AStream, AInfo);
}

void LineAddText(TViewCall& V, const TArgs& A, TVar&) {
  V.Report.AddInfoLine(A.Text(0), A.Count() == 2 ? A.Text(1) : std::u16string());
  StopWhenFull(V);
}

void LineAddField(TViewCall& V, const TArgs& A, TVar&) {
  const TMIStreamKind K = A.Kind(1);
  const intptr_t S = A.Whole(2, 0);
  const std::u16string param = A.Text(0);
  const std::u16string displayName = ByName(V, param, K, S, media::Info_Name_Text);
  std::u16string data = ByName(V, param, K, S, media::Info_Text);
  std::u16string unit = Trimmed(ByName(V, param, K, S, media::Info_Measure_Text));
  std::u16string name = V.Lang.GetField(param, displayName);
  const std::u16string& fix = V.Calc.FixCPFields;
  if (!fix.empty() && fix.find(platform::UpperCaseUnicode(param + u"|")) != std::u16string::npos) {
    // A value whose code page is repaired is the file's own text, unit and all: no word of it is
    // the library's to translate.
    if (!unit.empty()) data += u' ' + unit;
    data = media::RepairCodepage(data);
  } else {
    // The library's words: a display form's value, and the unit (never looked up as a name).
    if (scripthost::IsDisplayForm(param)) data = V.Lang.GetValueText(data);
    if (!unit.empty()) data += u' ' + V.Lang.GetValueText(unit);
  }
  V.Report.AddInfoLine(std::move(name), std::move(data));
  StopWhenFull(V);
}

void LineAddHeader(TViewCall& V, const TArgs& A, TVar&) {
  const bool sub = A.Count() == 2 && A.Integer(1) == 2;
  V.Report.AddHeaderLine(A.Text(0), sub ? ltSubHeader : ltHeader);
  StopWhenFull(V);
}

void LineAddCover(TViewCall& V, const TArgs& A, TVar&) {
  const int32_t x = A.Whole(1, V.Report.Drawing().DrawInfo.Options[doInfoMargin]);
  const int32_t y = A.Whole(2, kDefaultCoverY);
  V.Report.AddCoverLine(A.Text(0), x, y);
  StopWhenFull(V);
}

// Get gives the library's own text in every language, so that a view's tests of a value
// (if Get('ScanType/String', 'Video') = 'Interlaced') hold whatever language the user reads.
void Get(TViewCall& V, const TArgs& A, TVar& Res) {
  Res.Value = TValue::String(ParamValue(V, A.Text(0), A.Kind(1), A.Whole(2, 0), media::Info_Text));
}

// GetTranslated is Get for showing: a display form (Channel(s)/String) is the library's text for
// reading, given in the words of the report's language. The parameter itself (Channel(s)), or one
// chosen by index, stays the library's.
void GetTranslated(TViewCall& V, const TArgs& A, TVar& Res) {
  const std::u16string param = A.Text(0);
  std::u16string value = ParamValue(V, param, A.Kind(1), A.Whole(2, 0), media::Info_Text);
  if (!ParamIndex(param) && scripthost::IsDisplayForm(param)) value = V.Lang.GetValueText(value);
  Res.Value = TValue::String(std::move(value));
}

void GetID(TViewCall& V, const TArgs& A, TVar& Res) {
  const int32_t index = A.Integer(0);
  const TMIStreamKind K = A.Kind(1);
  const int32_t stream = A.Integer(2);
  Res.Value = TValue::String(ByIndex(V, index, K, stream, media::Info_Name));
}

void GetName(TViewCall& V, const TArgs& A, TVar& Res) {
  const TMIStreamKind K = A.Kind(1);
  const std::u16string param = A.Text(0);
  std::u16string key = param;
  if (auto index = ParamIndex(param)) key = ByIndex(V, *index, K, 0, media::Info_Name);
  const std::u16string def = ParamValue(V, param, K, 0, media::Info_Name_Text);
  Res.Value = TValue::String(V.Lang.GetField(Trimmed(key), def));
}

void GetUnit(TViewCall& V, const TArgs& A, TVar& Res) {
  const TMIStreamKind K = A.Kind(1);
  const std::u16string unit = Trimmed(ParamValue(V, A.Text(0), K, 0, media::Info_Measure_Text));
  Res.Value = TValue::String(V.Lang.GetValueText(unit));
}

void GetCount(TViewCall& V, const TArgs& A, TVar& Res) {
  const TMIStreamKind K = A.Kind(0);
  const intptr_t S = A.Count() == 2 ? A.Whole(1, -1) : -1;
  // The library answers a size; a count beyond the script's integers is no count a file has.
  const size_t n = V.Library.CountGet(K, S);
  Res.Value = TValue::Integer(n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
}

void DisplayOption(TViewCall& V, const TArgs& A, TVar&) {
  if (!V.Report.DisplayOption(A.Texts())) throw EBadCall{};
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

void MediaInfoOption(TViewCall& V, const TArgs& A, TVar& Res) {
  const std::u16string option = A.Text(0);
  if (!ViewMayPassOption(option)) {
    Res.Value = TValue::String(u"");
    return;
  }
  Res.Value = TValue::String(V.Library.Option(option, A.Count() == 2 ? A.Text(1) : std::u16string()));
}

void FixCodepage(TViewCall& V, const TArgs& A, TVar&) {
  std::u16string& fix = V.Calc.FixCPFields;
  for (const std::u16string& name : A.Texts()) {
    fix += name;
    fix += u'|';
  }
  fix = platform::UpperCaseUnicode(fix);
}

constexpr TBinding kBindings[] = {
    {u"LineAddText", 1, LineAddText},     {u"LineAddField", 1, LineAddField},
    {u"LineAddHeader", 1, LineAddHeader}, {u"LineAddCover", 0, LineAddCover},
    {u"Get", 1, Get},                     {u"GetTranslated", 1, GetTranslated},
    {u"GetID", 3, GetID},
    {u"GetName", 1, GetName},             {u"GetUnit", 1, GetUnit},
    {u"GetCount", 1, GetCount},           {u"DisplayOption", 0, DisplayOption},
    {u"MediaInfoOption", 1, MediaInfoOption}, {u"FixCodepage", 1, FixCodepage},
};

}  // namespace

std::optional<int32_t> ParamIndex(const std::u16string& AText) {
  double v;
  if (!script::TextToFloat(script::TrimBlanks(AText), v) || !std::isfinite(v)) return std::nullopt;
  const double t = std::trunc(v);
  if (t == -1 || t < INT32_MIN || t > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(t);
}

void RegisterListerFunctions(TPasCalcH& ACalc) {
  TReport& report = *ACalc.Handles;
  // Shared by every binding; lives as long as the last of them.
  auto view = std::make_shared<TViewCall>(TViewCall{ACalc, report, report.Library(), report.Lang()});
  for (const TBinding& b : kBindings) {
    ACalc.SetFunction(b.Name, [view, b](TPasCalc&, TVarList& AParams, TVar& AResult) {
      try {
        b.Function(*view, TArgs(AParams, b.MinArgs), AResult);
        return true;
      } catch (const EBadCall&) {
        return false;
      }
    });
  }
}

}  // namespace corvina::lister
