// Helpers shared by the script host tests: a temporary folder, environment variables and a
// script runner on the real interpreter.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/text.h"
#include "script/pascalc.h"
#include "support/test_env.h"

namespace corvina::scripthost::testing {

using testsupport::SetEnv;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    auto d = platform::CreateTempDirectory(u"corvina-scripthost-");
    EXPECT_TRUE(d.has_value());
    path_ = d.value_or(u"") + platform::kPathDelimiter;
  }
  ~TempDir() { platform::RemoveTree(path_.substr(0, path_.size() - 1)); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Folder path ending with the path delimiter.
  const std::u16string& Path() const { return path_; }
  std::u16string Write(const std::string& name, std::string_view bytes) const {
    std::u16string p = path_ + text::U16(name);
    EXPECT_TRUE(platform::WriteFileBytes(p, bytes)) << name;
    return p;
  }

 private:
  std::u16string path_;
};

// UTF-16 code units written little- or big-endian, with the matching byte-order mark.
inline std::string Utf16Bytes(std::u16string_view s, bool bigEndian, bool mark = true) {
  std::string out;
  auto put = [&](char16_t c) {
    char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    if (bigEndian) { out += hi; out += lo; } else { out += lo; out += hi; }
  };
  if (mark) put(0xFEFF);
  for (char16_t c : s) put(c);
  return out;
}

struct ScriptResult {
  bool ok = false;
  script::TValue output;
  int32_t errCode = 0;
  std::string errMsg;  // UTF-8
};

inline ScriptResult RunScript(script::TPasCalc& calc, const std::string& source) {
  ScriptResult r;
  calc.ClearVars();
  r.ok = calc.Execute(text::U16(source));
  script::TVar v;
  if (calc.VarByName(u"Output", v)) r.output = v.Value;
  r.errCode = calc.ErrCode;
  r.errMsg = text::U8(calc.ErrMsg);
  return r;
}

}  // namespace corvina::scripthost::testing
