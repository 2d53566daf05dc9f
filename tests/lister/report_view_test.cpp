// The lister window's controller, driven as a window layer drives it, over a window without a
// toolkit: it records the primitives the controller calls, in order, and answers the hit test from
// rows of a fixed height. What the Win32 and GTK suites see through real windows is checked there;
// here the sequences themselves, including the host closing the window inside a modal box.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/listplug.h"
#include "lister/report_view.h"
#include "report_test_env.h"

namespace corvina::lister::testing {
namespace {

constexpr int32_t kRow = 20;  // every row of the headless window is this high

class THeadlessWindow final : public TReportWindow {
 public:
  std::unique_ptr<TReportView> View;
  std::vector<std::string> Calls;
  std::u16string Clipboard;
  bool OwnSelection = false;        // answers ReadSelection, as a list box does
  std::vector<bool> ToolkitMarks;   // what that list box has selected
  bool IsEmbedded = false;
  TClientSize Client{800, 700};
  std::function<void()> DuringMessage;  // what the host does while a box is up

  TReportView& Open(TOpenResult AOpened) {
    View = std::make_unique<TReportView>(std::move(AOpened.Report), *this, this);
    View->Show();
    Calls.clear();
    return *View;
  }
  size_t Lines() const { return View->Report().Lines().size(); }

  void DropLines() override { Calls.push_back("drop " + std::to_string(Lines())); }
  void TakeLines() override { Calls.push_back("take " + std::to_string(Lines())); }
  void Invalidate() override { Calls.push_back("invalidate"); }
  void ScrollToLine(int32_t ALine) override { Calls.push_back("scroll " + std::to_string(ALine)); }
  void SetLineSelected(int32_t ALine, bool ASelected) override {
    Calls.push_back(std::string(ASelected ? "select " : "deselect ") + std::to_string(ALine));
  }
  bool ReadSelection(std::vector<bool>& ASelected) override {
    if (!OwnSelection) return false;
    ASelected = ToolkitMarks;
    return true;
  }
  TLineHit LineAt(int32_t, int32_t AY) override {
    const int32_t line = AY / kRow;
    return AY >= 0 && static_cast<size_t>(line) < Lines() ? TLineHit{line, 0, line * kRow} : TLineHit{};
  }
  void SetCursor(TCursorShape AShape) override { Calls.push_back(AShape == csHand ? "hand" : "arrow"); }
  void ShowContextMenu() override { Calls.push_back("menu"); }
  void MarkView(int32_t AID) override { Calls.push_back("mark " + std::to_string(AID)); }
  void PutClipboardText(const std::u16string& AText) override { Clipboard = AText; }
  void ShowMessage(const TReportMessage& AMessage) override {
    Calls.push_back("message " + text::U8(AMessage.Caption));
    if (DuringMessage) DuringMessage();
  }
  TClientSize ClientSize() override { return Client; }
  bool ShowEnlargedCover(const TListImageData&, const TEnlargedCover& AFit) override {
    Calls.push_back("enlarge " + std::to_string(AFit.Width) + "x" + std::to_string(AFit.Height) + " at " +
                    std::to_string(AFit.Left) + "," + std::to_string(AFit.Top));
    return true;
  }
  void HideEnlargedCover() override { Calls.push_back("hide cover"); }
  bool Embedded() override { return IsEmbedded; }
  void Destroy() override {
    Calls.push_back("destroy");
    View.reset();
  }
};

std::string Joined(const std::vector<std::string>& AItems) {
  std::string out;
  for (const auto& item : AItems) out += (out.empty() ? "" : "; ") + item;
  return out;
}

// A header, then Format and Duration of the MKV; a second view of one line.
const std::string kViews =
    "<view name=\"Short\">LineAddHeader('General'); LineAddField('Format'); LineAddField('Duration');</view>"
    "<view name=\"One\">LineAddText('only', 'line');</view>";

class ReportView : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.WriteConfig(Config("<listeroptions><views>" + kViews +
                              "</views><options><DefaultViewMode>Short</DefaultViewMode></options></listeroptions>"));
  }
  TReportView& Open(const std::u16string& AFile) {
    TOpenResult opened = folder.Open(AFile);
    EXPECT_EQ(opened.Status, osShown);
    return window.Open(std::move(opened));
  }

  PluginFolder folder;
  THeadlessWindow window;
};

TEST_F(ReportView, SearchMarksTheLineFoundAndANotFoundClearsAfterTheBox) {
  TReportView& view = Open(u"movie.mkv");
  view.Search(u"matroska", hostapi::lcs_findfirst);
  EXPECT_EQ(Joined(window.Calls), "deselect -1; select 1; scroll 1");
  EXPECT_TRUE(view.Selected(1));
  window.Calls.clear();
  view.Search(u"matroska", 0);  // continues below the line found: nothing more
  EXPECT_EQ(Joined(window.Calls), "message Not found; deselect -1");
  EXPECT_FALSE(view.Selected(1));
}

TEST_F(ReportView, TheHostMayCloseTheWindowWhileABoxIsUp) {
  Open(u"movie.mkv");
  void* handle = &window;
  window.DuringMessage = [handle] { CloseReportWindow(handle); };
  const int before = ReportViewCount();
  EXPECT_EQ(SearchReport(handle, u"no such text", hostapi::lcs_findfirst), hostapi::LISTPLUGIN_OK);
  EXPECT_EQ(Joined(window.Calls), "message Not found; destroy");
  EXPECT_EQ(window.View, nullptr);
  EXPECT_EQ(ReportViewCount(), before - 1);
  EXPECT_EQ(FindReportView(handle), nullptr);
  // The exports answer a closed window without touching it.
  EXPECT_EQ(SendReportCommand(handle, hostapi::lc_selectall), hostapi::LISTPLUGIN_OK);
  CloseReportWindow(handle);
}

TEST_F(ReportView, ExportsFindOnlyLiveWindowsOnTheirOwnThread) {
  TReportView& view = Open(u"movie.mkv");
  EXPECT_EQ(FindReportView(&window), &view);
  EXPECT_TRUE(ReportViewAlive(&window, view.Serial()));
  EXPECT_FALSE(ReportViewAlive(&window, view.Serial() + 1));
  TReportView* fromOtherThread = &view;
  std::thread([&] { fromOtherThread = FindReportView(&window); }).join();
  EXPECT_EQ(fromOtherThread, nullptr);
  int other = 0;
  EXPECT_EQ(FindReportView(&other), nullptr);
  EXPECT_EQ(FindReportView(nullptr), nullptr);
}

TEST_F(ReportView, AViewSwitchDropsTheOldLinesBeforeTheyGoAndForgetsTheSelection) {
  TReportView& view = Open(u"movie.mkv");
  view.SelectByClick(2, {});
  view.Command(MenuCommand(kFirstViewID + 1));
  EXPECT_EQ(Joined(window.Calls), "invalidate; hide cover; drop 3; mark 10002; take 1");
  EXPECT_FALSE(view.Selected(0));
  // Ctrl+C copies the selection of the new lines: none yet.
  EXPECT_EQ(view.KeyDown(kyC, {true, false, false}), kaCopyValues);
  EXPECT_EQ(window.Clipboard, u"");
}

TEST_F(ReportView, ClicksSelectAsAListDoesAndCopiesTakeTheToolkitsOwnSelection) {
  TReportView& view = Open(u"movie.mkv");
  view.SelectByClick(1, {});
  view.SelectByClick(2, {false, false, true});  // Shift: from the anchor
  EXPECT_EQ(view.KeyDown(kyC, {true, true, false}), kaCopyAll);
  EXPECT_EQ(window.Clipboard, u"Format : Matroska\r\nDuration : " + view.Report().Lines()[2]->FData + u"\r\n");
  view.SelectByClick(1, {true, false, false});  // Ctrl toggles
  view.Command(HostCommand(hostapi::lc_copy));
  EXPECT_EQ(window.Clipboard, view.Report().Lines()[2]->FData + u"\r\n");

  // A list box selects on its own: its marks are what is copied, and what a right click keeps.
  window.OwnSelection = true;
  window.ToolkitMarks = {true, true, false};
  window.Calls.clear();
  EXPECT_TRUE(view.RightButtonDown(5, kRow + 5));
  EXPECT_EQ(Joined(window.Calls), "");
  EXPECT_EQ(view.KeyDown(kyC, {true, false, false}), kaCopyValues);
  EXPECT_EQ(window.Clipboard, u"Matroska\r\n");
  EXPECT_TRUE(view.RightButtonDown(5, 2 * kRow + 5));
  EXPECT_EQ(Joined(window.Calls), "deselect 0; deselect 1; select 2");
}

TEST_F(ReportView, ACoverEnlargesOnAClickOnItsPictureAndHidesOnTheNext) {
  folder.WriteConfig(
      Config("<listeroptions><views><view name=\"Cover\">LineAddCover('', 10, 0);</view></views>"
             "<options><DefaultViewMode>Cover</DefaultViewMode></options></listeroptions>"));
  TReportView& view = Open(u"song.mp3");
  ASSERT_EQ(window.Lines(), 1u);
  const TListImageData* cover = AsCover(view.Report().Lines()[0].get());
  ASSERT_NE(cover, nullptr);
  // The row is 255 high in the report, but the headless window's rows are kRow: the picture's
  // left edge and top are what the hit test sees.
  view.MouseMove(5, 5);
  view.MouseMove(15, 5);
  EXPECT_EQ(Joined(window.Calls), "arrow; hand");
  EXPECT_FALSE(view.LeftButtonDown(5, 5));  // beside the picture: the list's own click
  EXPECT_TRUE(view.LeftButtonDown(15, 5));
  ASSERT_TRUE(view.CoverShown());
  EXPECT_EQ(view.ShownCover(), cover);
  // The 64-pixel picture fills the 255-pixel row: enlarged, it is the row's size, centred in the
  // 800 x 700 client, never its own smaller size.
  ASSERT_EQ(cover->FullWidth, 64);
  ASSERT_EQ(cover->H, 255);
  EXPECT_EQ(window.Calls.back(), "enlarge 255x255 at 272,222");
  window.Calls.clear();
  EXPECT_TRUE(view.Scroll());  // the report does not scroll under the picture
  view.MouseMove(15, 5);       // nor does the cursor change
  EXPECT_TRUE(view.RightButtonDown(15, 5));
  EXPECT_TRUE(view.ContextMenu());
  EXPECT_EQ(Joined(window.Calls), "hide cover");
  EXPECT_FALSE(view.CoverShown());
  EXPECT_TRUE(view.ContextMenu());
  EXPECT_EQ(window.Calls.back(), "menu");

  // In the quick-view panel a click on the picture is the list's own.
  window.IsEmbedded = true;
  EXPECT_FALSE(view.LeftButtonDown(15, 5));
  EXPECT_FALSE(view.CoverShown());
}

}  // namespace
}  // namespace corvina::lister::testing
