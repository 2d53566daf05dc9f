// Script values: the six kinds a script computes with, their conversions
// and their text forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace corvina::script {

enum TValueKind : uint8_t { vkEmpty, vkInteger, vkInt64, vkFloat, vkString, vkBoolean };

// A tagged value. The conversions return false where the value cannot become
// the asked kind; the operation that asked reports the failure in its own words.
class TValue {
 public:
  TValue() = default;  // Empty
  explicit TValue(std::u16string V) : FData(std::move(V)) {}
  explicit TValue(const char16_t* V) : FData(std::u16string(V)) {}

  static TValue Integer(int32_t V) { return TValue(Tag{}, V); }
  static TValue Int64(int64_t V) { return TValue(Tag{}, V); }
  static TValue Float(double V) { return TValue(Tag{}, V); }
  static TValue String(std::u16string V) { return TValue(std::move(V)); }
  static TValue Boolean(bool V) { return TValue(Tag{}, V); }

  TValueKind Kind() const { return static_cast<TValueKind>(FData.index()); }
  bool IsEmpty() const { return Kind() == vkEmpty; }
  bool IsString() const { return Kind() == vkString; }

  // Raw contents; only valid for the matching kind.
  int32_t AsInteger() const { return std::get<int32_t>(FData); }
  int64_t AsInt64() const { return std::get<int64_t>(FData); }
  double AsFloat() const { return std::get<double>(FData); }
  const std::u16string& AsString() const { return std::get<std::u16string>(FData); }
  bool AsBoolean() const { return std::get<bool>(FData); }

  // Empty is 0, True is -1; a Float (or a String read as a number) is rounded
  // to the nearest integer with ties to the even neighbour; out of range fails.
  bool ToInteger(int32_t& R) const;
  bool ToInt64(int64_t& R) const;
  // Empty is 0, True is -1, a String must read as a number.
  bool ToFloat(double& R) const;
  // Numbers: non-zero is True; a String is true/false in any case or a number.
  bool ToBoolean(bool& R) const;
  // Never fails: "" for Empty, "True"/"False", decimal digits, FloatToText.
  std::u16string ToText() const;

  // Same kind and same contents (not the script's "=" operator).
  bool operator==(const TValue& O) const { return FData == O.FData; }

 private:
  struct Tag {};
  template <class T>
  TValue(Tag, T V) : FData(V) {}
  std::variant<std::monostate, int32_t, int64_t, double, std::u16string, bool> FData;
};

// General format with at most 15 significant digits: fixed notation from
// 0.00001 up to 15 digits before the point, else scientific (1E20, 1.5E-6).
// The decimal separator is always the full stop.
std::u16string FloatToText(double V);
// Decimal number with an optional sign, fraction and exponent, optionally
// surrounded by blanks; the decimal separator is always the full stop.
bool TextToFloat(std::u16string_view S, double& R);
// Nearest integer, ties to the even neighbour; false when out of range or not finite.
bool RoundToInteger(double V, int32_t& R);
bool RoundToInt64(double V, int64_t& R);
std::u16string IntToText(int64_t V);

// Upper-cases letter by letter without changing the length (ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic; other characters stay as they are).
std::u16string UpperCaseText(std::u16string_view S);
// Removes characters with codes 0 to 32 at both ends.
std::u16string_view TrimBlanks(std::u16string_view S);

}  // namespace corvina::script
