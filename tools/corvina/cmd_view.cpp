// corvina view: the lister's real window in a small window of its own, hosted exactly as the file
// manager's lister window hosts it: the built module loaded by path, ListLoadW into the client
// area (or, with --embedded, into a panel as in the quick-view panel), resized with the window,
// ListCloseWindow when it closes; Escape closes it. On Windows as Total Commander does it, with
// Win32 windows; on Linux as Double Commander does it, with a GtkLayout as the parent. The tool
// links no GUI library on Linux: it loads GTK 2 at run time and looks its functions up there, and
// the lister module finds GTK running and loads its GTK window layer.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "plugin_folder.h"
#ifndef _WIN32
#include "view_qt5.h"
#endif
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"

#ifdef _WIN32
#include <windows.h>

#include "hostapi/plugcall.h"
#else
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#endif

namespace corvina::tool {

namespace {

struct ViewOptions {
  std::u16string file;
  std::u16string config;
  std::u16string module;
  bool embedded = false;
  std::string toolkit;  // Linux: "gtk2" or "qt5"; empty for the first that loads
  int width = 900, height = 640;
  int closeAfterMs = 0;  // 0: until the user closes it
};

int Parse(const std::vector<std::string>& args, ViewOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--embedded") {
      o.embedded = true;
#ifndef _WIN32
    } else if (a == "--toolkit") {
      const std::string* v = OptionValue(args, i);
      if (v == nullptr) return 2;
      if (*v != "gtk2" && *v != "qt5") {
        std::fprintf(stderr, "corvina: --toolkit takes gtk2 or qt5\n");
        return 2;
      }
      o.toolkit = *v;
#endif
    } else if (a == "--config" || a == "--module" || a == "--size" || a == "--close-after") {
      const std::string* v = OptionValue(args, i);
      if (v == nullptr) return 2;
      if (a == "--config") o.config = platform::AbsolutePath(text::Utf8ToUtf16(*v));
      if (a == "--module") o.module = platform::AbsolutePath(text::Utf8ToUtf16(*v));
      if (a == "--size" && std::sscanf(v->c_str(), "%dx%d", &o.width, &o.height) != 2) {
        std::fprintf(stderr, "corvina: --size takes WIDTHxHEIGHT\n");
        return 2;
      }
      if (a == "--close-after") o.closeAfterMs = std::atoi(v->c_str());
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "corvina: unknown option %s\n", a.c_str());
      return 2;
    } else if (o.file.empty()) {
      o.file = platform::AbsolutePath(text::Utf8ToUtf16(a));
    } else {
      std::fprintf(stderr, "corvina: view takes one FILE\n");
      return 2;
    }
  }
  if (o.file.empty()) {
    std::fprintf(stderr, "corvina: view needs a FILE\n");
    return 2;
  }
  if (o.width < 100 || o.height < 100 || o.width > 10000 || o.height > 10000) {
    std::fprintf(stderr, "corvina: --size must be between 100x100 and 10000x10000\n");
    return 2;
  }
  return 0;
}

#ifdef _WIN32

#ifdef _WIN64
constexpr const char16_t* kListerName = u"Corvina.wlx64";
#else
constexpr const char16_t* kListerName = u"Corvina.wlx";
#endif

using ListLoadWFn = HWND(DCPCALL*)(HWND, const wchar_t*, int32_t);
using ListCloseWindowFn = void(DCPCALL*)(HWND);

// The host's side of one viewer window.
struct Viewer {
  HWND frame = nullptr;  // the top-level window
  HWND panel = nullptr;  // the WS_CHILD parent with --embedded
  HWND lister = nullptr;  // the plugin's window
  ListCloseWindowFn close = nullptr;

  HWND ParentForLister() const { return panel != nullptr ? panel : frame; }
  void CloseLister() {
    if (lister != nullptr && close != nullptr) close(lister);
    lister = nullptr;
  }
};

Viewer g_viewer;

void FitChildren() {
  RECT rc{};
  GetClientRect(g_viewer.frame, &rc);
  if (g_viewer.panel != nullptr) MoveWindow(g_viewer.panel, 0, 0, rc.right, rc.bottom, TRUE);
  if (g_viewer.lister != nullptr) MoveWindow(g_viewer.lister, 0, 0, rc.right, rc.bottom, TRUE);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      FitChildren();
      return 0;
    case WM_SETFOCUS:
      if (g_viewer.lister != nullptr) SetFocus(g_viewer.lister);
      return 0;
    case WM_KEYDOWN:  // keys the lister hands on to its host
      if (wp == VK_ESCAPE) PostMessageW(g_viewer.frame, WM_CLOSE, 0, 0);
      return 0;
    case WM_TIMER:
      PostMessageW(g_viewer.frame, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      // As the host's lister window does: the plugin's window goes first, then ours.
      if (hwnd == g_viewer.frame) {
        g_viewer.CloseLister();
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_DESTROY:
      if (hwnd == g_viewer.frame) PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

int ShowViewer(const ViewOptions& o) {
  PluginFolder folder;
  std::string error;
  if (!folder.Prepare(o.module, o.config, false, kListerName, error)) {
    std::fprintf(stderr, "corvina: %s\n", error.c_str());
    return 1;
  }
  HMODULE lib = LoadLibraryW(reinterpret_cast<const wchar_t*>(folder.ModulePath().c_str()));
  if (lib == nullptr) {
    std::fprintf(stderr, "corvina: cannot load %s\n", text::Utf16ToUtf8(folder.ModulePath()).c_str());
    return 1;
  }
  ListLoadWFn load = nullptr;
  if (!platform::Resolve(lib, "ListLoadW", load) || !platform::Resolve(lib, "ListCloseWindow", g_viewer.close)) {
    std::fprintf(stderr, "corvina: the module has no lister exports\n");
    FreeLibrary(lib);
    return 1;
  }

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"CorvinaViewer";
  RegisterClassW(&wc);
  std::u16string title = u"Corvina - " + platform::NameOf(o.file);
  g_viewer.frame = CreateWindowExW(0, L"CorvinaViewer", reinterpret_cast<const wchar_t*>(title.c_str()),
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, o.width,
                                   o.height, nullptr, nullptr, instance, nullptr);
  if (g_viewer.frame == nullptr) {
    std::fprintf(stderr, "corvina: cannot create the window\n");
    return 1;
  }
  if (o.embedded)
    g_viewer.panel = CreateWindowExW(0, L"CorvinaViewer", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, o.width,
                                     o.height, g_viewer.frame, nullptr, instance, nullptr);
  g_viewer.lister = load(g_viewer.ParentForLister(), reinterpret_cast<const wchar_t*>(o.file.c_str()), 0);
  if (g_viewer.lister == nullptr) {
    std::fprintf(stderr, "corvina: the lister does not show %s\n", text::Utf16ToUtf8(o.file).c_str());
    DestroyWindow(g_viewer.frame);
    return 2;
  }
  ShowWindow(g_viewer.frame, SW_SHOW);
  FitChildren();
  SetFocus(g_viewer.lister);
  if (o.closeAfterMs > 0) SetTimer(g_viewer.frame, 1, static_cast<UINT>(o.closeAfterMs), nullptr);

  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // The module stays loaded: the lister keeps itself loaded once it has shown a window.
  return 0;
}

#else

// The GTK 2 functions the host side calls, typed from GTK's own headers and looked up in GTK
// loaded at run time (the tool itself links no GUI library).
struct Gtk {
  decltype(&gtk_init_check) init_check;
  decltype(&gtk_window_new) window_new;
  decltype(&gtk_window_set_title) window_set_title;
  decltype(&gtk_window_set_default_size) window_set_default_size;
  decltype(&gtk_layout_new) layout_new;
  decltype(&gtk_fixed_new) fixed_new;
  decltype(&gtk_fixed_put) fixed_put;
  decltype(&gtk_container_add) container_add;
  decltype(&gtk_widget_show_all) widget_show_all;
  decltype(&gtk_widget_set_size_request) widget_set_size_request;
  decltype(&gtk_widget_set_usize) widget_set_usize;
  decltype(&gtk_widget_grab_focus) widget_grab_focus;
  decltype(&gtk_widget_destroy) widget_destroy;
  decltype(&gtk_main) main;
  decltype(&gtk_main_quit) main_quit;
  decltype(&g_signal_connect_data) signal_connect_data;
  decltype(&g_timeout_add) timeout_add;
};

// GTK's checked casts (GTK_WINDOW and the like) are calls into GTK, which the tool does not link.
template <typename T>
T* As(GtkWidget* w) {
  return reinterpret_cast<T*>(w);
}

bool LoadGtk(platform::LibraryHandle lib, Gtk& g) {
  using platform::Resolve;
  return Resolve(lib, "gtk_init_check", g.init_check) && Resolve(lib, "gtk_window_new", g.window_new) &&
         Resolve(lib, "gtk_window_set_title", g.window_set_title) &&
         Resolve(lib, "gtk_window_set_default_size", g.window_set_default_size) &&
         Resolve(lib, "gtk_layout_new", g.layout_new) && Resolve(lib, "gtk_fixed_new", g.fixed_new) &&
         Resolve(lib, "gtk_fixed_put", g.fixed_put) && Resolve(lib, "gtk_container_add", g.container_add) &&
         Resolve(lib, "gtk_widget_show_all", g.widget_show_all) &&
         Resolve(lib, "gtk_widget_set_size_request", g.widget_set_size_request) &&
         Resolve(lib, "gtk_widget_set_usize", g.widget_set_usize) &&
         Resolve(lib, "gtk_widget_grab_focus", g.widget_grab_focus) &&
         Resolve(lib, "gtk_widget_destroy", g.widget_destroy) && Resolve(lib, "gtk_main", g.main) &&
         Resolve(lib, "gtk_main_quit", g.main_quit) && Resolve(lib, "g_signal_connect_data", g.signal_connect_data) &&
         Resolve(lib, "g_timeout_add", g.timeout_add);
}

using ListLoadWFn = void* (*)(void*, const char16_t*, int32_t);
using ListCloseWindowFn = void (*)(void*);

constexpr const char16_t* kGtkLibrary = u"libgtk-x11-2.0.so.0";
constexpr const char16_t* kQtViewModule = u"corvina-view-qt5.so";

// The host's side of one viewer window.
struct Viewer {
  Gtk gtk{};
  GtkWidget* frame = nullptr;   // the top-level window
  GtkWidget* parent = nullptr;  // the GtkLayout the lister is put into
  GtkWidget* lister = nullptr;  // the plugin's widget
  ListCloseWindowFn close = nullptr;
  int width = 0, height = 0;

  // As the host's lister window closes: the plugin's widget goes first, then ours.
  void Close() {
    if (lister != nullptr && close != nullptr) close(lister);
    lister = nullptr;
    if (frame != nullptr) {
      GtkWidget* f = frame;
      frame = nullptr;
      gtk.widget_destroy(f);
      gtk.main_quit();
    }
  }
};

Viewer g_viewer;

// The host sizes the plugin's widget to its container, as Double Commander's ResizeWindow does.
void OnParentAllocate(GtkWidget*, GtkAllocation* a, gpointer) {
  if (g_viewer.lister == nullptr || a == nullptr) return;
  if (a->width == g_viewer.width && a->height == g_viewer.height) return;
  g_viewer.width = a->width;
  g_viewer.height = a->height;
  g_viewer.gtk.widget_set_usize(g_viewer.lister, a->width, a->height);
}

// Keys the lister hands on to its host reach the window.
gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer) {
  if (e != nullptr && e->keyval == GDK_Escape) g_viewer.Close();
  return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
  g_viewer.Close();
  return TRUE;
}

gboolean OnTimer(gpointer) {
  g_viewer.Close();
  return FALSE;
}

template <typename F>
void Connect(GtkWidget* w, const char* signal, F handler, GConnectFlags flags = GConnectFlags(0)) {
  g_viewer.gtk.signal_connect_data(w, signal, G_CALLBACK(handler), nullptr, nullptr, flags);
}

// GTK 2 loaded and its functions found; null when it is not installed. Kept loaded: GTK cannot
// be unloaded, nor the lister's window layer that comes with it.
platform::LibraryHandle LoadGtkLibrary() {
  platform::LibraryHandle gtkLib = platform::LoadLibraryAt(kGtkLibrary);
  if (gtkLib != nullptr && LoadGtk(gtkLib, g_viewer.gtk)) return gtkLib;
  return nullptr;
}

int ShowGtkViewer(const ViewOptions& o, const PluginFolder& folder) {
  if (LoadGtkLibrary() == nullptr) {
    std::fprintf(stderr, "corvina: cannot load GTK 2 (%s)\n", text::Utf16ToUtf8(kGtkLibrary).c_str());
    return 1;
  }
  platform::LibraryHandle lib = platform::LoadLibraryAt(folder.ModulePath());
  if (lib == nullptr) {
    std::fprintf(stderr, "corvina: cannot load %s\n", text::Utf16ToUtf8(folder.ModulePath()).c_str());
    return 1;
  }
  ListLoadWFn load = nullptr;
  if (!platform::Resolve(lib, "ListLoadW", load) || !platform::Resolve(lib, "ListCloseWindow", g_viewer.close)) {
    std::fprintf(stderr, "corvina: the module has no lister exports\n");
    return 1;
  }
  Gtk& gtk = g_viewer.gtk;
  if (!gtk.init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "corvina: cannot open the display\n");
    return 1;
  }
  g_viewer.frame = gtk.window_new(GTK_WINDOW_TOPLEVEL);
  std::string title = "Corvina - " + text::Utf16ToUtf8(platform::NameOf(o.file));
  gtk.window_set_title(As<GtkWindow>(g_viewer.frame), title.c_str());
  gtk.window_set_default_size(As<GtkWindow>(g_viewer.frame), o.width, o.height);
  g_viewer.parent = gtk.layout_new(nullptr, nullptr);
  if (o.embedded) {
    // The quick-view panel: the viewer inside other controls of the main window.
    GtkWidget* fixed = gtk.fixed_new();
    gtk.container_add(As<GtkContainer>(g_viewer.frame), fixed);
    gtk.widget_set_size_request(g_viewer.parent, o.width, o.height);
    gtk.fixed_put(As<GtkFixed>(fixed), g_viewer.parent, 0, 0);
  } else {
    gtk.container_add(As<GtkContainer>(g_viewer.frame), g_viewer.parent);
  }
  Connect(g_viewer.parent, "size-allocate", &OnParentAllocate, G_CONNECT_AFTER);
  Connect(g_viewer.frame, "key-press-event", &OnKey, G_CONNECT_AFTER);
  Connect(g_viewer.frame, "delete-event", &OnDelete);
  gtk.widget_show_all(g_viewer.frame);

  g_viewer.lister = static_cast<GtkWidget*>(load(g_viewer.parent, o.file.c_str(), 0));
  if (g_viewer.lister == nullptr) {
    std::fprintf(stderr, "corvina: the lister does not show %s\n", text::Utf16ToUtf8(o.file).c_str());
    GtkWidget* f = g_viewer.frame;
    g_viewer.frame = nullptr;
    gtk.widget_destroy(f);
    return 2;
  }
  gtk.widget_set_usize(g_viewer.lister, o.width, o.height);
  gtk.widget_grab_focus(g_viewer.lister);
  if (o.closeAfterMs > 0) gtk.timeout_add(static_cast<guint>(o.closeAfterMs), &OnTimer, nullptr);
  gtk.main();
  return 0;
}

// The Qt viewer host, a module beside the tool (view_qt5.h); null when it or Qt is not there.
TQtViewEntry LoadQtViewer() {
  platform::LibraryHandle lib = platform::LoadLibraryAt(platform::FolderOf(platform::ModuleFileName()) + kQtViewModule);
  return lib != nullptr ? reinterpret_cast<TQtViewEntry>(platform::ResolveSymbol(lib, kQtViewSymbol)) : nullptr;
}

int ShowQtViewer(const ViewOptions& o, const PluginFolder& folder, TQtViewEntry view) {
  if (view == nullptr) {
    std::fprintf(stderr, "corvina: cannot load the Qt 5 viewer (%s beside corvina, and Qt 5 Widgets)\n",
                 text::Utf16ToUtf8(kQtViewModule).c_str());
    return 1;
  }
  const std::string module = text::Utf16ToUtf8(folder.ModulePath());
  const std::string title = "Corvina - " + text::Utf16ToUtf8(platform::NameOf(o.file));
  TQtViewRequest request{module.c_str(), o.file.c_str(), title.c_str(), o.width, o.height, o.embedded ? 1 : 0,
                         o.closeAfterMs};
  return view(&request);
}

// The toolkit the user named, or else the first that loads: GTK 2, then Qt 5.
int ShowViewer(const ViewOptions& o) {
  PluginFolder folder;
  std::string error;
  if (!folder.Prepare(o.module, o.config, false, u"Corvina.wlx", error)) {
    std::fprintf(stderr, "corvina: %s\n", error.c_str());
    return 1;
  }
  if (o.toolkit == "gtk2") return ShowGtkViewer(o, folder);
  if (o.toolkit == "qt5") return ShowQtViewer(o, folder, LoadQtViewer());
  if (LoadGtkLibrary() != nullptr) return ShowGtkViewer(o, folder);
  if (TQtViewEntry view = LoadQtViewer()) return ShowQtViewer(o, folder, view);
  std::fprintf(stderr, "corvina: neither GTK 2 nor Qt 5 can be loaded to show the window\n");
  return 1;
}
#endif

}  // namespace

int RunView(const std::vector<std::string>& args) {
  ViewOptions o;
  if (int rc = Parse(args, o)) return rc;
  return ShowViewer(o);
}

}  // namespace corvina::tool
