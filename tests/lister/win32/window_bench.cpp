// Figures of the lister window under Wine, in one run, through the test build of the module:
// - ListLoadW until the window is filled, against the report core opening the same file alone;
// - painting a 100-line report in full (WM_PRINTCLIENT into a DIB), and rows with a cover;
// - private bytes and live handles around 200 open/close cycles.
// Medians of repeated runs; run it by hand under Wine (wine-run.sh lister_window_bench.exe).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "lister_host.h"

using namespace corvina::testing;

namespace {

double Now() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER x;
    QueryPerformanceFrequency(&x);
    return x;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1e6 / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
  // Wine leaves PrivateUsage at 0; PagefileUsage is the same figure (committed private bytes).
  return pmc.PrivateUsage != 0 ? pmc.PrivateUsage : pmc.PagefileUsage;
}

std::string HundredLines() {
  std::string s = "LineAddHeader('General');";
  for (int i = 0; i < 99; ++i) s += "LineAddField('Format');";
  return s;
}

}  // namespace

int main() {
  using OpenFn = int64_t(__stdcall*)(const wchar_t*);
  std::string views = "<view name='Hundred'><![CDATA[" + HundredLines() + "]]></view>"
                      "<view name='Covers'><![CDATA[LineAddHeader('Tags'); LineAddCover('a'); LineAddCover('b'); "
                      "LineAddCover('c'); LineAddField('Title');]]></view>";
  ListerModule module(ListerConfig("<LineHeight>20</LineHeight><HeaderHeight>20</HeaderHeight>", views,
                                   "<DefaultViewMode>Hundred</DefaultViewMode>"));
  if (!module.Loaded()) return 1;
  auto open = reinterpret_cast<OpenFn>(module.Export("CorvinaProbeOpenReport"));
  HostWindows host;
  const int runs = 40;

  for (const wchar_t* file : {L"movie.mkv", L"song.mp3"}) {
    std::wstring path = FixturePath(file);
    for (int i = 0; i < 3; ++i) module.Close(module.Load(host.Lister(), path));  // warm up
    std::vector<double> load, core;
    for (int i = 0; i < runs; ++i) {
      double t0 = Now();
      HWND w = module.Load(host.Lister(), path);
      double t1 = Now();
      module.Close(w);
      load.push_back(t1 - t0);
      core.push_back(static_cast<double>(open(path.c_str())));
    }
    std::printf("%-10ls ListLoadW %8.0f us   report open alone %8.0f us   difference %6.0f us\n", file, Median(load),
                Median(core), Median(load) - Median(core));
  }

  // Painting: all 100 rows visible at once.
  HWND w = module.Load(host.Lister(), FixturePath(L"movie.mkv"));
  MoveWindow(w, 0, 0, 800, 100 * 20 + 10, TRUE);
  HWND lb = ListBoxOf(w);
  std::vector<double> paint;
  for (int i = 0; i < runs; ++i) {
    double t0 = Now();
    Snapshot shot(lb);
    paint.push_back(Now() - t0);
  }
  // The DIB and its clearing without the list box painting, to take off.
  std::vector<double> empty;
  HWND none = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 100 * 20 + 10, host.Lister(), nullptr,
                              nullptr, nullptr);
  for (int i = 0; i < runs; ++i) {
    double t0 = Now();
    Snapshot shot(none);
    empty.push_back(Now() - t0);
  }
  std::printf("paint 100 lines in full %8.0f us (the snapshot's own cost %0.f us included)\n", Median(paint),
              Median(empty));
  SendMessageW(lb, WM_COMMAND, 10002, 0);  // three cover rows
  std::vector<double> covers;
  for (int i = 0; i < runs; ++i) {
    double t0 = Now();
    Snapshot shot(lb);
    covers.push_back(Now() - t0);
  }
  std::printf("paint 3 cover rows        %8.0f us\n", Median(covers));
  module.Close(w);

  // 200 open/close cycles: private bytes and the live handles.
  for (int i = 0; i < 5; ++i) module.Close(module.Load(host.Lister(), FixturePath(L"song.mp3")));
  size_t before = PrivateBytes();
  std::vector<int> liveBefore = module.AllLive();
  for (int i = 0; i < 200; ++i) module.Close(module.Load(host.Lister(), FixturePath(L"song.mp3")));
  size_t after = PrivateBytes();
  std::printf("200 cycles: private bytes %zu -> %zu (%+lld), live handles %s\n", before, after,
              static_cast<long long>(after) - static_cast<long long>(before),
              module.AllLive() == liveBefore ? "back to their start" : "CHANGED");
  for (int i = 0; i < 200; ++i) module.Close(module.Load(host.Lister(), FixturePath(L"song.mp3")));
  std::printf("200 more:   private bytes %zu (%+lld against the first 200)\n", PrivateBytes(),
              static_cast<long long>(PrivateBytes()) - static_cast<long long>(after));
  return 0;
}
