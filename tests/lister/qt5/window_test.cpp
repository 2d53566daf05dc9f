// The Linux lister module in a Qt 5 host as Double Commander's Qt build hosts it, under Xvfb:
// Corvina.wlx loaded from a plugin folder of its own (it loads its Qt window layer from beside
// itself), a viewer form whose scroll area's viewport is the parent (a top-level form as the F3
// viewer, or the same form inside a main window as the quick-view panel), and the user's actions
// delivered as Qt events to the widgets that would get them. What the window did is read back as
// the host or a user would see it: the clipboard, the menu on the screen, the message box, the
// painted pixels, the pointer's cursor, the host's windows.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/lister_window_cases.h"

namespace {

const char* Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? v : fallback;
}

std::string Fixture(const std::string& name) { return std::string(CORVINA_TEST_FIXTURES_DEFAULT) + "/" + name; }
std::u16string U16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

using corvina::lister::testing::kAll;
using corvina::lister::testing::kRowY;
using corvina::lister::testing::kValues;
using corvina::lister::testing::kWindowDisplay;
using corvina::lister::testing::kWindowViews;

using LoadWFn = void* (*)(void*, const char16_t*, int32_t);
using LoadFn = void* (*)(void*, const char*, int32_t);
using CloseFn = void (*)(void*);
using CommandFn = int32_t (*)(void*, int32_t, int32_t);
using SearchWFn = int32_t (*)(void*, const char16_t*, int32_t);

void Pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The module copied into a plugin folder with its window layers and configuration beside it,
// loaded as the host loads it (once per process: Double Commander never unloads a lister).
struct Module {
  std::string dir;
  void* lib = nullptr;
  LoadWFn loadW = nullptr;
  LoadFn load = nullptr;
  CloseFn close = nullptr;
  CommandFn command = nullptr;
  SearchWFn searchW = nullptr;

  ~Module() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  static std::string Config(const std::string& display) {
    return std::string("<?xml version='1.0' encoding='UTF-8'?><corvina><options><MediaInfoPath>") +
           Env("CORVINA_TEST_MEDIAINFO", CORVINA_TEST_MEDIAINFO_DEFAULT) + "</MediaInfoPath></options><listeroptions><display>" +
           display + "</display><views>" + kWindowViews + "</views><options><AutoViewMode>true</AutoViewMode></options></listeroptions></corvina>";
  }
  static Module& Get() {
    static Module m(Config(kWindowDisplay));
    return m;
  }
  // Every row height derived from the fonts.
  static Module& Derived() {
    static Module m(Config("<LineBackColor>$E0F0E0</LineBackColor><LineBackColorSecond>$E0E0F0</LineBackColorSecond>"
                           "<Header2BackColor>$405060</Header2BackColor>"));
    return m;
  }
  static Module& Broken() {
    static Module m("<corvina><options>");
    return m;
  }
  bool LayerLoaded(const std::string& name) const {
    void* h = dlopen((dir + "/" + name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
  }

 private:
  explicit Module(const std::string& config) {
    char tmpl[] = "/tmp/corvina-qt5-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir = tmpl;
    namespace fs = std::filesystem;
    const fs::path built(CORVINA_TEST_LISTER_MODULE);
    fs::copy_file(built, dir + "/Corvina.wlx");
    for (const auto& entry : fs::directory_iterator(built.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("corvina-", 0) == 0 && entry.path().extension() == ".so") fs::copy_file(entry.path(), dir + "/" + name);
    }
    std::ofstream(dir + "/Corvina.xml", std::ios::binary) << config;
    lib = dlopen((dir + "/Corvina.wlx").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    loadW = reinterpret_cast<LoadWFn>(dlsym(lib, "ListLoadW"));
    load = reinterpret_cast<LoadFn>(dlsym(lib, "ListLoad"));
    close = reinterpret_cast<CloseFn>(dlsym(lib, "ListCloseWindow"));
    command = reinterpret_cast<CommandFn>(dlsym(lib, "ListSendCommand"));
    searchW = reinterpret_cast<SearchWFn>(dlsym(lib, "ListSearchTextW"));
  }
};

// Keys that reached the host's form because the plugin's widget did not take them, and whether
// the form was asked to close.
struct HostForm : QObject {
  std::vector<int> keys;
  int closes = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(e)->key());
    if (e->type() == QEvent::Close) ++closes;
    return false;
  }
};

// Watches for a message box while a call runs its modal loop: records it, answers it.
struct BoxWatch {
  QString title, text;
  std::function<void()> beforeAnswer;
  void Start() {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      title = box->windowTitle();
      text = box->text();
      timer->stop();
      timer->deleteLater();
      if (beforeAnswer) beforeAnswer();
      box->done(QMessageBox::Ok);
    });
    timer->start(20);
  }
};

class QtListerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module& m = Module::Get();
    ASSERT_NE(m.lib, nullptr) << dlerror();
    ASSERT_TRUE(m.loadW && m.load && m.close && m.command && m.searchW);
    HostViewer();
  }
  void TearDown() override {
    if (widget_ && module_ != nullptr) module_->close(widget_);
    delete top_.data();
    Pump();
    QGuiApplication::clipboard()->clear();
  }

  // The F3 viewer: a top-level form holding a scroll area; the parent is its viewport.
  void HostViewer() {
    top_ = new QWidget;
    top_->resize(600, 400);
    auto* box = new QVBoxLayout(top_);
    box->setContentsMargins(0, 0, 0, 0);
    area_ = new QScrollArea(top_);
    area_->setFrameShape(QFrame::NoFrame);
    box->addWidget(area_);
    form_ = top_;
    form_->installEventFilter(&host_);
    top_->show();
    Pump();
  }
  // The quick-view panel: the same form, no window of its own, inside the main window's frames.
  void HostInPanel() {
    delete top_.data();
    top_ = new QWidget;
    top_->resize(600, 400);
    auto* frame = new QFrame(top_);
    frame->setGeometry(0, 0, 600, 400);
    form_ = new QWidget(frame);
    form_->setGeometry(0, 0, 600, 400);
    area_ = new QScrollArea(form_);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setGeometry(0, 0, 600, 400);
    form_->installEventFilter(&host_);
    top_->show();
    Pump();
  }

  QWidget* Parent() const { return area_->viewport(); }

  // Opens a file as Double Commander does: ListLoadW, then the widget placed and sized by the host.
  QWidget* Open(const std::string& file, Module& m = Module::Get()) {
    module_ = &m;
    widget_ = static_cast<QWidget*>(m.loadW(Parent(), U16(Fixture(file)).c_str(), 0));
    if (!widget_) return nullptr;
    widget_->move(0, 0);
    widget_->resize(Parent()->size());
    if (form_->isWindow()) widget_->setFocus();
    Pump();
    return widget_;
  }

  QWidget* View() const { return qobject_cast<QAbstractScrollArea*>(widget_.data())->viewport(); }

  // A key as the X server delivers it: to the focus widget, from which Qt passes an unaccepted
  // key on to the parents.
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : widget_.data();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
    Pump();
  }
  void Mouse(QEvent::Type type, Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPoint at(x, y);
    QMouseEvent e(type, at, View()->mapToGlobal(at), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button, mods);
    QApplication::sendEvent(View(), &e);
    Pump();
  }
  void Click(Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, button, x, y, mods);
    Mouse(QEvent::MouseButtonRelease, button, x, y, mods);
  }
  // Qt's order: press, release, the double click in place of the second press, release.
  void DoubleClick(int x, int y) {
    Click(Qt::LeftButton, x, y);
    Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, x, y);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, x, y);
  }
  void Move(int x, int y) {
    const QPoint at(x, y);
    QMouseEvent e(QEvent::MouseMove, at, View()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &e);
    Pump();
  }

  static std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }
  static void SetClipboard(const char* text) { QGuiApplication::clipboard()->setText(QString::fromUtf8(text)); }

  // The report's viewport as painted now: 0xRRGGBB.
  uint32_t Pixel(int x, int y) { return Shot().pixel(x, y) & 0xFFFFFFu; }
  QImage Shot() { return View()->grab().toImage(); }

  static QMenu* ShownMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  static std::vector<QAction*> Items(QMenu* menu) {
    std::vector<QAction*> r;
    for (QAction* a : menu->actions())
      if (a->isVisible()) r.push_back(a);
    return r;
  }

  QPointer<QWidget> top_;
  QWidget* form_ = nullptr;
  QScrollArea* area_ = nullptr;
  HostForm host_;
  QPointer<QWidget> widget_;
  Module* module_ = nullptr;
};


TEST_F(QtListerTest, LivesInTheHostsViewportAndGoesWithEitherSide) {
  QWidget* w = Open("movie.mkv");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parentWidget(), Parent());
  EXPECT_TRUE(w->isVisible()) << "the host never shows the plugin's widget: the plugin does";
  EXPECT_TRUE(Module::Get().LayerLoaded("corvina-qt5.so"));
  EXPECT_FALSE(Module::Get().LayerLoaded("corvina-gtk2.so")) << "a Qt host gets nothing of GTK";
  // Not ours: ignored, no crash.
  Module::Get().close(Parent());
  Module::Get().close(nullptr);
  EXPECT_EQ(Module::Get().command(Parent(), 1, 0), 0);
  EXPECT_EQ(Module::Get().searchW(nullptr, u"x", 1), 0);
  EXPECT_TRUE(widget_);
  Module::Get().close(w);
  Pump();
  EXPECT_FALSE(widget_) << "ListCloseWindow destroys the widget";
  EXPECT_TRUE(Parent()->children().isEmpty());
  // The host destroying its form first takes the report with it; the stale handle is then
  // unknown to the module.
  w = Open("movie.mkv");
  ASSERT_NE(w, nullptr);
  delete top_.data();
  Pump();
  EXPECT_FALSE(widget_);
  Module::Get().close(w);
  EXPECT_EQ(Module::Get().command(w, 3, 0), 0);
  EXPECT_EQ(Module::Get().searchW(w, u"x", 1), 0);
  HostViewer();
  // A file the plugin does not handle, a missing file and no parent give no widget.
  EXPECT_EQ(Module::Get().loadW(Parent(), U16(Fixture("EXPECTED.md")).c_str(), 0), nullptr);
  EXPECT_EQ(Module::Get().loadW(nullptr, U16(Fixture("movie.mkv")).c_str(), 0), nullptr);
  EXPECT_EQ(Module::Get().loadW(Parent(), nullptr, 0), nullptr);
  // The 8-bit entry takes the name in the system's character set (UTF-8 here), Cyrillic included.
  void* a = Module::Get().load(Parent(), Fixture("Тест.mp3").c_str(), 0);
  EXPECT_NE(a, nullptr);
  if (a != nullptr) Module::Get().close(a);
}

TEST_F(QtListerTest, PaintsTheRowsInTheirColours) {
  ASSERT_NE(Open("movie.mkv"), nullptr);
  // Header, info line, second info line (alternating), sub-header, info, then the background.
  QImage shot = Shot();
  struct {
    int y;
    uint32_t rgb;
  } rows[] = {{2, 0x203040}, {40, 0xE0F0E0}, {60, 0xE0E0F0}, {82, 0x405060}, {104, 0xE0F0E0}, {200, 0xFFFFF0}};
  for (const auto& r : rows) EXPECT_EQ(shot.pixel(590, r.y) & 0xFFFFFFu, r.rgb) << "y " << r.y;
  // A selected line takes the highlight colour over its whole width.
  Click(Qt::LeftButton, 300, kRowY[2]);
  EXPECT_EQ(Pixel(590, 60), 0x800000u);
  EXPECT_EQ(Pixel(590, 40), 0xE0F0E0u);
  // Text is painted on the rows: some pixel of the header row's left part is not its background.
  shot = Shot();
  int ink = 0;
  for (int x = 0; x < 120; ++x) ink += (shot.pixel(x, 15) & 0xFFFFFFu) != 0x203040u;
  EXPECT_GT(ink, 0);
}

TEST_F(QtListerTest, CopiesTheSelectionByKeysMenuAndHost) {
  ASSERT_NE(Open("movie.mkv"), nullptr);
  Module::Get().command(widget_, 3, 0);  // lc_selectall
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string want;
  } cases[] = {
      {"Ctrl+C", [&] { Key(Qt::Key_C, Qt::ControlModifier); }, kValues},
      {"Ctrl+Alt+C", [&] { Key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier); }, kAll},
      {"C alone", [&] { Key(Qt::Key_C, Qt::NoModifier, "c"); }, "sentinel"},
      {"lc_copy", [&] { Module::Get().command(widget_, 1, 0); }, kValues},
      {"other command", [&] { Module::Get().command(widget_, 2, 0); }, "sentinel"},
  };
  for (const Case& c : cases) {
    SetClipboard("sentinel");
    c.act();
    EXPECT_EQ(Clipboard(), c.want) << c.what;
  }
  // Ctrl+click adds a line, Shift+click selects a range from the anchor.
  Click(Qt::LeftButton, 300, kRowY[1]);
  Click(Qt::LeftButton, 300, kRowY[4], Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), "Matroska\r\n320 pixel\r\n");
  // The Ctrl+click moved the anchor: the range runs from the Width line up to the Title line.
  Click(Qt::LeftButton, 300, kRowY[2], Qt::ShiftModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), "Corvina test movie\r\n320 pixel\r\n");
}

TEST_F(QtListerTest, ContextMenuCopiesSwitchesViewsAndFollowsTheRightClickRule) {
  ASSERT_NE(Open("movie.mkv"), nullptr);
  Click(Qt::LeftButton, 300, kRowY[1]);
  // A right click on an unselected line selects it alone, then the menu opens at the pointer.
  Click(Qt::RightButton, 300, kRowY[2]);
  QMenu* menu = ShownMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<QAction*> items = Items(menu);
  ASSERT_GE(items.size(), 5u);
  EXPECT_EQ(items[0]->text().toStdString(), "Copy values\tCtrl+C") << "the shortcut after the tab, right-aligned";
  EXPECT_EQ(items[1]->text().toStdString(), "Copy names and values\tCtrl+Alt+C");
  ASSERT_NE(items[2]->menu(), nullptr);
  EXPECT_EQ(items[2]->text().toStdString(), "View");
  EXPECT_TRUE(items[3]->isSeparator());
  EXPECT_FALSE(items[4]->isEnabled()) << "the version line";
  EXPECT_EQ(items[4]->text().toStdString().rfind("MediaInfoLib - v", 0), 0u) << items[4]->text().toStdString();
  SetClipboard("sentinel");
  items[0]->trigger();
  menu->close();
  EXPECT_EQ(Clipboard(), "Corvina test movie\r\n");
  // A right click inside the selection keeps it.
  Click(Qt::LeftButton, 300, kRowY[1]);
  Click(Qt::LeftButton, 300, kRowY[2], Qt::ControlModifier);
  Click(Qt::RightButton, 300, kRowY[2]);
  menu = ShownMenu();
  ASSERT_NE(menu, nullptr);
  Items(menu)[1]->trigger();
  menu->close();
  EXPECT_EQ(Clipboard(), "Format : Matroska\r\nTitle : Corvina test movie\r\n");

  // View: the views by name and the library's own report, the current one radio-marked.
  Click(Qt::RightButton, 300, kRowY[0]);
  menu = ShownMenu();
  ASSERT_NE(menu, nullptr);
  QMenu* views = Items(menu)[2]->menu();
  std::vector<QAction*> v = Items(views);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0]->text().toStdString(), "Short");
  EXPECT_EQ(v[1]->text().toStdString(), "Cover");
  EXPECT_EQ(v[2]->text().toStdString(), "MediaInfo report");
  EXPECT_TRUE(v[0]->isChecked());
  EXPECT_FALSE(v[2]->isChecked());
  ASSERT_NE(v[0]->actionGroup(), nullptr);
  EXPECT_NE(v[0]->actionGroup()->exclusionPolicy(), QActionGroup::ExclusionPolicy::None) << "radio marks";
  v[2]->trigger();
  menu->close();
  Pump();
  EXPECT_TRUE(v[2]->isChecked());
  EXPECT_FALSE(v[0]->isChecked());
  Module::Get().command(widget_, 3, 0);
  Module::Get().command(widget_, 1, 0);
  const std::string standard = Clipboard();
  EXPECT_NE(standard.find("Matroska"), std::string::npos);
  EXPECT_GT(std::count(standard.begin(), standard.end(), '\n'), 10) << "the standard view has every field";
}

TEST_F(QtListerTest, SearchSelectsTheLineFoundOrSaysNotFound) {
  ASSERT_NE(Open("movie.mkv"), nullptr);
  EXPECT_EQ(Module::Get().searchW(widget_, u"TEST MOVIE", 1), 0);  // lcs_findfirst, any case
  Module::Get().command(widget_, 1, 0);
  EXPECT_EQ(Clipboard(), "Corvina test movie\r\n");
  BoxWatch watch;
  watch.Start();
  EXPECT_EQ(Module::Get().searchW(widget_, u"nowhere", 0), 0);
  EXPECT_EQ(watch.title.toStdString(), "Not found");
  EXPECT_NE(watch.text.toStdString().find("nowhere"), std::string::npos);
  SetClipboard("sentinel");
  Module::Get().command(widget_, 1, 0);
  EXPECT_EQ(Clipboard(), "") << "nothing stays selected after Not found";
  // The host closing the window while the box is up: the search ends without touching it.
  BoxWatch closing;
  closing.beforeAnswer = [&] { Module::Get().close(widget_); };
  closing.Start();
  EXPECT_EQ(Module::Get().searchW(widget_, u"nowhere", 1), 0);
  EXPECT_EQ(closing.title.toStdString(), "Not found");
  Pump();
  EXPECT_FALSE(widget_);
}

TEST_F(QtListerTest, CoverShowsAHandAndEnlargesOnAClick) {
  ASSERT_NE(Open("song.mp3"), nullptr);
  // Cover view: header 30, title 20, then the cover row of 100 with the picture at (200, 3).
  const int coverY = 100;
  EXPECT_EQ(Pixel(590, coverY), 0x102010u) << "the cover row's own colour right of the picture";
  EXPECT_NE(Pixel(220, coverY), 0x102010u) << "the picture is painted in its row";
  Move(220, coverY);
  EXPECT_EQ(View()->cursor().shape(), Qt::PointingHandCursor);
  Move(590, coverY);
  EXPECT_EQ(View()->cursor().shape(), Qt::ArrowCursor) << "the arrow beside the picture";
  // A click on the picture shows it enlarged, centred over the report; the next click hides it.
  EXPECT_EQ(Pixel(300, 200), 0xFFFFF0u);
  Click(Qt::LeftButton, 220, coverY);
  EXPECT_NE(Pixel(300, 200), 0xFFFFF0u);
  // The 64-pixel picture the row shows 94 pixels square is enlarged to the row's size, not
  // shrunk to its own: 253 to 346 across, 153 to 246 down.
  EXPECT_NE(Pixel(345, 245), 0xFFFFF0u);
  EXPECT_NE(Pixel(254, 154), 0xFFFFF0u);
  EXPECT_EQ(Pixel(348, 200), 0xFFFFF0u);
  EXPECT_EQ(Pixel(300, 248), 0xFFFFF0u);
  Click(Qt::LeftButton, 300, 300);
  EXPECT_EQ(Pixel(300, 200), 0xFFFFF0u);
  // A right click hides it and opens no menu.
  Click(Qt::LeftButton, 220, coverY);
  EXPECT_NE(Pixel(300, 200), 0xFFFFF0u);
  Click(Qt::RightButton, 300, 300);
  EXPECT_EQ(ShownMenu(), nullptr);
  EXPECT_EQ(Pixel(300, 200), 0xFFFFF0u);
  // A double click on the picture shows it: the double click does nothing after the first press.
  DoubleClick(220, coverY);
  EXPECT_NE(Pixel(300, 200), 0xFFFFF0u);
}

TEST_F(QtListerTest, EscapeClosesTheViewerWindowItself) {
  ASSERT_NE(Open("movie.mkv"), nullptr);
  host_.keys.clear();
  Key(Qt::Key_Escape);
  Pump();
  EXPECT_EQ(host_.closes, 1) << "the viewer form is closed by the plugin: the host never sees the key";
  EXPECT_TRUE(host_.keys.empty());
  // Other keys go on to the host's widgets.
  top_->show();
  widget_->setFocus();
  Pump();
  Key(Qt::Key_F7);
  EXPECT_EQ(host_.keys, (std::vector<int>{Qt::Key_F7}));
}

TEST_F(QtListerTest, InTheQuickViewPanelACoverClickSelectsAndEscapeStillGoesToTheHost) {
  HostInPanel();
  ASSERT_NE(Open("song.mp3"), nullptr);
  const int coverY = 100;
  Move(220, coverY);
  EXPECT_EQ(View()->cursor().shape(), Qt::PointingHandCursor);
  Click(Qt::LeftButton, 220, coverY);
  EXPECT_EQ(Pixel(300, 200), 0xFFFFF0u) << "no enlarged cover in the panel";
  Click(Qt::LeftButton, 10, 40);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), "Test Song\r\n");
  host_.keys.clear();
  Key(Qt::Key_Escape);
  EXPECT_EQ(host_.keys, (std::vector<int>{Qt::Key_Escape}));
  EXPECT_EQ(host_.closes, 0) << "the main window is never closed";
  EXPECT_TRUE(top_->isVisible());
}

TEST_F(QtListerTest, RowHeightsComeFromQtsAyHeightOfTheFonts) {
  ASSERT_NE(Open("movie.mkv", Module::Derived()), nullptr);
  // Down the left edge: the header's sub-header colour... the first info line starts where the
  // colour first changes to a line colour, the second where it alternates.
  QImage shot = Shot();
  int firstChange = -1, secondChange = -1;
  for (int y = 0; y < shot.height(); ++y) {
    const uint32_t c = shot.pixel(590, y) & 0xFFFFFFu;
    if (firstChange < 0 && c == 0xE0F0E0u) firstChange = y;
    if (firstChange >= 0 && c == 0xE0E0F0u) {
      secondChange = y;
      break;
    }
  }
  ASSERT_GT(firstChange, 0);
  ASSERT_GT(secondChange, firstChange);
  // Field text is Courier New 13 bold, info text Courier New 13: the larger Ay height plus 2.
  auto ay = [](bool bold) {
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(13);
    f.setBold(bold);
    return QFontMetrics(f).size(Qt::TextSingleLine, QStringLiteral("Ay")).height();
  };
  EXPECT_EQ(secondChange - firstChange, std::max(ay(true), ay(false)) + 2);
}

TEST_F(QtListerTest, OpenFailuresAndForeignParentsGiveNoWidget) {
  // A configuration that cannot be read: the report's message over the host's window, no widget.
  Module& broken = Module::Broken();
  ASSERT_NE(broken.lib, nullptr) << dlerror();
  BoxWatch watch;
  watch.Start();
  EXPECT_EQ(broken.loadW(Parent(), U16(Fixture("movie.mkv")).c_str(), 0), nullptr);
  EXPECT_EQ(watch.title.toStdString(), "Error");
  EXPECT_EQ(watch.text.toStdString(), "Error reading configuration file!");
  EXPECT_TRUE(Parent()->children().isEmpty());
  // A parent that is no widget of this application (a GTK host's widget, anything else): its
  // bytes are never read as a QWidget.
  struct {
    void* noClass = nullptr;
    char rest[64] = {};
  } foreign;
  EXPECT_EQ(Module::Get().loadW(&foreign, U16(Fixture("movie.mkv")).c_str(), 0), nullptr);
  QObject notAWidget;
  EXPECT_EQ(Module::Get().loadW(&notAWidget, U16(Fixture("movie.mkv")).c_str(), 0), nullptr);
}

// A Qt host can have GTK 2 running too (Qt's GTK style loads and starts it): the module still
// hands the host's QWidget to its Qt layer alone, and never lets GTK read it.
TEST_F(QtListerTest, AQtHostWithGtkRunningTooGetsTheQtWindow) {
  void* gtk = dlopen("libgtk-x11-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(gtk, nullptr) << dlerror();
  auto init = reinterpret_cast<int (*)(int*, char***)>(dlsym(gtk, "gtk_init_check"));
  ASSERT_NE(init, nullptr);
  ASSERT_NE(init(nullptr, nullptr), 0) << "GTK could not open the display";
  QWidget* w = Open("movie.mkv");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parentWidget(), Parent());
  EXPECT_NE(qobject_cast<QAbstractScrollArea*>(w), nullptr);
  EXPECT_FALSE(Module::Get().LayerLoaded("corvina-gtk2.so")) << "the GTK layer is not even loaded";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "no display: run under Xvfb\n");
    return 1;
  }
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
