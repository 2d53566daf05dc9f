// What the test and benchmark programs share about their surroundings: environment variables they
// set, and the paths the build hands over (libraries, fixtures), which a run may override.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::testsupport {

// Sets NAME to VALUE, or removes it when VALUE is null.
inline void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value) setenv(name, value, 1);
  else unsetenv(name);
#endif
}

// The build hands over Linux paths; under Wine the Linux root is drive Z:.
inline std::u16string HostPath(std::u16string p) {
#ifdef _WIN32
  if (!p.empty() && p[0] == u'/') {
    for (auto& c : p)
      if (c == u'/') c = u'\\';
    p = u"Z:" + p;
  }
#endif
  return p;
}

// The environment variable NAME when it is set and not empty, else FALLBACK (the build's default).
inline std::u16string EnvOr(const char* name, const char* fallback) {
  auto value = platform::GetEnvVar(text::U16(name));
  return value && !value->empty() ? *value : text::U16(fallback);
}

}  // namespace corvina::testsupport
