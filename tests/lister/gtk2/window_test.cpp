// The Linux lister module as Double Commander hosts it, under Xvfb: the module loaded from a
// plugin folder of its own, a top-level window with a GtkLayout as the parent, and the user's
// actions synthesized as GDK events through GTK's own dispatch (keys to the top-level window,
// which hands them to the focused widget; buttons to the layout's window). What the window did is
// read back as the host or a user would see it: the clipboard, the menu on the screen, the
// message box, the pixels of the layout's window, the pointer's cursor.
#include <dlfcn.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::u16string U16(const std::string& s) {
  glong n = 0;
  gunichar2* w = g_utf8_to_utf16(s.c_str(), -1, nullptr, &n, nullptr);
  std::u16string r(reinterpret_cast<const char16_t*>(w), static_cast<size_t>(n));
  g_free(w);
  return r;
}

using corvina::lister::testing::kAll;
using corvina::lister::testing::kRowY;
using corvina::lister::testing::kValues;
using corvina::lister::testing::kWindowDisplay;
using corvina::lister::testing::kWindowViews;

using LoadWFn = GtkWidget* (*)(void*, const char16_t*, int32_t);
using LoadFn = GtkWidget* (*)(void*, const char*, int32_t);
using CloseFn = void (*)(void*);
using CommandFn = int32_t (*)(void*, int32_t, int32_t);
using SearchWFn = int32_t (*)(void*, const char16_t*, int32_t);
using SearchFn = int32_t (*)(void*, const char*, int32_t);

void Pump() {
  for (int i = 0; i < 50 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  gdk_window_process_all_updates();
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The module copied into a plugin folder with its configuration beside it, loaded as the host
// loads it (once per process: Double Commander's GTK build never unloads a lister).
struct Module {
  std::string dir;
  void* lib = nullptr;
  LoadWFn loadW = nullptr;
  LoadFn load = nullptr;
  CloseFn close = nullptr;
  CommandFn command = nullptr;
  SearchWFn searchW = nullptr;
  SearchFn search = nullptr;

  // The folder goes when the process ends (each copy of the sanitized module is tens of
  // megabytes, and every test runs in a process of its own); the module stays mapped till then.
  ~Module() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  static Module& Get() {
    static Module m(std::string("<?xml version='1.0' encoding='UTF-8'?><corvina><options><MediaInfoPath>") +
                    Env("CORVINA_TEST_MEDIAINFO", CORVINA_TEST_MEDIAINFO_DEFAULT) +
                    "</MediaInfoPath></options><listeroptions><display>" + kWindowDisplay + "</display><views>" + kWindowViews +
                    "</views><options><AutoViewMode>true</AutoViewMode></options></listeroptions></corvina>");
    return m;
  }
  // A copy with the test's colours and no row heights: every height derived from the fonts.
  static Module& Derived() {
    static Module m(std::string("<?xml version='1.0' encoding='UTF-8'?><corvina><options><MediaInfoPath>") +
                    Env("CORVINA_TEST_MEDIAINFO", CORVINA_TEST_MEDIAINFO_DEFAULT) +
                    "</MediaInfoPath></options><listeroptions><display>"
                    "<LineBackColor>$E0F0E0</LineBackColor><LineBackColorSecond>$E0E0F0</LineBackColorSecond>"
                    "<Header2BackColor>$405060</Header2BackColor></display><views>" +
                    kWindowViews + "</views><options><AutoViewMode>true</AutoViewMode></options></listeroptions></corvina>");
    return m;
  }
  // A second copy of the module in a folder of its own, whose configuration cannot be read.
  static Module& Broken() {
    static Module m("<corvina><options>");
    return m;
  }

 private:
  explicit Module(const std::string& config) {
    char tmpl[] = "/tmp/corvina-gtk2-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir = tmpl;
    std::ifstream in(CORVINA_TEST_LISTER_MODULE, std::ios::binary);
    std::ofstream(dir + "/Corvina.wlx", std::ios::binary) << in.rdbuf();
    // The window layers Corvina.wlx loads from beside itself.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CORVINA_TEST_LISTER_MODULE).parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("corvina-", 0) == 0 && entry.path().extension() == ".so")
        std::filesystem::copy_file(entry.path(), dir + "/" + name);
    }
    std::ofstream(dir + "/Corvina.xml", std::ios::binary) << config;
    lib = dlopen((dir + "/Corvina.wlx").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    loadW = reinterpret_cast<LoadWFn>(dlsym(lib, "ListLoadW"));
    load = reinterpret_cast<LoadFn>(dlsym(lib, "ListLoad"));
    close = reinterpret_cast<CloseFn>(dlsym(lib, "ListCloseWindow"));
    command = reinterpret_cast<CommandFn>(dlsym(lib, "ListSendCommand"));
    searchW = reinterpret_cast<SearchWFn>(dlsym(lib, "ListSearchTextW"));
    search = reinterpret_cast<SearchFn>(dlsym(lib, "ListSearchText"));
  }
};

// Keys that reached the host's top-level window because the plugin's widget did not take them.
std::vector<guint> g_hostKeys;
gboolean RecordHostKey(GtkWidget*, GdkEventKey* e, gpointer) {
  g_hostKeys.push_back(e->keyval);
  return TRUE;
}

void WeakNotify(gpointer data, GObject*) { *static_cast<bool*>(data) = true; }

class GtkListerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module& m = Module::Get();
    ASSERT_NE(m.lib, nullptr) << dlerror();
    ASSERT_TRUE(m.loadW && m.load && m.close && m.command && m.searchW && m.search);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 600, 400);
    layout_ = gtk_layout_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(window_), layout_);
    g_signal_connect_after(window_, "key-press-event", G_CALLBACK(RecordHostKey), nullptr);
    gtk_widget_show_all(window_);
    g_hostKeys.clear();
    Pump();
  }
  void TearDown() override {
    if (widget_ != nullptr && !gone_) Module::Get().close(widget_);
    gtk_widget_destroy(window_);
    Pump();
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  }

  // Opens a file as Double Commander does: ListLoadW, then the widget placed and sized by the host.
  GtkWidget* Open(const std::string& file) {
    widget_ = Module::Get().loadW(layout_, U16(Fixture(file)).c_str(), 0);
    if (widget_ == nullptr) return nullptr;
    gone_ = false;
    g_object_weak_ref(G_OBJECT(widget_), WeakNotify, &gone_);
    gtk_widget_set_uposition(widget_, 0, -1);
    gtk_widget_set_usize(widget_, 600, 400);
    gtk_widget_grab_focus(widget_);
    Pump();
    return widget_;
  }

  // The quick-view panel: the viewer's form inside the main window's controls (a GtkFixed), as
  // Double Commander nests it, instead of a top-level window of its own.
  void HostInPanel() {
    gtk_container_remove(GTK_CONTAINER(window_), layout_);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed);
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    gtk_fixed_put(GTK_FIXED(fixed), box, 0, 0);
    layout_ = gtk_layout_new(nullptr, nullptr);
    gtk_widget_set_size_request(layout_, 600, 400);
    gtk_box_pack_start(GTK_BOX(box), layout_, TRUE, TRUE, 0);
    gtk_widget_show_all(window_);
    Pump();
  }

  GtkWidget* Area() const { return gtk_bin_get_child(GTK_BIN(widget_)); }
  GdkWindow* Bin() const { return gtk_layout_get_bin_window(GTK_LAYOUT(Area())); }

  void Key(guint keyval, guint state = 0) {
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    e->key.window = GDK_WINDOW(g_object_ref(window_->window));
    e->key.send_event = TRUE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.keyval = keyval;
    e->key.state = state;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &n) && n > 0)
      e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    gtk_main_do_event(e);
    gdk_event_free(e);
    Pump();
  }

  void Button(GdkEventType type, guint button, double x, double y, guint state = 0) {
    GdkEvent* e = gdk_event_new(type);
    e->button.window = GDK_WINDOW(g_object_ref(Bin()));
    e->button.send_event = TRUE;
    e->button.time = GDK_CURRENT_TIME;  // a later time than the server's makes grabs fail
    e->button.x = x;
    e->button.y = y;
    e->button.button = button;
    e->button.state = state;
    e->button.device = gdk_device_get_core_pointer();
    gtk_main_do_event(e);
    gdk_event_free(e);
    Pump();
  }
  // Events through GDK's own queue, as the X server's would arrive, then dispatched.
  void Queue(GdkEventType type, guint button, double x, double y) {
    GdkEvent* e = gdk_event_new(type);
    e->button.window = GDK_WINDOW(g_object_ref(Bin()));
    e->button.send_event = TRUE;
    e->button.time = GDK_CURRENT_TIME;
    e->button.x = x;
    e->button.y = y;
    e->button.button = button;
    e->button.device = gdk_device_get_core_pointer();
    gdk_event_put(e);
    gdk_event_free(e);
  }
  void DoubleClick(double x, double y) {
    Queue(GDK_BUTTON_PRESS, 1, x, y);
    Queue(GDK_BUTTON_RELEASE, 1, x, y);
    Queue(GDK_BUTTON_PRESS, 1, x, y);
    Queue(GDK_2BUTTON_PRESS, 1, x, y);
    Queue(GDK_BUTTON_RELEASE, 1, x, y);
    Pump();
  }
  void Click(guint button, double x, double y, guint state = 0) {
    Button(GDK_BUTTON_PRESS, button, x, y, state);
    Button(GDK_BUTTON_RELEASE, button, x, y, state);
  }
  void Move(double x, double y) {
    GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
    e->motion.window = GDK_WINDOW(g_object_ref(Bin()));
    e->motion.send_event = TRUE;
    e->motion.time = GDK_CURRENT_TIME;
    e->motion.x = x;
    e->motion.y = y;
    e->motion.device = gdk_device_get_core_pointer();
    gtk_main_do_event(e);
    gdk_event_free(e);
    Pump();
  }

  static std::string Clipboard() {
    gchar* t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string r = t != nullptr ? t : "<none>";
    g_free(t);
    return r;
  }
  static void SetClipboard(const char* text) { gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text, -1); }

  // The layout's window as painted now: 0xRRGGBB.
  uint32_t Pixel(int x, int y) {
    gtk_widget_queue_draw(Area());
    Pump();
    GdkPixbuf* p = gdk_pixbuf_get_from_drawable(nullptr, Bin(), nullptr, x, y, 0, 0, 1, 1);
    if (p == nullptr) return 0xFFFFFFFFu;
    const guchar* px = gdk_pixbuf_get_pixels(p);
    uint32_t rgb = (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
    g_object_unref(p);
    return rgb;
  }

  // The context menu on the screen, when one is.
  static GtkWidget* ShownMenu() {
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l != nullptr; l = l->next) {
      GtkWidget* w = GTK_WIDGET(l->data);
      GtkWidget* child = GTK_IS_BIN(w) ? gtk_bin_get_child(GTK_BIN(w)) : nullptr;
      if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_visible(w) &&
          gtk_menu_get_attach_widget(GTK_MENU(child)) == nullptr)
        found = child;
    }
    g_list_free(tops);
    return found;
  }

  // An item's texts, joined by a tab (name, then shortcut).
  static std::string ItemText(GtkWidget* item) {
    std::string r;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
      if (GTK_IS_LABEL(w)) {
        if (!r.empty()) r += '\t';
        r += gtk_label_get_text(GTK_LABEL(w));
      } else if (GTK_IS_CONTAINER(w)) {
        GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* k = kids; k != nullptr; k = k->next) walk(GTK_WIDGET(k->data));
        g_list_free(kids);
      }
    };
    walk(item);
    return r;
  }

  static std::vector<GtkWidget*> Items(GtkWidget* menu) {
    std::vector<GtkWidget*> r;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* k = kids; k != nullptr; k = k->next)
      if (gtk_widget_get_visible(GTK_WIDGET(k->data))) r.push_back(GTK_WIDGET(k->data));
    g_list_free(kids);
    return r;
  }

  static GtkWidget* ItemNamed(GtkWidget* menu, const std::string& text) {
    for (GtkWidget* item : Items(menu))
      if (ItemText(item) == text) return item;
    return nullptr;
  }

  // Right button down and up over a row: the selection rule, then the menu.
  GtkWidget* OpenMenu(double x, double y) {
    Click(3, x, y);
    return ShownMenu();
  }
  void Choose(GtkWidget* menu, GtkWidget* item) {
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
    Pump();
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* layout_ = nullptr;
  GtkWidget* widget_ = nullptr;
  bool gone_ = true;
};

// Answers the first message box of this process with OK, recording its title and text.
struct BoxWatch {
  std::string title, text;
  std::function<void()> beforeAnswer;  // what the host does while the box waits
  static gboolean Poll(gpointer data) {
    auto* self = static_cast<BoxWatch*>(data);
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l != nullptr; l = l->next) {
      if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
      if (self->beforeAnswer) self->beforeAnswer();
      self->title = gtk_window_get_title(GTK_WINDOW(l->data));
      gchar* t = nullptr;
      g_object_get(l->data, "text", &t, nullptr);
      self->text = t != nullptr ? t : "";
      g_free(t);
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
      g_list_free(tops);
      return FALSE;
    }
    g_list_free(tops);
    return TRUE;
  }
};

// A copy of nothing replaces the clipboard's text with an empty one, which GTK reads as none.
const char kEmptyCopy[] = "<none>";

TEST_F(GtkListerTest, LivesInTheHostsLayoutAndGoesWithEitherSide) {
  GtkWidget* w = Open("movie.mkv");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gtk_widget_get_parent(w), layout_);
  EXPECT_TRUE(gtk_widget_get_visible(w));
  EXPECT_TRUE(gtk_widget_is_focus(Area())) << "the host's focus goes on to the report";
  // Not ours: ignored, no crash.
  Module::Get().close(layout_);
  Module::Get().close(nullptr);
  EXPECT_EQ(Module::Get().command(layout_, 1, 0), 0);
  EXPECT_EQ(Module::Get().searchW(nullptr, u"x", 1), 0);
  Module::Get().close(w);
  Pump();
  EXPECT_TRUE(gone_) << "ListCloseWindow destroys and releases the widget";
  EXPECT_EQ(gtk_container_get_children(GTK_CONTAINER(layout_)), nullptr);
  // The host destroying its container first takes the report with it; the closed widget is then
  // unknown to the module.
  w = Open("movie.mkv");
  ASSERT_NE(w, nullptr);
  gtk_widget_destroy(layout_);
  Pump();
  EXPECT_TRUE(gone_);
  Module::Get().close(w);
  EXPECT_EQ(Module::Get().command(w, 3, 0), 0);
  widget_ = nullptr;
  // A file the plugin does not handle, a missing file and no parent give no widget.
  layout_ = gtk_layout_new(nullptr, nullptr);
  EXPECT_EQ(Module::Get().loadW(layout_, U16(Fixture("EXPECTED.md")).c_str(), 0), nullptr);
  EXPECT_EQ(Module::Get().loadW(nullptr, U16(Fixture("movie.mkv")).c_str(), 0), nullptr);
  EXPECT_EQ(Module::Get().loadW(layout_, nullptr, 0), nullptr);
  // The 8-bit entry takes the name in the system's character set (UTF-8 here), Cyrillic included.
  GtkWidget* a = Module::Get().load(layout_, Fixture("Тест.mp3").c_str(), 0);
  EXPECT_NE(a, nullptr);
  if (a != nullptr) Module::Get().close(a);
  g_object_ref_sink(layout_);
  g_object_unref(layout_);
}

TEST_F(GtkListerTest, PaintsTheRowsInTheirColours) {
  ASSERT_NE(Open("movie.mkv"), nullptr);
  // Header, info line, second info line (alternating), sub-header, info, then the background.
  EXPECT_EQ(Pixel(590, 2), 0x203040u);
  EXPECT_EQ(Pixel(590, 40), 0xE0F0E0u);
  EXPECT_EQ(Pixel(590, 60), 0xE0E0F0u);
  EXPECT_EQ(Pixel(590, 82), 0x405060u);
  EXPECT_EQ(Pixel(590, 104), 0xE0F0E0u);
  EXPECT_EQ(Pixel(590, 200), 0xFFFFF0u);
  // A selected line takes the highlight colour over its whole width.
  Click(1, 300, kRowY[2]);
  EXPECT_EQ(Pixel(590, 60), 0x800000u);
  EXPECT_EQ(Pixel(590, 40), 0xE0F0E0u);
  // Text is painted on the rows: some pixel of the header row's left part is not its background.
  int ink = 0;
  for (int x = 0; x < 120; ++x)
    if (Pixel(x, 15) != 0x203040u) ++ink;
  EXPECT_GT(ink, 0);
}

TEST_F(GtkListerTest, CopiesTheSelectionByKeysMenuAndHost) {
  ASSERT_NE(Open("movie.mkv"), nullptr);
  Module::Get().command(widget_, 3, 0);  // lc_selectall
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string want;
  } cases[] = {
      {"Ctrl+C", [&] { Key(GDK_c, GDK_CONTROL_MASK); }, kValues},
      {"Ctrl+Alt+C", [&] { Key(GDK_c, GDK_CONTROL_MASK | GDK_MOD1_MASK); }, kAll},
      {"C alone", [&] { Key(GDK_c); }, "sentinel"},
      {"lc_copy", [&] { Module::Get().command(widget_, 1, 0); }, kValues},
      {"other command", [&] { Module::Get().command(widget_, 2, 0); }, "sentinel"},
  };
  for (const Case& c : cases) {
    SetClipboard("sentinel");
    c.act();
    EXPECT_EQ(Clipboard(), c.want) << c.what;
  }
  // Keys of the table's "to the host" kind, and Escape, reach the host's window; the copy keys,
  // C and N do not.
  g_hostKeys.clear();
  Key(GDK_Escape);
  Key(GDK_F3);
  Key(GDK_n);
  Key(GDK_c);
  EXPECT_EQ(g_hostKeys, (std::vector<guint>{GDK_Escape, GDK_F3}));
  // Clicks: one line, Ctrl adds, Shift extends from the last click.
  Click(1, 10, kRowY[1]);
  Click(1, 10, kRowY[4], GDK_CONTROL_MASK);
  SetClipboard("");
  Key(GDK_c, GDK_CONTROL_MASK);
  EXPECT_EQ(Clipboard(), "Matroska\r\n320 pixel\r\n");
  Click(1, 10, kRowY[2], GDK_SHIFT_MASK);
  Key(GDK_c, GDK_CONTROL_MASK | GDK_MOD1_MASK);
  EXPECT_EQ(Clipboard(), "Title : Corvina test movie\r\nVideo\r\nWidth : 320 pixel\r\n");
}

TEST_F(GtkListerTest, ContextMenuCopiesSwitchesViewsAndFollowsTheRightClickRule) {
  ASSERT_NE(Open("movie.mkv"), nullptr);
  Click(1, 10, kRowY[1]);
  Click(1, 10, kRowY[2], GDK_CONTROL_MASK);
  // A right click inside the selection keeps it; the menu opens.
  GtkWidget* menu = OpenMenu(10, kRowY[2]);
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> texts;
  for (GtkWidget* item : Items(menu)) texts.push_back(GTK_IS_SEPARATOR_MENU_ITEM(item) ? "-" : ItemText(item));
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Copy values\tCtrl+C");
  EXPECT_EQ(texts[1], "Copy names and values\tCtrl+Alt+C");
  EXPECT_EQ(texts[2], "View");
  EXPECT_EQ(texts[3], "-");
  EXPECT_EQ(texts[4].rfind("MediaInfoLib - v", 0), 0u) << texts[4];
  EXPECT_FALSE(gtk_widget_is_sensitive(Items(menu)[4])) << "the version item is disabled";
  Choose(menu, ItemNamed(menu, "Copy names and values\tCtrl+Alt+C"));
  EXPECT_EQ(Clipboard(), "Format : Matroska\r\nTitle : Corvina test movie\r\n");
  // A right click outside the selection selects that line alone.
  menu = OpenMenu(10, kRowY[4]);
  ASSERT_NE(menu, nullptr);
  Choose(menu, ItemNamed(menu, "Copy values\tCtrl+C"));
  EXPECT_EQ(Clipboard(), "320 pixel\r\n");

  // View mode: the views in order, then Standard Inform; the radio mark on the view shown.
  menu = OpenMenu(10, kRowY[0]);
  ASSERT_NE(menu, nullptr);
  GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(ItemNamed(menu, "View")));
  ASSERT_NE(sub, nullptr);
  std::vector<std::string> views;
  std::vector<bool> marks;
  for (GtkWidget* item : Items(sub)) {
    views.push_back(ItemText(item));
    marks.push_back(GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
  }
  EXPECT_EQ(views, (std::vector<std::string>{"Short", "Cover", "MediaInfo report"}));
  EXPECT_EQ(marks, (std::vector<bool>{true, false, false}));
  Choose(menu, ItemNamed(sub, "MediaInfo report"));
  Module::Get().command(widget_, 3, 0);
  Key(GDK_c, GDK_CONTROL_MASK | GDK_MOD1_MASK);
  std::string standard = Clipboard();
  EXPECT_NE(standard.find("Matroska"), std::string::npos);
  EXPECT_NE(standard, kAll);
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(ItemNamed(sub, "MediaInfo report"))));
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(ItemNamed(sub, "Short"))));
  // And back: the configured view again, nothing selected after the switch.
  menu = OpenMenu(10, kRowY[0]);
  ASSERT_NE(menu, nullptr);
  Choose(menu, ItemNamed(sub, "Short"));
  SetClipboard("sentinel");
  Key(GDK_c, GDK_CONTROL_MASK);
  EXPECT_EQ(Clipboard(), kEmptyCopy);
  Module::Get().command(widget_, 3, 0);
  Key(GDK_c, GDK_CONTROL_MASK | GDK_MOD1_MASK);
  EXPECT_EQ(Clipboard(), kAll);
}

TEST_F(GtkListerTest, SearchSelectsTheLineFoundOrSaysNotFound) {
  ASSERT_NE(Open("movie.mkv"), nullptr);
  EXPECT_EQ(Module::Get().searchW(widget_, u"TEST MOVIE", 1), 0);  // lcs_findfirst, any case
  Key(GDK_c, GDK_CONTROL_MASK);
  EXPECT_EQ(Clipboard(), "Corvina test movie\r\n");
  EXPECT_EQ(Pixel(590, kRowY[2]), 0x800000u);
  // The 8-bit search finds the same way.
  Module::Get().search(widget_, "pixel", 1);
  Key(GDK_c, GDK_CONTROL_MASK);
  EXPECT_EQ(Clipboard(), "320 pixel\r\n");
  BoxWatch watch;
  guint source = g_timeout_add(20, &BoxWatch::Poll, &watch);
  Module::Get().searchW(widget_, u"nowhere", 1);
  if (watch.title.empty()) g_source_remove(source);
  EXPECT_EQ(watch.title, "Not found");
  EXPECT_NE(watch.text.find("nowhere"), std::string::npos);
  SetClipboard("sentinel");
  Key(GDK_c, GDK_CONTROL_MASK);
  EXPECT_EQ(Clipboard(), kEmptyCopy) << "nothing stays selected after Not found";
  // The host closes the lister while the box waits: the search returns without touching it.
  BoxWatch closing;
  closing.beforeAnswer = [&] { Module::Get().close(widget_); };
  source = g_timeout_add(20, &BoxWatch::Poll, &closing);
  EXPECT_EQ(Module::Get().searchW(widget_, u"nowhere", 1), 0);
  if (closing.title.empty()) g_source_remove(source);
  EXPECT_EQ(closing.title, "Not found");
  Pump();
  EXPECT_TRUE(gone_);
}

TEST_F(GtkListerTest, CoverShowsAHandAndEnlargesOnAClick) {
  ASSERT_NE(Open("song.mp3"), nullptr);
  // Cover view: header 30, title 20, then the cover row of 100 with the picture at (200, 3).
  const double coverY = 50 + 50;
  EXPECT_EQ(Pixel(590, coverY), 0x102010u) << "the cover row's own colour right of the picture";
  EXPECT_NE(Pixel(220, coverY), 0x102010u) << "the picture is painted in its row";
  Move(220, coverY);
  GdkCursor* c = gdk_window_get_cursor(Bin());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(gdk_cursor_get_cursor_type(c), GDK_HAND2);
  Move(590, coverY);
  EXPECT_EQ(gdk_window_get_cursor(Bin()), nullptr) << "the arrow beside the picture";
  // A click on the picture shows it enlarged, centred over the report; the next click hides it.
  EXPECT_EQ(Pixel(300, 200), 0xFFFFF0u);
  Click(1, 220, coverY);
  EXPECT_NE(Pixel(300, 200), 0xFFFFF0u);
  // The 64-pixel picture the row shows 94 pixels square is enlarged to the row's size, not
  // shrunk to its own: 253 to 346 across, 153 to 246 down.
  EXPECT_NE(Pixel(345, 245), 0xFFFFF0u);
  EXPECT_NE(Pixel(254, 154), 0xFFFFF0u);
  EXPECT_EQ(Pixel(348, 200), 0xFFFFF0u);
  EXPECT_EQ(Pixel(300, 248), 0xFFFFF0u);
  // Scrolling and the menu wait while it is shown; a right click hides it.
  Click(1, 300, 300);
  EXPECT_EQ(Pixel(300, 200), 0xFFFFF0u);
  Click(1, 220, coverY);
  EXPECT_NE(Pixel(300, 200), 0xFFFFF0u);
  Click(3, 300, 300);
  EXPECT_EQ(ShownMenu(), nullptr);
  EXPECT_EQ(Pixel(300, 200), 0xFFFFF0u);
  // A double click on the picture shows it: its second press is the double click, which does
  // nothing, rather than a click that hides the cover again.
  DoubleClick(220, coverY);
  EXPECT_NE(Pixel(300, 200), 0xFFFFF0u);
}

TEST_F(GtkListerTest, InTheQuickViewPanelACoverClickSelectsAndKeysStillGoToTheHost) {
  HostInPanel();
  ASSERT_NE(Open("song.mp3"), nullptr);
  const double coverY = 100;
  Move(220, coverY);
  ASSERT_NE(gdk_window_get_cursor(Bin()), nullptr);
  Click(1, 220, coverY);
  EXPECT_EQ(Pixel(300, 200), 0xFFFFF0u) << "no enlarged cover in the panel";
  Click(1, 10, 40);
  Key(GDK_c, GDK_CONTROL_MASK);
  EXPECT_EQ(Clipboard(), "Test Song\r\n");
  g_hostKeys.clear();
  Key(GDK_Escape);
  EXPECT_EQ(g_hostKeys, (std::vector<guint>{GDK_Escape}));
}

// The Ay height of a font as Pango lays it out on the screen.
int AyHeight(const char* family, PangoWeight weight) {
  PangoContext* context = gdk_pango_context_get();
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family);
  pango_font_description_set_absolute_size(desc, 13 * PANGO_SCALE);
  pango_font_description_set_weight(desc, weight);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, "Ay", 2);
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  pango_font_description_free(desc);
  g_object_unref(layout);
  g_object_unref(context);
  return logical.height;
}

TEST_F(GtkListerTest, RowHeightsComeFromPangosAyHeightOfTheFonts) {
  Module& derived = Module::Derived();
  ASSERT_NE(derived.lib, nullptr);
  widget_ = derived.loadW(layout_, U16(Fixture("movie.mkv")).c_str(), 0);
  ASSERT_NE(widget_, nullptr);
  gone_ = false;
  g_object_weak_ref(G_OBJECT(widget_), WeakNotify, &gone_);
  gtk_widget_set_usize(widget_, 600, 400);
  Pump();
  // Rows 1 and 2 are info lines in their two colours, row 3 the sub-header: the second info
  // row runs from the first colour change to the second.
  int firstChange = -1, secondChange = -1;
  for (int y = 0; y < 300 && secondChange < 0; ++y) {
    uint32_t px = Pixel(590, y);
    if (firstChange < 0 && px == 0xE0E0F0u) firstChange = y;
    if (firstChange >= 0 && px == 0x405060u) secondChange = y;
  }
  ASSERT_GT(firstChange, 0);
  ASSERT_GT(secondChange, firstChange);
  // Field text is Courier New 13 bold, info text Courier New 13: the larger Ay height plus 2.
  int want = std::max(AyHeight("Courier New", PANGO_WEIGHT_BOLD), AyHeight("Courier New", PANGO_WEIGHT_NORMAL)) + 2;
  EXPECT_EQ(secondChange - firstChange, want);
}

// Double Commander in German (its language file, through COMMANDER_INI): the menu's texts and
// shortcut names, a view's name and a field's name and unit as the window shows them; what the
// German section lacks is English.
TEST_F(GtkListerTest, TheWindowSpeaksTheHostsLanguage) {
  const std::string dir = Module::Get().dir;
  std::ofstream(dir + "/Corvina.lng", std::ios::binary)
      << "[DEU]\r\nCopy data=Werte kopieren\r\nCtrl+C=Strg+C\r\nCtrl+Alt+C=Strg+Alt+C\r\nShort=Kurz\r\n"
         "Width=Breite\r\n[DEU.Values]\r\npixel=Pixel\r\n";
  std::ofstream(dir + "/doublecmd.xml", std::ios::binary)
      << "<?xml version='1.0'?><doublecmd><Language><POFileName>doublecmd.de.po</POFileName></Language></doublecmd>";
  const char* was = std::getenv("COMMANDER_INI");
  const std::string saved = was != nullptr ? was : "";
  setenv("COMMANDER_INI", (dir + "/doublecmd.xml").c_str(), 1);
  GtkWidget* w = Open("movie.mkv");
  // The language is read when the window opens: the folder is the others' again from here.
  if (was != nullptr) setenv("COMMANDER_INI", saved.c_str(), 1);
  else unsetenv("COMMANDER_INI");
  std::remove((dir + "/Corvina.lng").c_str());
  std::remove((dir + "/doublecmd.xml").c_str());
  ASSERT_NE(w, nullptr);
  Click(1, 10, kRowY[4]);
  GtkWidget* menu = OpenMenu(10, kRowY[4]);
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> texts;
  for (GtkWidget* item : Items(menu)) texts.push_back(GTK_IS_SEPARATOR_MENU_ITEM(item) ? "-" : ItemText(item));
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Werte kopieren\tStrg+C");
  EXPECT_EQ(texts[1], "Copy names and values\tStrg+Alt+C");
  EXPECT_EQ(texts[2], "View");
  GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(Items(menu)[2]));
  ASSERT_NE(sub, nullptr);
  std::vector<std::string> views;
  for (GtkWidget* item : Items(sub)) views.push_back(ItemText(item));
  EXPECT_EQ(views, (std::vector<std::string>{"Kurz", "Cover", "MediaInfo report"}));
  Choose(menu, Items(menu)[1]);
  EXPECT_EQ(Clipboard(), "Breite : 320 Pixel\r\n");
}

TEST_F(GtkListerTest, OpenFailuresAndForeignParentsGiveNoWidget) {
  // A configuration that cannot be read: the report's message over the host's window, no widget.
  Module& broken = Module::Broken();
  ASSERT_NE(broken.lib, nullptr) << dlerror();
  BoxWatch watch;
  guint source = g_timeout_add(20, &BoxWatch::Poll, &watch);
  EXPECT_EQ(broken.loadW(layout_, U16(Fixture("movie.mkv")).c_str(), 0), nullptr);
  if (watch.title.empty()) g_source_remove(source);
  EXPECT_EQ(watch.title, "Error");
  EXPECT_EQ(watch.text, "Error reading configuration file!");
  EXPECT_EQ(gtk_container_get_children(GTK_CONTAINER(layout_)), nullptr);
  // A parent that is no GTK container (a Qt host's widget, a widget that holds no children).
  struct {
    void* noClass = nullptr;
    char rest[64] = {};
  } foreign;
  EXPECT_EQ(Module::Get().loadW(&foreign, U16(Fixture("movie.mkv")).c_str(), 0), nullptr);
  GtkWidget* label = gtk_label_new("x");
  g_object_ref_sink(label);
  EXPECT_EQ(Module::Get().loadW(label, U16(Fixture("movie.mkv")).c_str(), 0), nullptr);
  g_object_unref(label);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under Xvfb\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
