// ListGetDetectString through the module: the lister asks for every file and decides itself.
#include "plugin_fixture.h"

namespace corvina::testing {

TEST(ListerExports, DetectStringIsCutToTheBuffer) {
  PluginFolder f;
  ASSERT_TRUE(f.Load());
  ASSERT_TRUE(f.HasDetectString());
  struct Case {
    int32_t size;
    const char* text;  // what the buffer holds up to its zero ("\x7F" where nothing was written)
  } cases[] = {
      {100, "MULTIMEDIA | FORCE"}, {19, "MULTIMEDIA | FORCE"}, {18, "MULTIMEDIA | FORC"},
      {2, "M"},                    {1, ""},                    {0, "\x7F"},
      {-5, "\x7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(f.DetectString(c.size), c.text) << c.size;
}

}  // namespace corvina::testing
