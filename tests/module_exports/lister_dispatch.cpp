// Corvina.wlx, which links no toolkit, in host processes that run none of its window layers'
// toolkits: a headless host, a host with GTK 2 loaded but never started on a display (no DISPLAY),
// a host with Qt's widget library loaded but no QApplication. Each gets no window and no crash,
// and the parent pointer, a block of junk, is never read as a widget. The GTK 2 and Qt hosts
// themselves are the window tests (tests/lister/gtk2, tests/lister/qt5).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "support/test_env.h"

namespace {

using namespace corvina;

using LoadWFn = void* (*)(void*, const char16_t*, int32_t);
using CloseFn = void (*)(void*);
using CommandFn = int32_t (*)(void*, int32_t, int32_t);
using SearchWFn = int32_t (*)(void*, const char16_t*, int32_t);

// The built Corvina.wlx with its layers, loaded where it was built.
struct Lister {
  platform::LibraryHandle lib = platform::LoadLibraryAt(text::Utf8ToUtf16(CORVINA_TEST_LISTER_MODULE));
  LoadWFn loadW = reinterpret_cast<LoadWFn>(platform::ResolveSymbol(lib, "ListLoadW"));
  CloseFn close = reinterpret_cast<CloseFn>(platform::ResolveSymbol(lib, "ListCloseWindow"));
  CommandFn command = reinterpret_cast<CommandFn>(platform::ResolveSymbol(lib, "ListSendCommand"));
  SearchWFn searchW = reinterpret_cast<SearchWFn>(platform::ResolveSymbol(lib, "ListSearchTextW"));

  bool LayerLoaded(const char16_t* name) const {
    std::u16string path = platform::FolderOf(text::Utf8ToUtf16(CORVINA_TEST_LISTER_MODULE)) + name;
    platform::LibraryHandle h = platform::FindLoadedLibrary(path);
    if (h == nullptr) return false;
    platform::FreeLibraryHandle(h);
    return true;
  }
};

// A parent that is no widget of any toolkit: reading it as one would crash or misbehave.
struct Junk {
  unsigned char bytes[256];
  Junk() { std::memset(bytes, 0xA5, sizeof bytes); }
};

std::u16string Movie() { return text::Utf8ToUtf16(std::string(CORVINA_TEST_FIXTURES_DEFAULT) + "/movie.mkv"); }

// Every export on a host without a running toolkit: nothing made, nothing read.
void ExpectNoWindow(Lister& l, const char* host) {
  Junk parent;
  EXPECT_EQ(l.loadW(&parent, Movie().c_str(), 0), nullptr) << host;
  EXPECT_EQ(l.loadW(nullptr, Movie().c_str(), 0), nullptr) << host;
  EXPECT_EQ(l.loadW(&parent, nullptr, 0), nullptr) << host;
  Junk window;
  l.close(&window);
  EXPECT_EQ(l.command(&window, 1, 0), 0) << host;  // lc_copy
  EXPECT_EQ(l.searchW(&window, u"x", 1), 0) << host;
  l.close(nullptr);
  for (unsigned char b : parent.bytes) ASSERT_EQ(b, 0xA5) << host << ": the parent was written to";
}

TEST(ListerDispatch, NoRunningToolkitGivesNoWindow) {
  testsupport::SetEnv("DISPLAY", nullptr);
  testsupport::SetEnv("WAYLAND_DISPLAY", nullptr);
  Lister l;
  ASSERT_NE(l.lib, nullptr);
  ASSERT_TRUE(l.loadW && l.close && l.command && l.searchW);

  // A headless host: no toolkit in the process, so no layer is even loaded.
  ExpectNoWindow(l, "headless");
  EXPECT_FALSE(l.LayerLoaded(u"corvina-gtk2.so"));
  EXPECT_FALSE(l.LayerLoaded(u"corvina-qt5.so"));

  // GTK 2 in the process but never started (no display): its layer is asked and says no.
  platform::LibraryHandle gtk = platform::LoadLibraryAt(u"libgtk-x11-2.0.so.0");
  ASSERT_NE(gtk, nullptr);
  ExpectNoWindow(l, "GTK 2 without a display");
  EXPECT_TRUE(l.LayerLoaded(u"corvina-gtk2.so"));
  EXPECT_FALSE(l.LayerLoaded(u"corvina-qt5.so"));

  // Qt's widgets in the process too, but no QApplication: neither layer makes a window.
  platform::LibraryHandle qt = platform::LoadLibraryAt(u"libQt5Widgets.so.5");
  ASSERT_NE(qt, nullptr);
  ExpectNoWindow(l, "Qt without an application");
  EXPECT_TRUE(l.LayerLoaded(u"corvina-qt5.so"));
}

}  // namespace
