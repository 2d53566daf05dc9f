// Where the media tests find the MediaInfo library, its stand-ins and the fixtures. Each can be
// overridden by an environment variable, so the same tests run against other builds (Wine).
#pragma once

#include <string>

#include "media/mediainfo_dll.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "support/test_env.h"

namespace corvina::media::testing {

using testsupport::EnvOr;

inline std::u16string MediaInfoPath() { return EnvOr("CORVINA_TEST_MEDIAINFO", CORVINA_TEST_MEDIAINFO_DEFAULT); }
inline std::u16string DoublePath() { return EnvOr("CORVINA_TEST_MEDIAINFO_DOUBLE", CORVINA_TEST_DOUBLE_DEFAULT); }
inline std::u16string RendezvousDoublePath() {
  return EnvOr("CORVINA_TEST_MEDIAINFO_RENDEZVOUS", CORVINA_TEST_DOUBLE_RENDEZVOUS_DEFAULT);
}
inline std::u16string Fixture(const std::u16string& name) {
  return EnvOr("CORVINA_TEST_FIXTURES", CORVINA_TEST_FIXTURES_DEFAULT) + platform::kPathDelimiter + name;
}

// The stand-in library's MediaInfo_New hands out instances after Double_SetNewResult(this).
inline constexpr intptr_t kGiveInstances = 1;

// Makes the library at path the loaded one, whatever was loaded before.
inline bool UseLibrary(const std::u16string& path) {
  UnloadMediaInfoLibrary();
  return LoadMediaInfoLibrary(path);
}

}  // namespace corvina::media::testing
