// corvina view: the lister's real window in a small window of its own, hosted exactly as Total
// Commander's lister window hosts it: the built module loaded by path, ListLoadW into the client
// area (or, with --embedded, into a WS_CHILD panel as in the quick-view panel), resized with the
// window, ListCloseWindow when it closes; Escape closes it.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "plugin_folder.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"

#ifdef _WIN32
#include <windows.h>

#include "hostapi/plugcall.h"
#endif

namespace corvina::tool {

namespace {

struct ViewOptions {
  std::u16string file;
  std::u16string config;
  std::u16string module;
  bool embedded = false;
  int width = 900, height = 640;
  int closeAfterMs = 0;  // 0: until the user closes it
};

int Parse(const std::vector<std::string>& args, ViewOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "corvina: %s needs a value\n", a.c_str());
        return nullptr;
      }
      return &args[++i];
    };
    if (a == "--embedded") {
      o.embedded = true;
    } else if (a == "--config" || a == "--module" || a == "--size" || a == "--close-after") {
      const std::string* v = value();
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
  auto load = reinterpret_cast<ListLoadWFn>(reinterpret_cast<void*>(GetProcAddress(lib, "ListLoadW")));
  g_viewer.close = reinterpret_cast<ListCloseWindowFn>(reinterpret_cast<void*>(GetProcAddress(lib, "ListCloseWindow")));
  if (load == nullptr || g_viewer.close == nullptr) {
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

#endif

}  // namespace

int RunView(const std::vector<std::string>& args) {
  ViewOptions o;
  if (int rc = Parse(args, o)) return rc;
#ifdef _WIN32
  return ShowViewer(o);
#else
  std::fprintf(stderr, "corvina: view shows the Windows lister window; this build has none\n");
  return 1;
#endif
}

}  // namespace corvina::tool
