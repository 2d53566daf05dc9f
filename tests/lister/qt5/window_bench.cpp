// Figures of the Qt 5 lister window, in one run under Xvfb, through Corvina.wlx as the Qt host
// loads it:
// - ListLoadW until the widget is filled and shown, against the report core opening the same file
//   alone with the same Qt backend and decoder (the window's own cost is the difference);
// - painting a 100-line report in full (the viewport rendered into an image), against rendering
//   a plain widget of the same size;
// - the resident set and the application's widgets around 200 open/close cycles.
// Medians of repeated runs; run it by hand: tests/lister/gtk2/run-xvfb.sh lister_qt5_window_bench.
#include <dlfcn.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/paths.h"
#include "lister/qt5/qt_backend.h"
#include "lister/report.h"

namespace {

using LoadWFn = void* (*)(void*, const char16_t*, int32_t);
using CloseFn = void (*)(void*);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  return 0;
}

std::u16string Fixture(const char* name) {
  return QString::fromStdString(std::string(CORVINA_TEST_FIXTURES_DEFAULT) + "/" + name).toStdU16String();
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "no display: run under Xvfb\n");
    return 1;
  }
  QApplication app(argc, argv);

  // The plugin folder: Corvina.wlx, its layers, a configuration whose default view has 100 lines.
  char tmpl[] = "/tmp/corvina-qt5-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const std::string dir = tmpl;
  namespace fs = std::filesystem;
  const fs::path built(CORVINA_TEST_LISTER_MODULE);
  fs::copy_file(built, dir + "/Corvina.wlx");
  for (const auto& e : fs::directory_iterator(built.parent_path()))
    if (e.path().filename().string().rfind("corvina-", 0) == 0 && e.path().extension() == ".so")
      fs::copy_file(e.path(), dir + "/" + e.path().filename().string());
  std::string hundred = "LineAddHeader('General');";
  for (int i = 0; i < 99; ++i) hundred += "LineAddField('Format');";
  std::ofstream(dir + "/Corvina.xml") << "<corvina><options><MediaInfoPath>" CORVINA_TEST_MEDIAINFO_DEFAULT
                                         "</MediaInfoPath></options><listeroptions><display><LineHeight>20</LineHeight>"
                                         "<HeaderHeight>20</HeaderHeight></display><views><view name='Hundred'><![CDATA["
                                      << hundred << "]]></view></views>"
                                         "<options><DefaultViewMode>Hundred</DefaultViewMode></options></listeroptions>"
                                         "</corvina>";
  void* lib = dlopen((dir + "/Corvina.wlx").c_str(), RTLD_NOW | RTLD_LOCAL);
  auto load = lib ? reinterpret_cast<LoadWFn>(dlsym(lib, "ListLoadW")) : nullptr;
  auto close = lib ? reinterpret_cast<CloseFn>(dlsym(lib, "ListCloseWindow")) : nullptr;
  if (load == nullptr || close == nullptr) {
    std::fprintf(stderr, "cannot load %s/Corvina.wlx: %s\n", dir.c_str(), dlerror());
    return 1;
  }
  // The core of this program reads the same folder.
  corvina::config::SetPaths(corvina::config::ComputeModulePaths(QString::fromStdString(dir + "/Corvina.wlx").toStdU16String()));
  auto decoder = corvina::lister::qt5::CreateQtPictureDecoder();
  const corvina::lister::TReportPlatform platform{&corvina::lister::qt5::QtDrawBackend(), decoder.get()};

  // The viewer form as the host makes it.
  QWidget form;
  form.resize(800, 600);
  auto* box = new QVBoxLayout(&form);
  box->setContentsMargins(0, 0, 0, 0);
  auto* area = new QScrollArea(&form);
  box->addWidget(area);
  form.show();
  QCoreApplication::processEvents();
  QWidget* parent = area->viewport();
  const int runs = 40;

  for (const char* file : {"movie.mkv", "song.mp3"}) {
    const std::u16string path = Fixture(file);
    for (int i = 0; i < 3; ++i) close(load(parent, path.c_str(), 0));  // warm up
    std::vector<double> window, core;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
      t.start();
      void* w = load(parent, path.c_str(), 0);
      window.push_back(t.nsecsElapsed() / 1000.0);
      close(w);
      t.start();
      auto opened = corvina::lister::TReport::Open(path, platform);
      opened.Report.reset();
      core.push_back(t.nsecsElapsed() / 1000.0);
    }
    std::printf("%-10s ListLoadW %8.0f us   report open alone %8.0f us   difference %6.0f us\n", file, Median(window),
                Median(core), Median(window) - Median(core));
  }

  // Painting: all 100 rows visible at once.
  auto* w = static_cast<QWidget*>(load(parent, Fixture("movie.mkv").c_str(), 0));
  w->resize(800, 100 * 20 + 10);
  QCoreApplication::processEvents();
  QWidget* view = w->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
  if (view == nullptr) view = w;
  QWidget plain;
  plain.resize(view->size());
  // Into one image made beforehand, as the backing store the window paints into.
  QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> paint, empty;
  QElapsedTimer t;
  for (int i = 0; i < runs; ++i) {
    t.start();
    view->render(&target);
    paint.push_back(t.nsecsElapsed() / 1000.0);
    t.start();
    plain.render(&target);
    empty.push_back(t.nsecsElapsed() / 1000.0);
  }
  std::printf("paint 100 lines in full %8.0f us (rendering a plain widget of that size: %0.f us)\n", Median(paint),
              Median(empty));
  close(w);

  // 200 open/close cycles: the resident set and the widgets alive.
  for (int i = 0; i < 5; ++i) close(load(parent, Fixture("song.mp3").c_str(), 0));
  QCoreApplication::processEvents();
  const long before = ResidentKiB();
  const int widgetsBefore = QApplication::allWidgets().size();
  for (int i = 0; i < 200; ++i) close(load(parent, Fixture("song.mp3").c_str(), 0));
  QCoreApplication::processEvents();
  const long after = ResidentKiB();
  std::printf("200 cycles: resident %ld -> %ld KiB (%+ld), widgets %d -> %d\n", before, after, after - before,
              widgetsBefore, static_cast<int>(QApplication::allWidgets().size()));
  for (int i = 0; i < 200; ++i) close(load(parent, Fixture("song.mp3").c_str(), 0));
  QCoreApplication::processEvents();
  std::printf("200 more:   resident %ld KiB (%+ld against the first 200)\n", ResidentKiB(), ResidentKiB() - after);
  fs::remove_all(dir);
  return 0;
}
