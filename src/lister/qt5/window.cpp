// The lister window in Double Commander's Qt 5 build: the window primitives of the report's
// controller (TReportView) in Qt, its widget and menu, and painting. Every rule and sequence
// (which line a click selects, what a key does, what is copied or found, which view runs, when the
// enlarged cover shows) is the controller's; this file turns Qt events into its calls and paints
// what it holds.
//
// The widget the host receives is a QAbstractScrollArea whose scroll ranges are the report's (the
// rows' height, the horizontal extent); the rows are painted on its viewport. It is a child of the
// host's widget, so Qt's parent ownership frees it, its menu and its state (members of the widget)
// whoever destroys it: the host through ListCloseWindow, or by destroying its own form first.
// The controller's registry knows the widget by its address, the handle the host holds.
#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStaticText>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "hostapi/listplug.h"
#include "lister/cover.h"
#include "lister/draw_manager.h"
#include "lister/menu_model.h"
#include "lister/qt5/lister_exports.h"
#include "lister/qt5/qt_backend.h"
#include "lister/report.h"
#include "lister/report_view.h"
#include "lister/row_layout.h"

namespace corvina::lister::qt5 {

namespace {

QString ToQString(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<int>(s.size())); }

TPictureDecoder* Pictures() {
  static std::unique_ptr<TPictureDecoder> decoder = CreateQtPictureDecoder();
  return decoder.get();
}

const QImage* ImageOf(const std::shared_ptr<const TPicture>& p) {
  return p ? reinterpret_cast<const QImage*>(p->Handle()) : nullptr;
}

// ---- the widget --------------------------------------------------------------------------------------

QMessageBox::Icon MessageIcon(TMessageIcon icon) {
  switch (icon) {
    case miStop: return QMessageBox::Critical;
    case miInformation: return QMessageBox::Information;
    case miNone: break;
  }
  return QMessageBox::NoIcon;
}

// A modal message box over the window that holds AWidget; runs its own event loop.
void ShowMessageOver(QWidget* AWidget, const TReportMessage& m) {
  QPointer<QMessageBox> box =
      new QMessageBox(MessageIcon(m.Icon), ToQString(m.Caption), ToQString(m.Text), QMessageBox::Ok,
                      AWidget != nullptr ? AWidget->window() : nullptr);
  box->setObjectName(QStringLiteral("CorvinaMessage"));
  box->exec();
  // Its owner window may have gone while it ran, and the box with it.
  delete box.data();
}

TModifiers ModifiersOf(Qt::KeyboardModifiers m) {
  return {(m & Qt::ControlModifier) != 0, (m & Qt::AltModifier) != 0, (m & Qt::ShiftModifier) != 0};
}

// Qt key codes as the keyboard table's keys.
TKey KeyOf(int key) {
  switch (key) {
    case Qt::Key_Escape: return kyEscape;
    case Qt::Key_C: return kyC;
    case Qt::Key_N: return kyN;
    default: return kyOther;
  }
}

class TReportWidget final : public QAbstractScrollArea, public TReportWindow {
 public:
  TReportWidget(QWidget* AParent, std::unique_ptr<TReport> AReport);
  TReportView& View() const { return *FView; }

  // ---- the primitives ----
  void DropLines() override;
  void TakeLines() override;
  void Invalidate() override { viewport()->update(); }
  void ScrollToLine(int32_t ALine) override;
  // The marks are painted from the controller's selection.
  void SetLineSelected(int32_t, bool) override { Invalidate(); }
  TLineHit LineAt(int32_t AX, int32_t AY) override;
  void SetCursor(TCursorShape AShape) override;
  void ShowContextMenu() override { FPopup->popup(QCursor::pos()); }
  void MarkView(int32_t AID) override;
  void PutClipboardText(const std::u16string& AText) override;
  void ShowMessage(const TReportMessage& AMessage) override { ShowMessageOver(this, AMessage); }
  TClientSize ClientSize() override { return {viewport()->width(), viewport()->height()}; }
  bool ShowEnlargedCover(const TListImageData& ACover, const TEnlargedCover& AFit) override;
  void HideEnlargedCover() override { Invalidate(); }
  bool Embedded() override { return ViewerWindow() == nullptr; }
  void Destroy() override { delete this; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void scrollContentsBy(int, int) override { viewport()->update(); }

 private:
  const TReport& Report() const { return FView->Report(); }
  const TListData* Line(int32_t i) const {
    return i < 0 || i >= FRows.Count() || static_cast<size_t>(i) >= Report().Lines().size()
               ? nullptr
               : Report().Lines()[static_cast<size_t>(i)].get();
  }
  // Layout coordinates, in which the controller sees the rows: the viewport's point plus the
  // scroll offsets.
  QPoint ToLayout(const QPoint& p) const {
    return {p.x() + horizontalScrollBar()->value(), p.y() + verticalScrollBar()->value()};
  }
  void UpdateScrollRanges();
  QWidget* ViewerWindow() const;
  void AppendItems(QMenu* menu, const std::vector<TMenuItem>& items, bool radio);
  void PaintEnlargedCover(QPainter& p);

  std::unique_ptr<TReportView> FView;
  TRowLayout FRows;
  struct TRowTexts {
    QStaticText Run[2];
    bool Ready[2] = {false, false};
  };
  std::vector<TRowTexts> FTexts;  // one entry per line, laid out when first painted
  QImage FEnlargedCopy;           // the scaled copy shown when the picture does not fit
  TQtFonts FFonts;                // the fonts painted with, made from the report's values
  QMenu* FPopup = nullptr;        // a child of the widget: destroyed with it
  std::unordered_map<int32_t, QAction*> FViewItems;  // View mode radio items by identifier
};

TReportWidget::TReportWidget(QWidget* AParent, std::unique_ptr<TReport> AReport) : QAbstractScrollArea(AParent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setFocusProxy(this);
  viewport()->setMouseTracking(true);
  // Right buttons come as presses and releases, as on Windows: the press applies the selection
  // rule, the release opens the menu. No context-menu event goes to the host's widgets.
  setContextMenuPolicy(Qt::PreventContextMenu);
  viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
  // The whole viewport is painted, with the report's background.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  FView = std::make_unique<TReportView>(std::move(AReport), *this, static_cast<QWidget*>(this));
  FPopup = new QMenu(this);
  FPopup->setObjectName(QStringLiteral("CorvinaMenu"));
  AppendItems(FPopup, Report().Menu().Popup(), false);
  FView->Show();
}

void TReportWidget::DropLines() {
  FEnlargedCopy = QImage();
  FTexts.clear();
}

void TReportWidget::TakeLines() {
  const QFont& infoFont = FFonts.Font(Report().Drawing().DrawInfo.Font[dtInfoText]);
  FRows.Build(Report(), [&infoFont](std::u16string_view AText) { return TextWidth(infoFont, AText); });
  FTexts.assign(static_cast<size_t>(FRows.Count()), TRowTexts{});
  UpdateScrollRanges();
  verticalScrollBar()->setValue(0);
  Invalidate();
}

void TReportWidget::UpdateScrollRanges() {
  const QSize page = viewport()->size();
  verticalScrollBar()->setPageStep(page.height());
  verticalScrollBar()->setSingleStep(std::max(Report().Drawing().DrawInfo.LineHeight, 1));
  verticalScrollBar()->setRange(0, std::max(FRows.TotalHeight() - page.height(), 0));
  horizontalScrollBar()->setPageStep(page.width());
  horizontalScrollBar()->setRange(0, std::max(FRows.Extent() - page.width(), 0));
}

void TReportWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollRanges();
}

void TReportWidget::ScrollToLine(int32_t ALine) {
  if (ALine < 0 || ALine >= FRows.Count()) return;
  QScrollBar* v = verticalScrollBar();
  const int32_t page = viewport()->height(), top = FRows.Top(ALine), bottom = top + FRows.Height(ALine);
  if (top < v->value())
    v->setValue(top);
  else if (bottom > v->value() + page)
    v->setValue(std::max(bottom - page, top));
}

TLineHit TReportWidget::LineAt(int32_t, int32_t AY) {
  const int32_t line = FRows.LineAt(AY);
  return line < 0 ? TLineHit{} : TLineHit{line, 0, FRows.Top(line)};
}

void TReportWidget::SetCursor(TCursorShape AShape) {
  if (AShape == csHand)
    viewport()->setCursor(Qt::PointingHandCursor);
  else
    viewport()->unsetCursor();
}

void TReportWidget::PutClipboardText(const std::u16string& AText) {
  QGuiApplication::clipboard()->setText(ToQString(AText), QClipboard::Clipboard);
}

bool TReportWidget::ShowEnlargedCover(const TListImageData& ACover, const TEnlargedCover& AFit) {
  const QImage* full = ImageOf(ACover.FullCover);
  if (full == nullptr) return false;
  QImage copy;
  if (!AFit.UseFullCover) {
    copy = full->scaled(AFit.Width, AFit.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (copy.isNull()) return false;
  }
  FEnlargedCopy = std::move(copy);
  Invalidate();
  return true;
}

// ---- painting ----------------------------------------------------------------------------------------

void TReportWidget::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  const TDrawManager& dm = Report().Drawing();
  const int32_t dx = horizontalScrollBar()->value(), dy = verticalScrollBar()->value();
  const QRect area = e->rect().translated(dx, dy);  // in layout coordinates
  p.translate(-dx, -dy);
  const int32_t width = std::max(FRows.Extent(), dx + viewport()->width());
  // What no row covers shows the background, as the list box's own colour.
  p.fillRect(area, ToQColor(dm.DrawInfo.BkColor[dtBackground]));
  for (int32_t i = std::max(FRows.LineAt(area.top()), 0); i < FRows.Count() && FRows.Top(i) <= area.bottom(); ++i) {
    const TListData* line = Line(i);
    TLinePaint paint = dm.PaintLine(line, FView->Selected(i));
    const int32_t top = FRows.Top(i), height = FRows.Height(i);
    if (paint.Fill) p.fillRect(QRect(0, top, width, height), ToQColor(paint.Background));
    // A row's texts are laid out once, when first painted: a selection changes only their colour.
    TRowTexts& texts = FTexts[static_cast<size_t>(i)];
    for (int r = 0; r < paint.RunCount && r < 2; ++r) {
      const TTextRun& run = paint.Runs[r];
      if (!texts.Ready[r]) {
        texts.Run[r].setTextFormat(Qt::PlainText);
        texts.Run[r].setText(ToQString(run.Text));
        texts.Run[r].prepare(QTransform(), FFonts.Font(*run.Font));
        texts.Ready[r] = true;
      }
      p.setFont(FFonts.Font(*run.Font));
      p.setPen(ToQColor(run.Color));
      p.drawStaticText(run.Left, TDrawManager::TextTop(top, height, run.FontHeight), texts.Run[r]);
    }
    if (paint.DrawCover)
      if (const QImage* img = ImageOf(AsCover(line)->Cover)) p.drawImage(paint.CoverLeft, top + paint.CoverTop, *img);
  }
  p.resetTransform();
  PaintEnlargedCover(p);
}

void TReportWidget::PaintEnlargedCover(QPainter& p) {
  const TListImageData* cover = FView->ShownCover();
  if (cover == nullptr) return;
  const QSize v = viewport()->size();
  TEnlargedCover fit = FitEnlargedCover(v.width(), v.height(), cover->FullWidth, cover->FullHeight, cover->W, cover->H);
  const QImage* shown = fit.UseFullCover ? ImageOf(cover->FullCover) : &FEnlargedCopy;
  if (shown == nullptr || shown->isNull()) return;
  p.drawImage((v.width() - shown->width()) / 2, (v.height() - shown->height()) / 2, *shown);
}

// ---- menus -------------------------------------------------------------------------------------------

void TReportWidget::AppendItems(QMenu* menu, const std::vector<TMenuItem>& items, bool radio) {
  QActionGroup* group = nullptr;
  if (radio) {
    group = new QActionGroup(menu);  // owned by the menu
    // A radio mark on at most one item: none before the report has a view.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  }
  for (const TMenuItem& item : items) {
    QAction* action = nullptr;
    switch (item.Kind) {
      case mkSeparator: action = menu->addSeparator(); break;
      case mkString: {
        // Qt shows the text after a tab right-aligned, as the shortcut column.
        action = menu->addAction(ToQString(item.Text));
        const int32_t id = item.ID;
        if (radio) {
          action->setCheckable(true);
          action->setActionGroup(group);
          FViewItems[id] = action;
        }
        QObject::connect(action, &QAction::triggered, this, [this, id] { FView->Command(MenuCommand(id)); });
        break;
      }
      case mkPopup: {
        QMenu* sub = menu->addMenu(ToQString(item.Text));  // owned by the menu
        AppendItems(sub, item.Items, true);
        action = sub->menuAction();
        break;
      }
    }
    if (item.Disabled) action->setEnabled(false);
  }
}

void TReportWidget::MarkView(int32_t AID) {
  for (auto& [id, action] : FViewItems) action->setChecked(id == AID);
}

// ---- events ------------------------------------------------------------------------------------------

// Double Commander's viewer form holds a scroll area whose viewport is the host's widget. In a
// lister window of its own (F3) that form is the top-level TfrmViewer; in the quick-view panel it
// is the same form inside the main window's controls. So: past the host's viewport and its scroll
// area, a form that is a window of its own means the viewer, anything else the panel.
QWidget* TReportWidget::ViewerWindow() const {
  QWidget* w = parentWidget();  // the host's widget
  if (w == nullptr) return nullptr;
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area != nullptr && area->viewport() == w) w = area;
  QWidget* form = w->isWindow() ? w : w->parentWidget();
  return form != nullptr && form->isWindow() ? form : nullptr;
}

void TReportWidget::keyPressEvent(QKeyEvent* e) {
  switch (FView->KeyDown(KeyOf(e->key()), ModifiersOf(e->modifiers()))) {
    case kaCloseHost: {
      // The host never sees a key its plugin leaves (its Qt widget set drops the key as it is
      // passed on to the parents), so the viewer is closed here, once this event is done:
      // closing it destroys this widget.
      e->accept();
      QPointer<QWidget> viewer = ViewerWindow();
      if (viewer) QTimer::singleShot(0, viewer, [viewer] { if (viewer) viewer->close(); });
      return;
    }
    case kaPassToHost: e->ignore(); return;
    default: e->accept(); return;
  }
}

void TReportWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = ToLayout(e->pos());
  FView->MouseMove(at.x(), at.y());
}

void TReportWidget::mousePressEvent(QMouseEvent* e) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  const QPoint at = ToLayout(e->pos());
  if (e->button() == Qt::LeftButton) {
    // The widget has no selection of its own: what the click does not take selects.
    if (!FView->LeftButtonDown(at.x(), at.y())) FView->SelectByClick(FRows.LineAt(at.y()), ModifiersOf(e->modifiers()));
    e->accept();
    return;
  }
  if (e->button() == Qt::RightButton) {
    FView->RightButtonDown(at.x(), at.y());
    e->accept();
    return;
  }
  e->ignore();
}

void TReportWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::RightButton) {
    e->ignore();
    return;
  }
  FView->ContextMenu();
  e->accept();
}

// Qt gives the second press of a double click as the double click itself, as Windows does.
void TReportWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && FView->LeftDoubleClick()) {
    e->accept();
    return;
  }
  mousePressEvent(e);
}

void TReportWidget::wheelEvent(QWheelEvent* e) {
  if (FView->Scroll()) {
    e->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(e);
}

// A live widget of this process's QApplication, asked on the application's thread with a screen
// to show on: the address is looked up among the application's widgets, never read before.
QWidget* UsableParent(void* AParent) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (AParent == nullptr || app == nullptr || QThread::currentThread() != app->thread() ||
      QGuiApplication::primaryScreen() == nullptr)
    return nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (w == AParent) return w;
  return nullptr;
}

TReportView* MakeWindow(QWidget* AParent, std::unique_ptr<TReport> AReport) {
  auto* widget = new TReportWidget(AParent, std::move(AReport));  // owned by the host's widget
  widget->setGeometry(AParent->rect());
  // The host places and sizes the widget, but shows only its own.
  widget->show();
  return &widget->View();
}

}  // namespace

// ---- the exports ------------------------------------------------------------------------------------

bool HostRuns() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void* ListLoadW(void* AParent, const char16_t* AFileName, int32_t) {
  if (AFileName == nullptr) return nullptr;
  QWidget* parent = UsableParent(AParent);
  if (parent == nullptr) return nullptr;
  return OpenReportWindow(
      AFileName, TReportPlatform{&QtDrawBackend(), Pictures()},
      [parent](const TReportMessage& m) { ShowMessageOver(parent, m); },
      [parent](std::unique_ptr<TReport> report) { return MakeWindow(parent, std::move(report)); });
}

}  // namespace corvina::lister::qt5
