// The Total Commander stand-in of the lister window tests.
#include "lister_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace corvina::testing {

namespace {

#ifdef _WIN64
// A process can load only modules of its own bitness, so the name follows the test program's
// build.
const wchar_t kModuleName[] = L"Corvina.wlx64";
#else
const wchar_t kModuleName[] = L"Corvina.wlx";
#endif

using LoadWFn = HWND(__stdcall*)(HWND, const wchar_t*, int32_t);
using LoadAFn = HWND(__stdcall*)(HWND, const char*, int32_t);
using CloseFn = void(__stdcall*)(HWND);
using CommandFn = int32_t(__stdcall*)(HWND, int32_t, int32_t);
using SearchFn = int32_t(__stdcall*)(HWND, const wchar_t*, int32_t);
using DetectFn = void(__stdcall*)(char*, int32_t);
using LiveFn = int32_t(__stdcall*)(int32_t);

// Turns an absolute Linux path into its Wine form: "/a/b" becomes "Z:\a\b". A relative path would
// lack the leading backslash and depend on the drive's current folder.
std::wstring ZPath(const char* linuxPath) {
  std::wstring p = Wide(linuxPath);
  for (auto& c : p)
    if (c == L'/') c = L'\\';
  return L"Z:" + p;
}

// The module keeps itself loaded once it has a window, so its copy cannot be deleted while the
// test runs: under wine-run.sh the folders go into the run's own scratch folder, which it removes
// when the program has ended.
std::wstring TempBase() {
  wchar_t base[MAX_PATH];
  // The call returns 0 for an unset variable and the needed size, at least MAX_PATH here, when the
  // value does not fit. Both cases fall back to the system's temporary folder. That path ends in a
  // backslash, so one is added to the other result too.
  DWORD n = GetEnvironmentVariableW(L"CORVINA_TEST_TEMP", base, MAX_PATH);
  if (n > 0 && n < MAX_PATH) return ZPath(Utf8(base).c_str()) + L"\\";
  GetTempPathW(MAX_PATH, base);
  return base;
}

// CreateDirectoryW fails on an existing folder, so success means that the folder belongs to this
// call alone. The process id separates parallel test programs, the counter separates modules
// within one. After 1000 failed tries the result is empty, which the ListerModule constructor
// checks.
std::wstring TempFolder() {
  const std::wstring base = TempBase();
  for (int i = 0; i < 1000; ++i) {
    wchar_t name[MAX_PATH];
    swprintf(name, MAX_PATH, L"%lscorvina-lister-%lu-%d", base.c_str(), GetCurrentProcessId(), i);
    if (CreateDirectoryW(name, nullptr)) return name;
  }
  return L"";
}

// Deletes the files directly inside and then the folder. It does not descend into subfolders, and
// a file that is still in use makes the final removal fail without a report.
void RemoveFolder(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      DeleteFileW((dir + L"\\" + n).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

LRESULT CALLBACK HostProc(HWND, UINT, WPARAM, LPARAM);

// The window procedure is a plain function without an object, so what it records lives here,
// shared by all HostWindows of the process. TakePosted empties the list.
std::mutex g_postedLock;
std::vector<HostWindows::Posted> g_posted;

// Actions may be queued from another thread, such as the callback of MessageBoxWatcher, and are
// run by the thread that owns the host window.
std::mutex g_actionLock;
std::vector<std::function<void()>> g_actions;
constexpr UINT kRunAction = WM_APP + 1;

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRunAction) {
    // Takes the queue over under the lock but runs it after releasing it. An action may itself
    // call PostAction or pump messages, and locking the same mutex again would deadlock.
    std::vector<std::function<void()>> run;
    {
      std::lock_guard<std::mutex> lock(g_actionLock);
      run.swap(g_actions);
    }
    for (auto& a : run) a();
    return 0;
  }
  // Records the messages that the tests look for, whether posted or sent. Passing WM_CLOSE on to
  // DefWindowProcW would destroy the window.
  if (msg == WM_CLOSE || msg == WM_KEYDOWN) {
    std::lock_guard<std::mutex> lock(g_postedLock);
    g_posted.push_back({hwnd, msg, wp, lp});
    return 0;  // the test decides when its windows go
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// A class name can be registered once per process, while each HostWindows comes through here, so
// later calls return early.
void RegisterHostClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"CorvinaTestHost";
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassW(&wc);
  done = true;
}

}  // namespace

// The first call measures, the second converts. Passing the length keeps the terminator out of the
// count: "é" is one wide character and gives n = 2. Empty input returns early because the API
// treats a length of 0 as an error.
std::string Utf8(const std::wstring& s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The reverse of Utf8, with the same two calls and the same early return for empty input.
std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::wstring FixturePath(const std::wstring& name) { return ZPath(CORVINA_TEST_FIXTURES_DEFAULT) + L"\\" + name; }
std::wstring MediaInfoLibrary() { return ZPath(CORVINA_TEST_MEDIAINFO_DEFAULT); }

// The arguments are inserted as they are, without escaping, so they must already be well-formed
// XML. rootExtra lands directly under the root element, between the general options and
// listeroptions.
std::string ListerConfig(const std::string& display, const std::string& views, const std::string& options,
                         const std::string& rootExtra) {
  return "<?xml version='1.0' encoding='UTF-8'?><corvina><options><MediaInfoPath>" + Utf8(MediaInfoLibrary()) +
         "</MediaInfoPath></options>" + rootExtra + "<listeroptions><display>" + display + "</display><views>" + views +
         "</views><options>" + options + "</options></listeroptions></corvina>";
}

// ---- the module ------------------------------------------------------------------------------------

std::wstring SampleLanguageFile() {
  std::wstring path = ZPath(CORVINA_TEST_SAMPLE_CONFIG);
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"Corvina.lng";
}

std::string SampleConfig() {
  std::string out;
  // A file that cannot be opened gives an empty string and no failure of its own, so the caller
  // has to check for that.
  FILE* f = _wfopen(ZPath(CORVINA_TEST_SAMPLE_CONFIG).c_str(), L"rb");
  if (f == nullptr) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

// Gives each module a folder of its own, with the renamed copy and its configuration, and loads it
// from there. The files are written before LoadLibraryW so that they are in place for whatever the
// module reads when it starts. A constructor cannot return an error, so a failed step is recorded
// as a test failure and the rest is skipped.
ListerModule::ListerModule(const std::string& configXml, bool mediaInfoBeside) {
  dir_ = TempFolder();
  if (dir_.empty()) {
    ADD_FAILURE() << "no temporary folder";
    return;
  }
  std::wstring target = dir_ + L"\\" + kModuleName;
  if (!CopyFileW(ZPath(CORVINA_TEST_PROBE_MODULE).c_str(), target.c_str(), TRUE)) {
    ADD_FAILURE() << "cannot copy the module";
    return;
  }
  // A failure here is only recorded, and the module is still loaded.
  if (mediaInfoBeside && !CopyFileW(MediaInfoLibrary().c_str(), (dir_ + L"\\MediaInfo.dll").c_str(), TRUE))
    ADD_FAILURE() << "cannot copy MediaInfo.dll";
  std::wstring xml = dir_ + L"\\Corvina.xml";
  FILE* f = _wfopen(xml.c_str(), L"wb");
  if (f != nullptr) {
    fwrite(configXml.data(), 1, configXml.size(), f);
    fclose(f);
  }
  lib_ = LoadLibraryW(target.c_str());
  if (lib_ == nullptr) {
    ADD_FAILURE() << "cannot load the module";
    return;
  }
  // The exports are kept as untyped pointers and cast at each call to the types at the top. Those
  // types must match the exports exactly: with a wrong parameter list, a 32-bit __stdcall function
  // leaves the stack unbalanced.
  auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(lib_, name)); };
  load_ = get("ListLoadW");
  loadA_ = get("ListLoad");
  close_ = get("ListCloseWindow");
  command_ = get("ListSendCommand");
  search_ = get("ListSearchTextW");
  detect_ = get("ListGetDetectString");
  live_ = get("CorvinaProbeLive");
  EXPECT_TRUE(load_ && loadA_ && close_ && command_ && search_ && live_) << "lister exports missing";
}

// Unloading comes first because Windows does not delete a DLL that is still mapped. If the module
// holds itself loaded, the deletion fails silently and the folder stays behind.
ListerModule::~ListerModule() {
  Unload();
  if (!dir_.empty()) RemoveFolder(dir_);
}

// Gives back the one reference taken by the constructor and clears the handle, so the destructor
// does nothing more after an explicit call. The export pointers keep their values, so they must
// not be called once the module is really gone.
void ListerModule::Unload() {
  if (lib_ != nullptr) FreeLibrary(lib_);
  lib_ = nullptr;
}

HWND ListerModule::Load(HWND parent, const std::wstring& file, int32_t flags) {
  return reinterpret_cast<LoadWFn>(load_)(parent, file.c_str(), flags);
}
HWND ListerModule::LoadAnsi(HWND parent, const std::string& file, int32_t flags) {
  return reinterpret_cast<LoadAFn>(loadA_)(parent, file.c_str(), flags);
}
void ListerModule::Close(HWND wnd) { reinterpret_cast<CloseFn>(close_)(wnd); }
int32_t ListerModule::SendCommand(HWND wnd, int32_t command, int32_t parameter) {
  return reinterpret_cast<CommandFn>(command_)(wnd, command, parameter);
}
int32_t ListerModule::Search(HWND wnd, const std::wstring& text, int32_t flags) {
  return reinterpret_cast<SearchFn>(search_)(wnd, text.c_str(), flags);
}
// The buffer has 8 bytes more than the export is told of, and all of it starts as '#'. The whole
// buffer is returned, so a test can see both the terminator and any write past the limit: for size
// 10 the last 8 of 18 characters must still be '#'.
std::string ListerModule::DetectString(int size) {
  std::string buf(static_cast<size_t>(size) + 8, '#');
  reinterpret_cast<DetectFn>(detect_)(buf.data(), size);
  return buf;
}
int ListerModule::Live(int kind) const { return reinterpret_cast<LiveFn>(live_)(kind); }
// pkContainers comes first, so the count of kind k is at index k + 1.
std::vector<int> ListerModule::AllLive() const {
  std::vector<int> v{Live(pkContainers)};
  for (int k = 0; k < pkCount; ++k) v.push_back(Live(k));
  return v;
}

// ---- host windows -------------------------------------------------------------------------------------

HostWindows::HostWindows() {
  RegisterHostClass();
  HINSTANCE inst = GetModuleHandleW(nullptr);
  lister_ = CreateWindowExW(0, L"CorvinaTestHost", L"Lister", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 800, 600,
                            nullptr, nullptr, inst, nullptr);
  frame_ = CreateWindowExW(0, L"CorvinaTestHost", L"Panels", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 800, 600,
                           nullptr, nullptr, inst, nullptr);
  // A child of the frame serves as the parent for the embedded case, while lister_ is a top-level
  // parent.
  panel_ = CreateWindowExW(0, L"CorvinaTestHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 500, frame_,
                           nullptr, inst, nullptr);
  EXPECT_TRUE(lister_ && frame_ && panel_);
  // Runs the messages caused by creating the windows and drops what was recorded so far, so a test
  // starts with an empty list.
  TakePosted();
}

// A window may already be gone, hence the checks. The panel is a child of the frame and is
// destroyed with it. The last two calls clear the shared list for the next HostWindows.
HostWindows::~HostWindows() {
  if (IsWindow(lister_)) DestroyWindow(lister_);
  if (IsWindow(frame_)) DestroyWindow(frame_);
  Pump();
  TakePosted();
}

std::vector<HostWindows::Posted> HostWindows::TakePosted() {
  // Pumping must come before the lock: it dispatches to HostProc on this same thread, which takes
  // g_postedLock itself.
  Pump();
  std::lock_guard<std::mutex> lock(g_postedLock);
  std::vector<Posted> out;
  out.swap(g_posted);
  return out;
}

// The action is queued before the message is posted, so the handler finds it. One message runs
// everything queued by then; the messages of later actions may find the queue empty, which does no
// harm.
void HostWindows::PostAction(std::function<void()> action) {
  {
    std::lock_guard<std::mutex> lock(g_actionLock);
    g_actions.push_back(std::move(action));
  }
  PostMessageW(lister_, kRunAction, 0, 0);
}

// Dispatches what is waiting for the calling thread and returns without waiting for more.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// ---- message boxes ----------------------------------------------------------------------------------

MessageBoxWatcher::MessageBoxWatcher(std::function<void()> AOnBox) : onBox_(std::move(AOnBox)) {
  // A message box blocks the test's thread in its own message loop, so a second thread has to find
  // and answer it. It starts in the constructor's body, after the members it uses have been
  // initialised.
  thread_ = std::thread([this] {
    // Boxes answered and not gone yet: a box slow to close is never recorded twice.
    std::vector<HWND> answered;
    while (!stop_.load()) {
      answered.erase(std::remove_if(answered.begin(), answered.end(), [](HWND w) { return !IsWindow(w); }),
                     answered.end());
      // Only this process's boxes: parallel test processes share Wine's desktop.
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w != nullptr;
           w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(w)) continue;
        if (std::find(answered.begin(), answered.end(), w) != answered.end()) continue;
        wchar_t caption[256] = {0}, text[1024] = {0};
        GetWindowTextW(w, caption, 255);
        GetDlgItemTextW(w, 0xFFFF, text, 1023);
        // The message box's icon control (stc1) holds no icon when the box has none.
        HWND icon = GetDlgItem(w, 0x0440);
        bool hasIcon = icon != nullptr && SendMessageW(icon, STM_GETICON, 0, 0) != 0;
        {
          // The box is recorded before it is answered. When the blocked call returns to the test,
          // Boxes() already has the entry.
          std::lock_guard<std::mutex> lock(lock_);
          boxes_.push_back({caption, text, hasIcon, GetWindow(w, GW_OWNER)});
        }
        // The callback runs on this thread while the box is still open. Work on the test's windows
        // should therefore go through HostWindows::PostAction.
        if (onBox_) {
          onBox_();
          Sleep(50);  // the box's own loop runs what was posted
        }
        // What the callback started may have closed the box already. The answer is posted, not
        // sent, so this thread does not wait for the box to handle it.
        if (IsWindow(w)) PostMessageW(w, WM_COMMAND, IDOK, 0);
        answered.push_back(w);
        // Give it time to go (generously: a busy machine is slow to run the box's loop).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stop_.load() && IsWindow(w) && IsWindowVisible(w) && std::chrono::steady_clock::now() < until) Sleep(5);
        // The window may be destroyed by now and cannot serve as the starting point for the next
        // FindWindowExW, so the search begins anew.
        break;
      }
      Sleep(5);
    }
  });
}

// Both loops of the thread check stop_, so joining does not wait out the 30 seconds. Without the
// join, destroying a running std::thread would end the program.
MessageBoxWatcher::~MessageBoxWatcher() {
  stop_ = true;
  thread_.join();
}

// Returns a copy, since the thread may add a box at any time.
std::vector<MessageBoxWatcher::Box> MessageBoxWatcher::Boxes() {
  std::lock_guard<std::mutex> lock(lock_);
  return boxes_;
}

// ---- list box ---------------------------------------------------------------------------------------------

HWND ListBoxOf(HWND container) { return FindWindowExW(container, nullptr, L"ListBox", nullptr); }
// The cover window is a child of the list box, not of the container.
HWND CoverOf(HWND listBox) { return FindWindowExW(listBox, nullptr, L"Static", nullptr); }
int ItemCount(HWND lb) { return static_cast<int>(SendMessageW(lb, LB_GETCOUNT, 0, 0)); }
int ItemHeight(HWND lb, int index) { return static_cast<int>(SendMessageW(lb, LB_GETITEMHEIGHT, index, 0)); }
// The rectangle is in client coordinates and moves with scrolling, so it must be fetched again
// after the list scrolls.
RECT ItemRect(HWND lb, int index) {
  RECT r{};
  SendMessageW(lb, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  return r;
}
// LB_GETSEL gives a negative value for an error, which the comparison with 0 also leaves out.
std::vector<int> SelectedItems(HWND lb) {
  std::vector<int> out;
  for (int i = 0; i < ItemCount(lb); ++i)
    if (SendMessageW(lb, LB_GETSEL, i, 0) > 0) out.push_back(i);
  return out;
}
// Index -1 clears the selection of all items at once. LB_SETSEL works only on multiple-selection
// list boxes.
void SelectOnly(HWND lb, const std::vector<int>& items) {
  SendMessageW(lb, LB_SETSEL, FALSE, -1);
  for (int i : items) SendMessageW(lb, LB_SETSEL, TRUE, i);
}

// Sets the calling thread's key state and sends the message directly, so the handler runs while
// Ctrl and Alt still read as down (0x80 is the pressed bit). This works only for a window of the
// same thread. Both keys are released afterwards, or the next key press would inherit them.
void PressKey(HWND lb, UINT vk, bool ctrl, bool alt) {
  BYTE state[256] = {0};
  GetKeyboardState(state);
  state[VK_CONTROL] = ctrl ? 0x80 : 0;
  state[VK_MENU] = alt ? 0x80 : 0;
  SetKeyboardState(state);
  SendMessageW(lb, WM_KEYDOWN, vk, 1);
  state[VK_CONTROL] = 0;
  state[VK_MENU] = 0;
  SetKeyboardState(state);
}

void LeftClick(HWND lb, int x, int y) {
  SendMessageW(lb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(lb, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Sends only the button press. The release would request the context menu, whose modal loop would
// block the test; OpenContextMenu covers that part.
void RightClick(HWND lb, int x, int y) { SendMessageW(lb, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y)); }

std::wstring ClipboardText() {
  // Tells a clipboard without text apart from one that holds an empty text.
  std::wstring out = L"<none>";
  // Another program may hold the clipboard for a moment, so opening it is tried up to 50 times, 5
  // ms apart.
  for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(5);
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  if (h != nullptr) {
    const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(h));
    if (p != nullptr) out = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

void SetClipboardText(const std::wstring& text) {
  for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(5);
  EmptyClipboard();
  // The clipboard needs movable memory and a terminated text: "ab" takes 3 characters, 6 bytes.
  // After SetClipboardData succeeds the system owns the block, so it is not freed here.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(mem);
  SetClipboardData(CF_UNICODETEXT, mem);
  CloseClipboard();
}

// ---- pixels -------------------------------------------------------------------------------------------------

Snapshot::Snapshot(HWND lb) {
  RECT rc{};
  GetClientRect(lb, &rc);
  w_ = rc.right;
  h_ = rc.bottom;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w_;
  // A negative height puts the top row first, which the index y * w_ + x in At depends on.
  bi.bmiHeader.biHeight = -h_;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, dib);
  RECT all{0, 0, w_, h_};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The list box fills what its items leave free when it erases its background.
  SendMessageW(lb, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageW(lb, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  // GDI may batch its drawing calls, so they are flushed before the bits are read directly.
  GdiFlush();
  // The bits belong to the DIB section and vanish with DeleteObject, hence the copy. The unused
  // top byte is then cleared so that pixels compare equal to 0xRRGGBB.
  px_.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + static_cast<size_t>(w_) * h_);
  for (auto& p : px_) p &= 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// Stored pixels have a zero top byte, so the value for a point outside matches none of them.
// CountNot therefore counts points outside the snapshot as different.
uint32_t Snapshot::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0xFF000000;
  return px_[static_cast<size_t>(y) * w_ + x];
}

// The right and bottom edges are excluded, as usual for a RECT: a square of 94 pixels gives at
// most 8836.
int Snapshot::CountNot(const RECT& r, uint32_t rgb) const {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (At(x, y) != rgb) ++n;
  return n;
}

void Snapshot::SaveBmp(const std::wstring& path) const {
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = w_;
  ih.biHeight = -h_;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  fh.bfType = 0x4D42;
  // The pixels follow the two headers directly, at 14 + 40 = 54 bytes. Rows of 32-bit pixels need
  // no padding, so a 10 x 10 picture makes a file of 454 bytes.
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(px_.size() * 4);
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (f == nullptr) return;
  fwrite(&fh, sizeof fh, 1, f);
  fwrite(&ih, sizeof ih, 1, f);
  for (uint32_t p : px_) {
    uint32_t v = p | 0xFF000000;  // opaque, or viewers show white
    fwrite(&v, 4, 1, f);
  }
  fclose(f);
}

// ---- menus ----------------------------------------------------------------------------------------------------

std::vector<MenuItemInfo> ReadMenu(HMENU menu) {
  std::vector<MenuItemInfo> out;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    wchar_t text[256] = {0};
    // Set up anew for each item, because GetMenuItemInfoW overwrites the text length in cch.
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
    mi.dwTypeData = text;
    mi.cch = 255;
    if (!GetMenuItemInfoW(menu, i, TRUE, &mi)) continue;
    MenuItemInfo item{mi.wID, text, (mi.fType & MFT_SEPARATOR) != 0, (mi.fState & MFS_DISABLED) != 0,
                      (mi.fState & MFS_CHECKED) != 0, (mi.fType & MFT_RADIOCHECK) != 0, mi.hSubMenu != nullptr, {}};
    // Submenus are read by recursion, so the result mirrors the menu's tree.
    if (mi.hSubMenu != nullptr) item.items = ReadMenu(mi.hSubMenu);
    out.push_back(item);
  }
  return out;
}

// Opening the menu blocks this thread in the menu's modal loop until it closes. A second thread
// finds the menu window, reads it and closes it with Escape. Only that thread writes items before
// the join, and this one reads it afterwards, so no lock is needed.
std::vector<MenuItemInfo> OpenContextMenu(HWND lb) {
  std::vector<MenuItemInfo> items;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    // A generous bound (a busy machine is slow to show the menu), below the test's time limit.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done.load() && std::chrono::steady_clock::now() < until) {
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w != nullptr;
           w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(w)) continue;
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(w, MN_GETHMENU, 0, 0));
        // The menu is read before Escape is posted, since its handle may no longer be valid once
        // it closes.
        if (menu != nullptr) items = ReadMenu(menu);
        PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
      }
      Sleep(5);
    }
    // No menu showed: end the menu loop anyway rather than hang the test.
    EndMenu();
  });
  POINT pt{10, 10};
  ClientToScreen(lb, &pt);
  SetCursorPos(pt.x, pt.y);
  SendMessageW(lb, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(lb), MAKELPARAM(pt.x, pt.y));
  // If the request opened no menu, SendMessageW returns at once. This flag then ends the search,
  // so the join does not take 30 seconds and the result is empty.
  done = true;
  watcher.join();
  return items;
}

}  // namespace corvina::testing
