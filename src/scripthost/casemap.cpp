// Lower-casing. The platform layer offers only upper-casing (CharUpperBuffW, towupper of a UTF-8
// locale), so the lower-case table is its inverse: a character becomes the one whose upper case
// it is. Where several characters share one upper case, the variant forms (final sigma, micro
// sign, dotless i, long s, titlecase digraphs, Greek symbol and old Cyrillic variants) are passed
// over, so Σ gives σ rather than ς; the few characters that are no character's upper case but have
// a lower case (titlecase digraphs, the Kelvin, Ohm and Angstrom signs, capital I with dot,
// capital sharp s) are mapped directly, as the systems' own lower-casing does.
#include "scripthost/casemap.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/platform.h"

namespace corvina::scripthost {

namespace {

constexpr char16_t Variants[] = {
    0x00B5, 0x0131, 0x017F, 0x01C5, 0x01C8, 0x01CB, 0x01F2, 0x03C2, 0x03D0, 0x03D1, 0x03D5,
    0x03D6, 0x03F0, 0x03F1, 0x03F5, 0x1C80, 0x1C81, 0x1C82, 0x1C83, 0x1C84, 0x1C85, 0x1C86,
    0x1C87, 0x1C88, 0x1E9B, 0x1FBE};

constexpr std::pair<char16_t, char16_t> Direct[] = {
    {0x0130, 0x0069}, {0x01C5, 0x01C6}, {0x01C8, 0x01C9}, {0x01CB, 0x01CC}, {0x01F2, 0x01F3},
    {0x03F4, 0x03B8}, {0x1E9E, 0x00DF}, {0x2126, 0x03C9}, {0x212A, 0x006B}, {0x212B, 0x00E5}};

const std::vector<char16_t>& LowerTable() {
  static const std::vector<char16_t> Table = [] {
    std::u16string All(0x10000, u'\0');
    for (size_t C = 0; C < All.size(); ++C) All[C] = static_cast<char16_t>(C);
    std::u16string Upper = platform::UpperCaseUnicode(All);
    std::vector<char16_t> T(All.begin(), All.end());
    std::vector<bool> Taken(0x10000, false);
    for (size_t C = 0; C < Upper.size(); ++C) {
      char16_t U = Upper[C];
      if (U == C || Taken[U]) continue;
      if (std::find(std::begin(Variants), std::end(Variants), static_cast<char16_t>(C)) != std::end(Variants))
        continue;
      // Only a capital that upper-cases to itself gets a lower-case form.
      if (Upper[U] != U) continue;
      T[U] = static_cast<char16_t>(C);
      Taken[U] = true;
    }
    for (auto [From, To] : Direct)
      if (T[From] == From) T[From] = To;
    return T;
  }();
  return Table;
}

}  // namespace

std::u16string LowerCaseUnicode(std::u16string_view S) {
  const auto& T = LowerTable();
  std::u16string R(S);
  for (char16_t& C : R) C = T[C];
  return R;
}

}  // namespace corvina::scripthost
