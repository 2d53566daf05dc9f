// corvina view's host window in Qt 5 (view_qt5.h), made as Double Commander's Qt build makes its
// viewer: a form whose scroll area's viewport is the lister's parent (the form a top-level window,
// or with --embedded inside a main window as the quick-view panel), the lister's widget moved and
// resized with the viewport, ListCloseWindow when the window closes. In the viewer the lister
// closes the form itself on Escape (the host never sees that key); in the panel Escape reaches the
// form and closes the window here.
#include "view_qt5.h"

#include <dlfcn.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using corvina::tool::TQtViewRequest;
using TListLoadWFn = void* (*)(void*, const char16_t*, int32_t);
using TListCloseWindowFn = void (*)(void*);

// The host's side of the viewer: sizes the lister with the viewport, closes it before the window.
class THost : public QObject {
 public:
  THost(QWidget* AWindow, QWidget* AForm, QWidget* AViewport, TListCloseWindowFn AClose)
      : FWindow(AWindow), FForm(AForm), FViewport(AViewport), FClose(AClose) {}
  QPointer<QWidget> Lister;

  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == FViewport && e->type() == QEvent::Resize && Lister) {
      Lister->move(0, 0);
      Lister->resize(FViewport->size());
    }
    if (o == FForm && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
      QTimer::singleShot(0, FWindow, [w = QPointer<QWidget>(FWindow)] { if (w) w->close(); });
    if (o == FWindow && e->type() == QEvent::Close) {
      // As the host's viewer closes: the plugin's widget goes first, then the window.
      if (Lister) FClose(Lister.data());
      Lister = nullptr;
      QCoreApplication::quit();
    }
    return false;
  }

 private:
  QWidget* FWindow;
  QWidget* FForm;
  QWidget* FViewport;
  TListCloseWindowFn FClose;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int CorvinaViewQt5(const TQtViewRequest* r) {
  if (r == nullptr) return 1;
  // Qt ends the process when it cannot reach a display; say so instead.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("QT_QPA_PLATFORM") == nullptr) {
    std::fprintf(stderr, "corvina: cannot open the display\n");
    return 1;
  }
  static int argc = 1;
  static char name[] = "corvina";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  // Kept loaded, as the host keeps its listers.
  void* lib = dlopen(r->ModulePath, RTLD_NOW | RTLD_LOCAL);
  auto load = lib != nullptr ? reinterpret_cast<TListLoadWFn>(dlsym(lib, "ListLoadW")) : nullptr;
  auto close = lib != nullptr ? reinterpret_cast<TListCloseWindowFn>(dlsym(lib, "ListCloseWindow")) : nullptr;
  if (load == nullptr || close == nullptr) {
    std::fprintf(stderr, "corvina: %s has no lister exports\n", r->ModulePath);
    return 1;
  }

  QWidget window;
  window.setWindowTitle(QString::fromUtf8(r->Title));
  window.resize(r->Width, r->Height);
  auto* box = new QVBoxLayout(&window);
  box->setContentsMargins(0, 0, 0, 0);
  QWidget* form = &window;
  if (r->Embedded != 0) {
    // The quick-view panel: the viewer's form inside other controls of the main window.
    auto* panel = new QFrame(&window);
    box->addWidget(panel);
    auto* panelBox = new QVBoxLayout(panel);
    panelBox->setContentsMargins(0, 0, 0, 0);
    form = new QWidget(panel);
    panelBox->addWidget(form);
  }
  auto* formBox = form == &window ? box : new QVBoxLayout(form);
  formBox->setContentsMargins(0, 0, 0, 0);
  auto* area = new QScrollArea(form);
  area->setFrameShape(QFrame::NoFrame);
  formBox->addWidget(area);
  QWidget* viewport = area->viewport();

  THost host(&window, form, viewport, close);
  viewport->installEventFilter(&host);
  window.installEventFilter(&host);
  if (form != &window) form->installEventFilter(&host);  // Escape passed on by the panel's lister
  window.show();
  QCoreApplication::processEvents();

  host.Lister = static_cast<QWidget*>(load(viewport, r->FileName, 0));
  if (!host.Lister) {
    std::fprintf(stderr, "corvina: the lister does not show %s\n", QString::fromUtf16(r->FileName).toUtf8().constData());
    return 2;
  }
  host.Lister->move(0, 0);
  host.Lister->resize(viewport->size());
  if (r->Embedded == 0) host.Lister->setFocus();
  if (r->CloseAfterMs > 0) QTimer::singleShot(r->CloseAfterMs, &window, [&window] { window.close(); });
  app.exec();
  if (host.Lister) close(host.Lister.data());
  return 0;
}
