// A test host that plays Total Commander for the lister: a plugin folder with a copy of the built
// module and a configuration, the lister exports resolved by name, a top-level lister window and
// a WS_CHILD panel (the quick-view case) as parents, and the means to act as a user does and to
// look at what the window did: keys with the keyboard state set, clicks at item coordinates,
// pixels painted through WM_PRINTCLIENT into a DIB, the clipboard, message boxes.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvina::testing {

// Paths handed over by the build (Linux paths, seen under Wine through drive Z:).
std::wstring FixturePath(const std::wstring& name);
std::wstring MediaInfoLibrary();
// The sample configuration the module ships with, and the language file beside it.
std::string SampleConfig();
std::wstring SampleLanguageFile();
std::string Utf8(const std::wstring& s);
std::wstring Wide(const std::string& s);

// The window layer's live-handle counters, as the test build of the module reports them.
enum ProbeKind : int { pkBrush, pkFont, pkBitmap, pkDC, pkMenu, pkWindow, pkStream, pkGdiPlus, pkGlobal, pkState,
                       pkCount, pkContainers = -1 };

class ListerModule {
 public:
  // Copies the module into a new temporary folder as Corvina.wlx (Corvina.wlx64), writes the
  // configuration there as Corvina.xml and loads it; with mediaInfoBeside, MediaInfo.dll is
  // copied beside it, where a configuration without MediaInfoPath looks for it.
  explicit ListerModule(const std::string& configXml, bool mediaInfoBeside = false);
  ~ListerModule();
  ListerModule(const ListerModule&) = delete;
  ListerModule& operator=(const ListerModule&) = delete;

  bool Loaded() const { return lib_ != nullptr; }
  const std::wstring& Dir() const { return dir_; }
  // FreeLibrary now (the host letting go early); the exports stay callable only while the module
  // keeps itself loaded.
  void Unload();

  HWND Load(HWND parent, const std::wstring& file, int32_t flags = 0);
  HWND LoadAnsi(HWND parent, const std::string& file, int32_t flags = 0);
  void Close(HWND wnd);
  int32_t SendCommand(HWND wnd, int32_t command, int32_t parameter = 0);
  int32_t Search(HWND wnd, const std::wstring& text, int32_t flags);
  std::string DetectString(int size);
  bool HasDetectString() const { return detect_ != nullptr; }

  // Any export by name (null when missing).
  void* Export(const char* name) const { return lib_ ? reinterpret_cast<void*>(GetProcAddress(lib_, name)) : nullptr; }

  int Live(int kind) const;
  // Every counter (containers first), for comparing before and after.
  std::vector<int> AllLive() const;

 private:
  std::wstring dir_;
  HMODULE lib_ = nullptr;
  void* load_ = nullptr;
  void* loadA_ = nullptr;
  void* close_ = nullptr;
  void* command_ = nullptr;
  void* search_ = nullptr;
  void* detect_ = nullptr;
  void* live_ = nullptr;
};

// The host's windows: a top-level lister window and, inside another top-level window, a WS_CHILD
// panel. Messages posted to them are recorded by their window procedure.
class HostWindows {
 public:
  HostWindows();
  ~HostWindows();
  HWND Lister() const { return lister_; }
  HWND Panel() const { return panel_; }
  // Messages the host windows received (WM_CLOSE, WM_KEYDOWN), after pumping the queue.
  struct Posted {
    HWND wnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  std::vector<Posted> TakePosted();
  // Runs an action on the host's thread the next time its messages are dispatched (a modal loop
  // of the plugin's included): for a host that acts while the plugin waits for a user.
  void PostAction(std::function<void()> action);

 private:
  HWND lister_ = nullptr;
  HWND frame_ = nullptr;
  HWND panel_ = nullptr;
};

// Processes the calling thread's pending messages.
void Pump();

// Watches for message boxes of this process while alive and answers each with OK, recording its
// caption and text.
class MessageBoxWatcher {
 public:
  // AOnBox runs on the watcher's thread when a box appears, before it is answered.
  explicit MessageBoxWatcher(std::function<void()> AOnBox = nullptr);
  ~MessageBoxWatcher();
  struct Box {
    std::wstring caption, text;
    bool hasIcon;
    HWND owner;
  };
  std::vector<Box> Boxes();

 private:
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<Box> boxes_;
  std::function<void()> onBox_;
  std::thread thread_;
};

// The report window's children and list box queries.
HWND ListBoxOf(HWND container);
HWND CoverOf(HWND listBox);
int ItemCount(HWND listBox);
int ItemHeight(HWND listBox, int index);
RECT ItemRect(HWND listBox, int index);
std::vector<int> SelectedItems(HWND listBox);
void SelectOnly(HWND listBox, const std::vector<int>& items);

// A key press as the list box sees it, with Ctrl and Alt held (through the keyboard state).
void PressKey(HWND listBox, UINT vk, bool ctrl = false, bool alt = false);
void LeftClick(HWND listBox, int x, int y);
// The button going down (its release makes a WM_CONTEXTMENU, whose menu would wait for a user).
void RightClick(HWND listBox, int x, int y);

// The clipboard's Unicode text; "<none>" when it holds none.
std::wstring ClipboardText();
void SetClipboardText(const std::wstring& text);

// The list box painted through WM_PRINTCLIENT into a 32-bit DIB: pixels as 0xRRGGBB.
class Snapshot {
 public:
  explicit Snapshot(HWND listBox);
  uint32_t At(int x, int y) const;
  int Width() const { return w_; }
  int Height() const { return h_; }
  // How many pixels of a rectangle differ from a colour.
  int CountNot(const RECT& r, uint32_t rgb) const;
  // Writes the picture as a BMP (for looking at a failure).
  void SaveBmp(const std::wstring& path) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<uint32_t> px_;
};

// Popup menu items as the host reads them (GetMenuItemInfoW).
struct MenuItemInfo {
  UINT id;
  std::wstring text;
  bool separator, disabled, checked, radio, popup;
  std::vector<MenuItemInfo> items;
};
std::vector<MenuItemInfo> ReadMenu(HMENU menu);

// Sends WM_CONTEXTMENU to the list box; while TrackPopupMenu runs its loop, a watcher reads the
// menu that opened (MN_GETHMENU) and closes it with Escape. Returns its items.
std::vector<MenuItemInfo> OpenContextMenu(HWND listBox);

// A configuration for the lister: MediaInfo from the tests' library, the given parts of
// listeroptions (display, views, options XML).
std::string ListerConfig(const std::string& display, const std::string& views, const std::string& options,
                         const std::string& rootExtra = "");

}  // namespace corvina::testing
