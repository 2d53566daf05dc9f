// The host's side of the module: the same calls, in the same order, that Total Commander makes.
#include "modulehost/module_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostapi/contplug.h"
#include "hostapi/plugcall.h"
#include "platform/text.h"

namespace corvina::modulehost {

using namespace hostapi;

namespace {

using TSetDefaultParamsFn = void(DCPCALL*)(ContentDefaultParamStruct*);
using TGetSupportedFieldFn = int32_t(DCPCALL*)(int32_t, char*, char*, int32_t);
using TGetValueWFn = int32_t(DCPCALL*)(const char16_t*, int32_t, int32_t, void*, int32_t, int32_t);
using TGetValueAFn = int32_t(DCPCALL*)(const char*, int32_t, int32_t, void*, int32_t, int32_t);
using TSaveLibraryOptionsListFn = int32_t(DCPCALL*)(void*, void*, char*, int32_t);
using TListGetDetectStringFn = void(DCPCALL*)(char*, int32_t);
using TContentGetDetectStringFn = int32_t(DCPCALL*)(char*, int32_t);
using TContentGetDefaultSortOrderFn = int32_t(DCPCALL*)(int32_t);

// Cuts the module's unit list at each bar: "bytes|KB|MB" gives three names. Empty parts are kept,
// so "a||b" gives "a", "" and "b" and a name's position still equals its unit index. An empty list
// means no units, not one unit with an empty name.
std::vector<std::string> SplitUnits(const std::string& units) {
  std::vector<std::string> out;
  if (units.empty()) return out;
  size_t start = 0;
  for (;;) {
    size_t bar = units.find('|', start);
    out.push_back(units.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

}  // namespace

TModuleHost::~TModuleHost() { Unload(); }

bool TModuleHost::Load(const std::u16string& modulePath, std::string& error) {
  Unload();
  FLib = platform::LoadLibraryAt(modulePath);
  if (FLib == nullptr) {
    error = "cannot load module " + text::Utf16ToUtf8(modulePath);
    return false;
  }
  FSetDefaultParams = platform::ResolveSymbol(FLib, "ContentSetDefaultParams");
  FGetSupportedField = platform::ResolveSymbol(FLib, "ContentGetSupportedField");
  FGetValueW = platform::ResolveSymbol(FLib, "ContentGetValueW");
  FGetValueA = platform::ResolveSymbol(FLib, "ContentGetValue");
  FSaveOptionsList = platform::ResolveSymbol(FLib, "SaveLibraryOptionsList");
  FDetectString = platform::ResolveSymbol(FLib, "ListGetDetectString");
  FContentDetectString = platform::ResolveSymbol(FLib, "ContentGetDetectString");
  FDefaultSortOrder = platform::ResolveSymbol(FLib, "ContentGetDefaultSortOrder");
  return true;
}

bool TModuleHost::LoadContentPlugin(const std::u16string& modulePath, std::string& error) {
  if (!Load(modulePath, error)) return false;
  if (!FGetSupportedField || !FGetValueW) {
    error = "module " + text::Utf16ToUtf8(modulePath) + " lacks the content-plugin exports";
    Unload();
    return false;
  }
  return true;
}

void TModuleHost::Unload() {
  if (FLib != nullptr) platform::FreeLibraryHandle(FLib);
  FLib = nullptr;
  FSetDefaultParams = FGetSupportedField = FGetValueW = FGetValueA = FSaveOptionsList = FDetectString = nullptr;
  FContentDetectString = FDefaultSortOrder = nullptr;
}

void TModuleHost::SetDefaultParams() {
  if (FSetDefaultParams == nullptr) return;
  ContentDefaultParamStruct dps{};
  dps.size = sizeof dps;
  dps.PluginInterfaceVersionLow = 12;
  dps.PluginInterfaceVersionHi = 2;
  std::strcpy(dps.DefaultIniName, "contplug.ini");
  reinterpret_cast<TSetDefaultParamsFn>(FSetDefaultParams)(&dps);
}

int32_t TModuleHost::GetSupportedField(int32_t index, char* name, char* units, int32_t maxlen) {
  return reinterpret_cast<TGetSupportedFieldFn>(FGetSupportedField)(index, name, units, maxlen);
}

int32_t TModuleHost::GetValueW(const std::u16string& file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                              int32_t flags) {
  return GetValueW(file.c_str(), field, unit, value, maxlen, flags);
}

int32_t TModuleHost::GetValueA(const std::string& file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                              int32_t flags) {
  return GetValueA(file.c_str(), field, unit, value, maxlen, flags);
}

int32_t TModuleHost::GetValueW(const char16_t* file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                              int32_t flags) {
  return reinterpret_cast<TGetValueWFn>(FGetValueW)(file, field, unit, value, maxlen, flags);
}

int32_t TModuleHost::GetValueA(const char* file, int32_t field, int32_t unit, void* value, int32_t maxlen,
                              int32_t flags) {
  return reinterpret_cast<TGetValueAFn>(FGetValueA)(file, field, unit, value, maxlen, flags);
}

bool TModuleHost::SaveLibraryOptionsList(std::string commandLine) {
  if (FSaveOptionsList == nullptr) return false;
  reinterpret_cast<TSaveLibraryOptionsListFn>(FSaveOptionsList)(nullptr, nullptr, commandLine.data(), 1);
  return true;
}

namespace {
// One byte more than the module is told, to see that it stays within its size.
template <typename Fn>
std::string ReadDetectString(void* entry, int32_t maxlen) {
  if (entry == nullptr) return {};
  // The filler is not zero, so a terminator found later was written by the module. With maxlen 4,
  // "abc" and its zero read back as "abc"; four letters and no zero read back as five characters
  // ending in the filler. A result of maxlen characters or more therefore shows that the module
  // did not end the text within its size.
  std::string buffer(static_cast<size_t>(maxlen > 0 ? maxlen : 0) + 1, '\x7F');
  reinterpret_cast<Fn>(entry)(buffer.data(), maxlen);
  size_t zero = buffer.find('\0');
  return zero == std::string::npos ? buffer : buffer.substr(0, zero);
}
}  // namespace

std::string TModuleHost::DetectString(int32_t maxlen) {
  return ReadDetectString<TListGetDetectStringFn>(FDetectString, maxlen);
}

std::string TModuleHost::ContentDetectString(int32_t maxlen) {
  return ReadDetectString<TContentGetDetectStringFn>(FContentDetectString, maxlen);
}

int32_t TModuleHost::DefaultSortOrder(int32_t field) {
  if (FDefaultSortOrder == nullptr) return 0;
  return reinterpret_cast<TContentGetDefaultSortOrderFn>(FDefaultSortOrder)(field);
}

std::vector<TFieldInfo> TModuleHost::Fields(int32_t maxlen) {
  std::vector<TFieldInfo> fields;
  std::vector<char> name(static_cast<size_t>(maxlen)), units(static_cast<size_t>(maxlen));
  // The host stops at the first ft_nomorefields; a bound keeps a faulty module from looping us.
  for (int32_t i = 0; i < 100000; ++i) {
    std::fill(name.begin(), name.end(), 0);
    std::fill(units.begin(), units.end(), 0);
    int32_t type = GetSupportedField(i, name.data(), units.data(), maxlen);
    if (type == ft_nomorefields) break;
    TFieldInfo f;
    f.Index = i;
    f.Type = type;
    f.Name = std::string(name.data(), strnlen(name.data(), name.size()));
    f.Units = std::string(units.data(), strnlen(units.data(), units.size()));
    f.UnitNames = SplitUnits(f.Units);
    fields.push_back(std::move(f));
  }
  return fields;
}

TValueResult TModuleHost::Value(const std::u16string& file, int32_t field, int32_t unit, int32_t maxlen) {
  // 8-byte aligned, with room for a 64-bit value even when maxlen is tiny.
  std::vector<uint64_t> buffer(static_cast<size_t>(maxlen) / 8 + 2, 0);
  int32_t r = GetValueW(file, field, unit, buffer.data(), maxlen, CONTENT_DELAYIFSLOW);
  if (r == ft_delayed) {
    std::fill(buffer.begin(), buffer.end(), 0);
    r = GetValueW(file, field, unit, buffer.data(), maxlen, 0);
  }
  TValueResult v;
  v.Result = r;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  switch (r) {
    case ft_numeric_32: {
      int32_t x;
      std::memcpy(&x, bytes, 4);
      v.Number = x;
      break;
    }
    case ft_numeric_64: {
      int64_t x;
      std::memcpy(&x, bytes, 8);
      v.Number = x;
      break;
    }
    case ft_datetime: {
      uint64_t x;
      std::memcpy(&x, bytes, 8);
      v.Number = static_cast<int64_t>(x);
      v.Text = FileTimeToIso(x);
      break;
    }
    case ft_stringw: {
      const auto* w = reinterpret_cast<const char16_t*>(bytes);
      size_t n = 0;
      size_t cap = static_cast<size_t>(maxlen) / 2;
      while (n < cap && w[n] != 0) ++n;
      v.Text = text::Utf16ToUtf8(std::u16string_view(w, n));
      break;
    }
    case ft_string: {
      const auto* c = reinterpret_cast<const char*>(bytes);
      v.Text = text::Utf16ToUtf8(platform::AnsiToUtf16(std::string(c, strnlen(c, static_cast<size_t>(maxlen)))));
      break;
    }
    default:
      break;
  }
  return v;
}

const char* FieldTypeName(int32_t type) {
  switch (type) {
    case 1: return "ft_numeric_32";
    case 2: return "ft_numeric_64";
    case 3: return "ft_numeric_floating";
    case 4: return "ft_date";
    case 5: return "ft_time";
    case 6: return "ft_boolean";
    case 7: return "ft_multiplechoice";
    case 8: return "ft_string";
    case 9: return "ft_fulltext";
    case 10: return "ft_datetime";
    case 11: return "ft_stringw";
    default: return "unknown";
  }
}

// Zero and the negative codes are results only; positive ones share their numbers with the field
// types, so those names come from FieldTypeName. Zero is thus "ft_nomorefields" here but "unknown"
// there.
const char* ResultName(int32_t result) {
  switch (result) {
    case 0: return "ft_nomorefields";
    case -1: return "ft_nosuchfield";
    case -2: return "ft_fileerror";
    case -3: return "ft_fieldempty";
    case -4: return "ft_ondemand";
    case -5: return "ft_notsupported";
    case -6: return "ft_setcancel";
    default: return FieldTypeName(result);
  }
}

std::string FileTimeToIso(uint64_t ft) {
  // Days from 1601-01-01 to 1970-01-01: 134774.
  int64_t totalMs = static_cast<int64_t>(ft / 10000);
  int64_t days = totalMs / 86400000 - 134774;
  int64_t msOfDay = totalMs % 86400000;
  // Civil-from-days (Howard Hinnant's algorithm).
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  // Room for the widest text the formats can give (every field at its widest), not only real dates.
  char buf[128];
  int ms = static_cast<int>(msOfDay % 1000);
  int s = static_cast<int>(msOfDay / 1000 % 60), mi = static_cast<int>(msOfDay / 60000 % 60),
      h = static_cast<int>(msOfDay / 3600000);
  if (ms != 0)
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02d:%02d:%02d.%03d", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), h, mi, s, ms);
  else
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02d:%02d:%02d", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), h, mi, s);
  return buf;
}

}  // namespace corvina::modulehost
