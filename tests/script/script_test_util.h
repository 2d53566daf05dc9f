// Helpers shared by the interpreter's tests: readable UTF-8 for failure
// messages and a runner that executes a script the way the column host does.
#pragma once

#include <string>

#include "platform/platform.h"
#include "script/pascalc.h"

namespace corvina::script::test {

inline std::string U8(std::u16string_view S) {
  std::string R;
  for (char16_t C : S) {
    if (C < 0x80) {
      R += static_cast<char>(C);
    } else if (C < 0x800) {
      R += static_cast<char>(0xC0 | C >> 6);
      R += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      R += static_cast<char>(0xE0 | C >> 12);
      R += static_cast<char>(0x80 | (C >> 6 & 0x3F));
      R += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return R;
}

inline const char* KindName(TValueKind K) {
  static const char* const Names[] = {"Empty", "Integer", "Int64", "Float", "String", "Boolean"};
  return Names[K];
}

// The calling thread's stack, as the plugin's extended interpreter tells the interpreter of it.
inline TStackRange ThreadStack() {
  const platform::StackRange S = platform::CurrentThreadStack();
  return {S.low, S.high};
}

// Output before the run is the empty String, as for column scripts.
inline bool RunScript(TPasCalc& C, const std::u16string& Script, TVar& Output) {
  C.SetValue(u"Output", TValue::String(u""));
  bool Ok = C.Execute(Script);
  Output = TVar{};
  C.VarByName(u"Output", Output);
  return Ok;
}

}  // namespace corvina::script::test
