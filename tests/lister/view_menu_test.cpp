// Views past the View mode menu's identifiers (the 1000th and later) have no item and MenuID 0,
// like unnamed views; chosen first by AutoViewMode or DefaultViewMode they still run themselves.
#include <gtest/gtest.h>

#include "report_test_env.h"

using namespace corvina;
using namespace corvina::lister;
using namespace corvina::lister::testing;

namespace {

// Builds 1100 named views, V0 to V1099, plus an unnamed one for mp3. V1050 alone claims mkv, so
// choosing by extension for a .mkv file must reach past the menu's range.
std::string ManyViews(const std::string& AOptions) {
  std::string views;
  for (int i = 0; i < 1100; ++i)
    views += "<view name=\"V" + std::to_string(i) + "\" extensions=\"" + (i == 1050 ? "mkv" : "xyz") +
             "\">LineAddText('" + std::to_string(i) + "')</view>";
  views += "<view extensions=\"mp3\">LineAddText('unnamed')</view>";
  return Config("<listeroptions><views>" + views + "</views><options>" + AOptions + "</options></listeroptions>");
}

}  // namespace

TEST(ViewsPastTheMenu, RunThemselvesAsTheFirstView) {
  struct Case {
    const char* what;
    std::string options;
    const char16_t* file;
    std::string lines;
    int32_t checked;
  } cases[] = {
      {"by name", "<DefaultViewMode>v1099</DefaultViewMode>", u"movie.mkv", "I:1099=", 0},
      {"by extension", "<AutoViewMode>true</AutoViewMode>", u"movie.mkv", "I:1050=", 0},
      {"an unnamed view by extension", "<AutoViewMode>true</AutoViewMode>", u"song.mp3", "I:unnamed=", 0},
      {"within the menu", "<DefaultViewMode>V998</DefaultViewMode>", u"movie.mkv", "I:998=", 10999},
  };
  for (const auto& c : cases) {
    PluginFolder f;
    f.WriteConfig(ManyViews(c.options));
    TOpenResult r = f.Open(c.file);
    ASSERT_EQ(r.Status, osShown) << c.what;
    EXPECT_FALSE(r.Message.has_value()) << c.what;
    EXPECT_EQ(Describe(*r.Report), c.lines) << c.what;
    EXPECT_EQ(r.Report->Menu().CheckedView(), c.checked) << c.what;
  }
}
