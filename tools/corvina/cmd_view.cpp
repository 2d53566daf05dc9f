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

struct TViewOptions {
  std::u16string File;
  std::u16string Config;
  std::u16string Module;
  bool Embedded = false;
  std::string Toolkit;  // Linux: "gtk2" or "qt5"; empty for the first that loads
  int Width = 900, Height = 640;
  int CloseAfterMs = 0;  // 0: until the user closes it
};

int Parse(const std::vector<std::string>& args, TViewOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--embedded") {
      o.Embedded = true;
#ifndef _WIN32
    } else if (a == "--toolkit") {
      const std::string* v = OptionValue(args, i);
      if (v == nullptr) return 2;
      if (*v != "gtk2" && *v != "qt5") {
        std::fprintf(stderr, "corvina: --toolkit takes gtk2 or qt5\n");
        return 2;
      }
      o.Toolkit = *v;
#endif
    } else if (a == "--config" || a == "--module" || a == "--size" || a == "--close-after") {
      const std::string* v = OptionValue(args, i);
      if (v == nullptr) return 2;
      if (a == "--config") o.Config = platform::AbsolutePath(text::Utf8ToUtf16(*v));
      if (a == "--module") o.Module = platform::AbsolutePath(text::Utf8ToUtf16(*v));
      if (a == "--size" && std::sscanf(v->c_str(), "%dx%d", &o.Width, &o.Height) != 2) {
        std::fprintf(stderr, "corvina: --size takes WIDTHxHEIGHT\n");
        return 2;
      }
      if (a == "--close-after") o.CloseAfterMs = std::atoi(v->c_str());
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "corvina: unknown option %s\n", a.c_str());
      return 2;
    } else if (o.File.empty()) {
      o.File = platform::AbsolutePath(text::Utf8ToUtf16(a));
    } else {
      std::fprintf(stderr, "corvina: view takes one FILE\n");
      return 2;
    }
  }
  if (o.File.empty()) {
    std::fprintf(stderr, "corvina: view needs a FILE\n");
    return 2;
  }
  if (o.Width < 100 || o.Height < 100 || o.Width > 10000 || o.Height > 10000) {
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

using TListLoadWFn = HWND(DCPCALL*)(HWND, const wchar_t*, int32_t);
using TListCloseWindowFn = void(DCPCALL*)(HWND);

// The host's side of one viewer window.
struct TViewer {
  HWND Frame = nullptr;  // the top-level window
  HWND Panel = nullptr;  // the WS_CHILD parent with --embedded
  HWND Lister = nullptr;  // the plugin's window
  TListCloseWindowFn ListCloseWindow = nullptr;

  HWND ParentForLister() const { return Panel != nullptr ? Panel : Frame; }
  void CloseLister() {
    if (Lister != nullptr && ListCloseWindow != nullptr) ListCloseWindow(Lister);
    Lister = nullptr;
  }
};

TViewer g_viewer;

void FitChildren() {
  RECT rc{};
  GetClientRect(g_viewer.Frame, &rc);
  if (g_viewer.Panel != nullptr) MoveWindow(g_viewer.Panel, 0, 0, rc.right, rc.bottom, TRUE);
  if (g_viewer.Lister != nullptr) MoveWindow(g_viewer.Lister, 0, 0, rc.right, rc.bottom, TRUE);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      FitChildren();
      return 0;
    case WM_SETFOCUS:
      if (g_viewer.Lister != nullptr) SetFocus(g_viewer.Lister);
      return 0;
    case WM_KEYDOWN:  // keys the lister hands on to its host
      if (wp == VK_ESCAPE) PostMessageW(g_viewer.Frame, WM_CLOSE, 0, 0);
      return 0;
    case WM_TIMER:
      PostMessageW(g_viewer.Frame, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      // As the host's lister window does: the plugin's window goes first, then ours.
      if (hwnd == g_viewer.Frame) {
        g_viewer.CloseLister();
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_DESTROY:
      if (hwnd == g_viewer.Frame) PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

int ShowViewer(const TViewOptions& o) {
  TPluginFolder folder;
  std::string error;
  if (!folder.Prepare(o.Module, o.Config, false, kListerName, error)) {
    std::fprintf(stderr, "corvina: %s\n", error.c_str());
    return 1;
  }
  HMODULE lib = LoadLibraryW(reinterpret_cast<const wchar_t*>(folder.ModulePath().c_str()));
  if (lib == nullptr) {
    std::fprintf(stderr, "corvina: cannot load %s\n", text::Utf16ToUtf8(folder.ModulePath()).c_str());
    return 1;
  }
  TListLoadWFn load = nullptr;
  if (!platform::Resolve(lib, "ListLoadW", load) || !platform::Resolve(lib, "ListCloseWindow", g_viewer.ListCloseWindow)) {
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
  std::u16string title = u"Corvina - " + platform::NameOf(o.File);
  g_viewer.Frame = CreateWindowExW(0, L"CorvinaViewer", reinterpret_cast<const wchar_t*>(title.c_str()),
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, o.Width,
                                   o.Height, nullptr, nullptr, instance, nullptr);
  if (g_viewer.Frame == nullptr) {
    std::fprintf(stderr, "corvina: cannot create the window\n");
    return 1;
  }
  if (o.Embedded)
    g_viewer.Panel = CreateWindowExW(0, L"CorvinaViewer", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, o.Width,
                                     o.Height, g_viewer.Frame, nullptr, instance, nullptr);
  g_viewer.Lister = load(g_viewer.ParentForLister(), reinterpret_cast<const wchar_t*>(o.File.c_str()), 0);
  if (g_viewer.Lister == nullptr) {
    std::fprintf(stderr, "corvina: the lister does not show %s\n", text::Utf16ToUtf8(o.File).c_str());
    DestroyWindow(g_viewer.Frame);
    return 2;
  }
  ShowWindow(g_viewer.Frame, SW_SHOW);
  FitChildren();
  SetFocus(g_viewer.Lister);
  if (o.CloseAfterMs > 0) SetTimer(g_viewer.Frame, 1, static_cast<UINT>(o.CloseAfterMs), nullptr);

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
struct TGtk {
  decltype(&gtk_init_check) InitCheck;
  decltype(&gtk_window_new) WindowNew;
  decltype(&gtk_window_set_title) WindowSetTitle;
  decltype(&gtk_window_set_default_size) WindowSetDefaultSize;
  decltype(&gtk_layout_new) LayoutNew;
  decltype(&gtk_fixed_new) FixedNew;
  decltype(&gtk_fixed_put) FixedPut;
  decltype(&gtk_container_add) ContainerAdd;
  decltype(&gtk_widget_show_all) WidgetShowAll;
  decltype(&gtk_widget_set_size_request) WidgetSetSizeRequest;
  decltype(&gtk_widget_set_usize) WidgetSetUsize;
  decltype(&gtk_widget_grab_focus) WidgetGrabFocus;
  decltype(&gtk_widget_destroy) WidgetDestroy;
  decltype(&gtk_main) Main;
  decltype(&gtk_main_quit) MainQuit;
  decltype(&g_signal_connect_data) SignalConnectData;
  decltype(&g_timeout_add) TimeoutAdd;
};

// GTK's checked casts (GTK_WINDOW and the like) are calls into GTK, which the tool does not link.
template <typename T>
T* As(GtkWidget* w) {
  return reinterpret_cast<T*>(w);
}

bool LoadGtk(platform::LibraryHandle lib, TGtk& g) {
  using platform::Resolve;
  return Resolve(lib, "gtk_init_check", g.InitCheck) && Resolve(lib, "gtk_window_new", g.WindowNew) &&
         Resolve(lib, "gtk_window_set_title", g.WindowSetTitle) &&
         Resolve(lib, "gtk_window_set_default_size", g.WindowSetDefaultSize) &&
         Resolve(lib, "gtk_layout_new", g.LayoutNew) && Resolve(lib, "gtk_fixed_new", g.FixedNew) &&
         Resolve(lib, "gtk_fixed_put", g.FixedPut) && Resolve(lib, "gtk_container_add", g.ContainerAdd) &&
         Resolve(lib, "gtk_widget_show_all", g.WidgetShowAll) &&
         Resolve(lib, "gtk_widget_set_size_request", g.WidgetSetSizeRequest) &&
         Resolve(lib, "gtk_widget_set_usize", g.WidgetSetUsize) &&
         Resolve(lib, "gtk_widget_grab_focus", g.WidgetGrabFocus) &&
         Resolve(lib, "gtk_widget_destroy", g.WidgetDestroy) && Resolve(lib, "gtk_main", g.Main) &&
         Resolve(lib, "gtk_main_quit", g.MainQuit) && Resolve(lib, "g_signal_connect_data", g.SignalConnectData) &&
         Resolve(lib, "g_timeout_add", g.TimeoutAdd);
}

using TListLoadWFn = void* (*)(void*, const char16_t*, int32_t);
using TListCloseWindowFn = void (*)(void*);

constexpr const char16_t* kGtkLibrary = u"libgtk-x11-2.0.so.0";
constexpr const char16_t* kQtViewModule = u"corvina-view-qt5.so";

// The host's side of one viewer window.
struct TViewer {
  TGtk Gtk{};
  GtkWidget* Frame = nullptr;   // the top-level window
  GtkWidget* Parent = nullptr;  // the GtkLayout the lister is put into
  GtkWidget* Lister = nullptr;  // the plugin's widget
  TListCloseWindowFn ListCloseWindow = nullptr;
  int Width = 0, Height = 0;

  // As the host's lister window closes: the plugin's widget goes first, then ours.
  void Close() {
    if (Lister != nullptr && ListCloseWindow != nullptr) ListCloseWindow(Lister);
    Lister = nullptr;
    if (Frame != nullptr) {
      GtkWidget* f = Frame;
      Frame = nullptr;
      Gtk.WidgetDestroy(f);
      Gtk.MainQuit();
    }
  }
};

TViewer g_viewer;

// The host sizes the plugin's widget to its container, as Double Commander's ResizeWindow does.
void OnParentAllocate(GtkWidget*, GtkAllocation* a, gpointer) {
  if (g_viewer.Lister == nullptr || a == nullptr) return;
  if (a->width == g_viewer.Width && a->height == g_viewer.Height) return;
  g_viewer.Width = a->width;
  g_viewer.Height = a->height;
  g_viewer.Gtk.WidgetSetUsize(g_viewer.Lister, a->width, a->height);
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
  g_viewer.Gtk.SignalConnectData(w, signal, G_CALLBACK(handler), nullptr, nullptr, flags);
}

// GTK 2 loaded and its functions found; null when it is not installed. Kept loaded: GTK cannot
// be unloaded, nor the lister's window layer that comes with it.
platform::LibraryHandle LoadGtkLibrary() {
  platform::LibraryHandle gtkLib = platform::LoadLibraryAt(kGtkLibrary);
  if (gtkLib != nullptr && LoadGtk(gtkLib, g_viewer.Gtk)) return gtkLib;
  return nullptr;
}

int ShowGtkViewer(const TViewOptions& o, const TPluginFolder& folder) {
  if (LoadGtkLibrary() == nullptr) {
    std::fprintf(stderr, "corvina: cannot load GTK 2 (%s)\n", text::Utf16ToUtf8(kGtkLibrary).c_str());
    return 1;
  }
  platform::LibraryHandle lib = platform::LoadLibraryAt(folder.ModulePath());
  if (lib == nullptr) {
    std::fprintf(stderr, "corvina: cannot load %s\n", text::Utf16ToUtf8(folder.ModulePath()).c_str());
    return 1;
  }
  TListLoadWFn load = nullptr;
  if (!platform::Resolve(lib, "ListLoadW", load) || !platform::Resolve(lib, "ListCloseWindow", g_viewer.ListCloseWindow)) {
    std::fprintf(stderr, "corvina: the module has no lister exports\n");
    return 1;
  }
  TGtk& gtk = g_viewer.Gtk;
  if (!gtk.InitCheck(nullptr, nullptr)) {
    std::fprintf(stderr, "corvina: cannot open the display\n");
    return 1;
  }
  g_viewer.Frame = gtk.WindowNew(GTK_WINDOW_TOPLEVEL);
  std::string title = "Corvina - " + text::Utf16ToUtf8(platform::NameOf(o.File));
  gtk.WindowSetTitle(As<GtkWindow>(g_viewer.Frame), title.c_str());
  gtk.WindowSetDefaultSize(As<GtkWindow>(g_viewer.Frame), o.Width, o.Height);
  g_viewer.Parent = gtk.LayoutNew(nullptr, nullptr);
  if (o.Embedded) {
    // The quick-view panel: the viewer inside other controls of the main window.
    GtkWidget* fixed = gtk.FixedNew();
    gtk.ContainerAdd(As<GtkContainer>(g_viewer.Frame), fixed);
    gtk.WidgetSetSizeRequest(g_viewer.Parent, o.Width, o.Height);
    gtk.FixedPut(As<GtkFixed>(fixed), g_viewer.Parent, 0, 0);
  } else {
    gtk.ContainerAdd(As<GtkContainer>(g_viewer.Frame), g_viewer.Parent);
  }
  Connect(g_viewer.Parent, "size-allocate", &OnParentAllocate, G_CONNECT_AFTER);
  Connect(g_viewer.Frame, "key-press-event", &OnKey, G_CONNECT_AFTER);
  Connect(g_viewer.Frame, "delete-event", &OnDelete);
  gtk.WidgetShowAll(g_viewer.Frame);

  g_viewer.Lister = static_cast<GtkWidget*>(load(g_viewer.Parent, o.File.c_str(), 0));
  if (g_viewer.Lister == nullptr) {
    std::fprintf(stderr, "corvina: the lister does not show %s\n", text::Utf16ToUtf8(o.File).c_str());
    GtkWidget* f = g_viewer.Frame;
    g_viewer.Frame = nullptr;
    gtk.WidgetDestroy(f);
    return 2;
  }
  gtk.WidgetSetUsize(g_viewer.Lister, o.Width, o.Height);
  gtk.WidgetGrabFocus(g_viewer.Lister);
  if (o.CloseAfterMs > 0) gtk.TimeoutAdd(static_cast<guint>(o.CloseAfterMs), &OnTimer, nullptr);
  gtk.Main();
  return 0;
}

// The Qt viewer host, a module beside the tool (view_qt5.h); null when it or Qt is not there.
TQtViewEntry LoadQtViewer() {
  platform::LibraryHandle lib = platform::LoadLibraryAt(platform::FolderOf(platform::ModuleFileName()) + kQtViewModule);
  return lib != nullptr ? reinterpret_cast<TQtViewEntry>(platform::ResolveSymbol(lib, kQtViewSymbol)) : nullptr;
}

int ShowQtViewer(const TViewOptions& o, const TPluginFolder& folder, TQtViewEntry view) {
  if (view == nullptr) {
    std::fprintf(stderr, "corvina: cannot load the Qt 5 viewer (%s beside corvina, and Qt 5 Widgets)\n",
                 text::Utf16ToUtf8(kQtViewModule).c_str());
    return 1;
  }
  const std::string module = text::Utf16ToUtf8(folder.ModulePath());
  const std::string title = "Corvina - " + text::Utf16ToUtf8(platform::NameOf(o.File));
  TQtViewRequest request{module.c_str(), o.File.c_str(), title.c_str(), o.Width, o.Height, o.Embedded ? 1 : 0,
                         o.CloseAfterMs};
  return view(&request);
}

// The toolkit the user named, or else the first that loads: GTK 2, then Qt 5.
int ShowViewer(const TViewOptions& o) {
  TPluginFolder folder;
  std::string error;
  if (!folder.Prepare(o.Module, o.Config, false, u"Corvina.wlx", error)) {
    std::fprintf(stderr, "corvina: %s\n", error.c_str());
    return 1;
  }
  if (o.Toolkit == "gtk2") return ShowGtkViewer(o, folder);
  if (o.Toolkit == "qt5") return ShowQtViewer(o, folder, LoadQtViewer());
  if (LoadGtkLibrary() != nullptr) return ShowGtkViewer(o, folder);
  if (TQtViewEntry view = LoadQtViewer()) return ShowQtViewer(o, folder, view);
  std::fprintf(stderr, "corvina: neither GTK 2 nor Qt 5 can be loaded to show the window\n");
  return 1;
}
#endif

}  // namespace

int RunView(const std::vector<std::string>& args) {
  TViewOptions o;
  if (int rc = Parse(args, o)) return rc;
  return ShowViewer(o);
}

}  // namespace corvina::tool
