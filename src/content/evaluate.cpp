// Formula evaluation (single source, template, script) and value conversion.
#include "content/evaluate.h"

#include <cstring>

#include "config/numbers.h"
#include "config/options.h"
#include "hostapi/contplug.h"
#include "log/threaded_log.h"
#include "platform/text.h"

namespace corvina::content {

using namespace hostapi;  // the host's result codes and field types

namespace {

// Runs the compiled script and takes the value it leaves in the variable Output. A failed run
// gives an empty text, and the report is written in detail mode only.
std::u16string EvaluateScript(const TUFData& U, const TFieldHost& host, script::TPasCalc& calc,
                              const std::u16string& fileName) {
  // Emptied before each run, or a script that assigns nothing could return the result of an
  // earlier run with the same calc.
  calc.SetValue(u"Output", script::TValue::String(u""));
  if (calc.Execute(U.Compiled16)) {
    script::TVar v;
    if (calc.VarByName(u"Output", v)) return v.Value.ToText();
    return calc.ErrMsg;
  }
  if (config::DetailMode()) {
    log::DebugLog(u"Error executing script for file: " + fileName);
    log::DebugLog(u"Error: " + calc.ErrMsg);
    log::DebugLog(u"Line: {" + calc.ErrLine + u"}");
    log::DebugLog(u"Input values:");
    for (const auto& s : host.FSources) log::DebugLog(s->Name16 + u" = \"" + s->FValue + u"\"");
    log::DebugLog(u"");
  }
  return {};
}

// Replaces source names by their values, one source after the other: "Width x Height" with 1920
// and 1080 gives "1920 x 1080". The match is case-sensitive, and each source searches the result
// of the previous ones, so their order counts.
std::u16string EvaluateTemplate(const TUFData& U, const TFieldHost& host) {
  std::u16string t = U.Formula16;
  for (const auto& s : host.FSources) {
    const std::u16string& name = s->Name16;
    // An empty name would be found at every position without moving pos, and the loop below would
    // not end.
    if (name.empty() || t.find(name) == std::u16string::npos) continue;
    std::u16string out;
    size_t pos = 0;
    for (;;) {
      size_t hit = t.find(name, pos);
      if (hit == std::u16string::npos) break;
      out.append(t, pos, hit - pos);
      out += s->FValue;
      // The search goes on behind the name in the old text, so a value that contains its own
      // source name is not expanded again.
      pos = hit + name.size();
    }
    out.append(t, pos, std::u16string::npos);
    t = std::move(out);
  }
  return t;
}

// Reads at most maxDigits digits and leaves i behind the last one taken. From "123" with a limit
// of 2 it takes 12, and the caller's separator test then fails on the 3. With too few digits out
// keeps its value, but i may have moved.
bool ReadNumber(std::u16string_view s, size_t& i, int minDigits, int maxDigits, int& out) {
  int n = 0, v = 0;
  while (i < s.size() && n < maxDigits && s[i] >= u'0' && s[i] <= u'9') {
    v = v * 10 + (s[i] - u'0');
    ++i;
    ++n;
  }
  if (n < minDigits) return false;
  out = v;
  return true;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, as it indexes the table.
int DaysInMonth(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : d[m - 1];
}

}  // namespace

std::u16string EvaluateFormula(const TUFData& U, const TFieldHost& host, script::TPasCalc& calc,
                               const std::u16string& fileName) {
  switch (U.FFormulaType) {
    case ftSingle:
      // Unlike in a template, the whole formula must equal the source name, and ASCII case is
      // ignored. The first match wins.
      for (const auto& s : host.FSources)
        if (text::EqualsIgnoreAsciiCase(s->FSourceName, U.FFormula)) return s->FValue;
      return {};
    case ftTemplate:
      return EvaluateTemplate(U, host);
    case ftScript:
      return EvaluateScript(U, host, calc, fileName);
    case ftError:
      return u"Error";
    // ftUnits lands here: a field with units has no value of its own, so callers evaluate the
    // unit.
    default:
      return {};
  }
}

std::optional<MediaDateTime> ParseMediaDateTime(const std::u16string& input) {
  std::u16string_view s = input;
  // Drops the mark and the one character after it. A bare "UTC" leaves an empty text, which fails
  // at the year.
  if (s.substr(0, 3) == u"UTC") s = s.size() >= 4 ? s.substr(4) : std::u16string_view();
  if (s.size() >= 4 && s.substr(s.size() - 4) == u" UTC") s = s.substr(0, s.size() - 4);
  MediaDateTime d{0, 0, 0, 0, 0, 0, 0};
  size_t i = 0;
  // The length test stands before s[i++], so a text that ends early is rejected without reading
  // past its end.
  if (!ReadNumber(s, i, 4, 4, d.year) || i >= s.size() || s[i++] != u'-') return std::nullopt;
  if (!ReadNumber(s, i, 1, 2, d.month) || i >= s.size() || s[i++] != u'-') return std::nullopt;
  if (!ReadNumber(s, i, 1, 2, d.day)) return std::nullopt;
  if (i < s.size()) {
    if (s[i++] != u' ') return std::nullopt;
    if (!ReadNumber(s, i, 1, 2, d.hour) || i >= s.size() || s[i++] != u':') return std::nullopt;
    if (!ReadNumber(s, i, 1, 2, d.minute)) return std::nullopt;
    if (i < s.size() && s[i] == u':') {
      ++i;
      if (!ReadNumber(s, i, 1, 2, d.second)) return std::nullopt;
      if (i < s.size() && s[i] == u'.') {
        ++i;
        if (!ReadNumber(s, i, 1, 3, d.millisecond)) return std::nullopt;
      }
    }
    if (i != s.size()) return std::nullopt;
  }
  // The month is checked before DaysInMonth uses it as an index. The lower limit of 1601 keeps the
  // result of ToFileTime from going negative.
  if (d.year < 1601 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month) ||
      d.hour > 23 || d.minute > 59 || d.second > 59)
    return std::nullopt;
  return d;
}

uint64_t ToFileTime(const MediaDateTime& d) {
  // Days since 1970-01-01 (days-from-civil), then shifted to 1601-01-01.
  int y = d.year - (d.month <= 2 ? 1 : 0);
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  // Months count from March as 0, which puts the leap day at the end of the counted year; January
  // and February belong to the year before.
  int mp = (d.month + 9) % 12;
  int doy = (153 * mp + 2) / 5 + d.day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1601-01-01, era is 4 and doe is 306: 584388 + 306 - 719468 + 134774 = 0 days.
  int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468 + 134774;
  int64_t ms = ((days * 24 + d.hour) * 60 + d.minute) * 60000LL + d.second * 1000LL + d.millisecond;
  return static_cast<uint64_t>(ms) * 10000ULL;
}

int32_t ConvertValue(const std::u16string& V, int32_t R, void* FieldValue, int32_t maxlen) {
  switch (R) {
    case ft_numeric_32: {
      // A text that is no whole number is handed over as -1, not as an empty field. The value is
      // copied bytewise, so the buffer needs no alignment.
      int32_t v = config::ParseWholeNumber32(std::u16string_view(V)).value_or(-1);
      std::memcpy(FieldValue, &v, sizeof v);
      return ft_numeric_32;
    }
    case ft_numeric_64: {
      int64_t v = config::ParseWholeNumber64(V).value_or(-1);
      std::memcpy(FieldValue, &v, sizeof v);
      return ft_numeric_64;
    }
    case ft_datetime: {
      auto d = ParseMediaDateTime(V);
      // The buffer is left untouched when the date cannot be read.
      if (!d) return ft_fieldempty;
      uint64_t ft = ToFileTime(*d);
      FileTime out{static_cast<uint32_t>(ft & 0xFFFFFFFFu), static_cast<uint32_t>(ft >> 32)};
      std::memcpy(FieldValue, &out, sizeof out);
      return ft_datetime;
    }
    // Every other type, ft_string included, is delivered as UTF-16 text and reported as
    // ft_stringw.
    default: {
      // maxlen is the buffer's size in bytes: maxlen/2 UTF-16 units with the terminator.
      if (maxlen < 2) return ft_stringw;
      // With maxlen 10, cap is 4: "Width" is written as "Widt" and the terminator. With maxlen 2
      // only the terminator fits.
      size_t cap = static_cast<size_t>(maxlen) / 2 - 1;
      size_t n = V.size() < cap ? V.size() : cap;
      // Never leave half of a surrogate pair at the cut.
      if (n > 0 && n < V.size() && V[n - 1] >= 0xD800 && V[n - 1] <= 0xDBFF) --n;
      auto* out = static_cast<char*>(FieldValue);
      const char16_t zero = 0;
      std::memcpy(out, V.data(), n * sizeof(char16_t));
      std::memcpy(out + n * sizeof(char16_t), &zero, sizeof zero);
      return ft_stringw;
    }
  }
}

}  // namespace corvina::content
