// The lister window on Linux: the window primitives of the report's controller (TReportView) in
// GTK 2, its widgets and menu, and painting. Every rule and sequence (which line a click selects,
// what a key does, what is copied or found, which view runs, when the enlarged cover shows) is
// the controller's; this file turns GTK events into its calls and paints what it holds.
//
// The widget the host receives is a GtkScrolledWindow holding a GtkLayout whose size is the
// report's (its height the rows', its width the horizontal extent); the rows are painted on the
// layout's window. The state lives from ListLoadW until the scrolled window's "destroy", whoever
// destroys it (the host through ListCloseWindow, or by destroying its own container first).
#include <gtk/gtk.h>
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lister/cover.h"
#include "lister/draw_manager.h"
#include "lister/gtk2/lister_exports.h"
#include "lister/gtk2/owners.h"
#include "lister/gtk2/pango_backend.h"
#include "lister/gtk2/pixbuf_decoder.h"
#include "lister/menu_model.h"
#include "lister/report.h"
#include "lister/report_view.h"
#include "lister/row_layout.h"
#include "platform/text.h"

namespace corvina::lister::gtk2 {

namespace {

std::string U8(std::u16string_view s) { return text::Utf16ToUtf8(s); }

// ---- decoders and the backend: one of each per process ---------------------------------------------

TPictureDecoder* Pictures() {
  static std::unique_ptr<TPictureDecoder> decoder = CreatePixbufDecoder();
  return decoder.get();
}

GdkPixbuf* PixbufOf(const std::shared_ptr<const TPicture>& p) {
  return p ? reinterpret_cast<GdkPixbuf*>(p->Handle()) : nullptr;
}

GtkMessageType MessageType(TMessageIcon icon) {
  switch (icon) {
    case miStop: return GTK_MESSAGE_ERROR;
    case miInformation: return GTK_MESSAGE_INFO;
    case miNone: break;
  }
  return GTK_MESSAGE_OTHER;
}

// A modal message box over the window that holds AWidget; runs its own main loop.
void ShowMessageOver(GtkWidget* AWidget, const TReportMessage& m) {
  GtkWidget* top = AWidget != nullptr ? gtk_widget_get_toplevel(AWidget) : nullptr;
  GtkWindow* owner = top != nullptr && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  WidgetOwner dialog(gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, MessageType(m.Icon), GTK_BUTTONS_OK, "%s",
                                            U8(m.Text).c_str()));
  gtk_window_set_title(GTK_WINDOW(dialog.Get()), U8(m.Caption).c_str());
  gtk_dialog_run(GTK_DIALOG(dialog.Get()));
}

// The widget the host receives is a GtkScrolledWindow holding a GtkLayout whose size is the
// report's (its height the rows', its width the horizontal extent); the rows are painted on the
// layout's window.
class TListerWindow final : public TReportWindow {
 public:
  GtkWidget* Scrolled = nullptr;  // what the host holds; its container owns it
  GtkWidget* Area = nullptr;      // the GtkLayout inside, painted and driven by us
  WidgetOwner Popup;              // the context menu; the View mode submenu hangs in it
  std::unordered_map<int32_t, GtkWidget*> ViewItems;  // View mode radio items by identifier
  GtkWidget* NoView = nullptr;  // the View mode group's hidden item: marked while no view is
  std::unique_ptr<TReportView> View;
  TRowLayout Rows;
  ObjectRef<GdkPixbuf> EnlargedCopy;  // the scaled copy shown when the picture does not fit
  TPangoFonts Fonts;                  // the fonts painted with, made from the report's values
  CursorOwner Hand{gdk_cursor_new(GDK_HAND2)};
  bool Marking = false;  // the radio mark is being moved: its "activate" signals are not choices

  const TReport& Report() const { return View->Report(); }
  const TListData* LineAt(int32_t i) const {
    if (i < 0 || i >= Rows.Count() || static_cast<size_t>(i) >= Report().Lines().size()) return nullptr;
    return Report().Lines()[static_cast<size_t>(i)].get();
  }

  // The visible part of the layout: its scroll offsets and its window's size.
  struct TViewport {
    double X, Y;
    int32_t W, H;
  };
  TViewport Viewport() const {
    GtkLayout* layout = GTK_LAYOUT(Area);
    return {gtk_adjustment_get_value(gtk_layout_get_hadjustment(layout)),
            gtk_adjustment_get_value(gtk_layout_get_vadjustment(layout)), Area->allocation.width,
            Area->allocation.height};
  }

  // ---- the primitives ----

  void DropLines() override { EnlargedCopy.Reset(); }

  void TakeLines() override {
    PangoContext* context = gtk_widget_get_pango_context(Area);
    const TPangoFont& infoFont = Fonts.Font(Report().Drawing().DrawInfo.Font[dtInfoText]);
    Rows.Build(Report(), [&](std::u16string_view AText) { return TextWidth(context, infoFont, AText); });
    gtk_layout_set_size(GTK_LAYOUT(Area), static_cast<guint>(std::max(Rows.Extent(), 1)),
                        static_cast<guint>(std::max(Rows.TotalHeight(), 1)));
    gtk_adjustment_set_value(gtk_layout_get_vadjustment(GTK_LAYOUT(Area)), 0);
    Invalidate();
  }

  void Invalidate() override { gtk_widget_queue_draw(Area); }

  void ScrollToLine(int32_t ALine) override {
    if (ALine < 0 || ALine >= Rows.Count()) return;
    GtkAdjustment* v = gtk_layout_get_vadjustment(GTK_LAYOUT(Area));
    gtk_adjustment_clamp_page(v, Rows.Top(ALine), Rows.Top(ALine) + Rows.Height(ALine));
  }

  // The marks are painted from the controller's selection.
  void SetLineSelected(int32_t, bool) override { Invalidate(); }

  TLineHit LineAt(int32_t AX, int32_t AY) override {
    const int32_t line = Rows.LineAt(AY);
    return line < 0 ? TLineHit{} : TLineHit{line, 0, Rows.Top(line)};
  }

  void SetCursor(TCursorShape AShape) override {
    gdk_window_set_cursor(gtk_layout_get_bin_window(GTK_LAYOUT(Area)), AShape == csHand ? Hand.Get() : nullptr);
  }

  // Opened at the release of the right button, as the event that asks for it.
  void ShowContextMenu() override {
    if (Popup) gtk_menu_popup(GTK_MENU(Popup.Get()), nullptr, nullptr, nullptr, nullptr, 3, gtk_get_current_event_time());
  }

  // A GTK radio group always has one item marked; the hidden item holds the mark while the report
  // has none, so that no View mode item looks chosen before one is.
  void MarkView(int32_t AID) override {
    auto it = ViewItems.find(AID);
    GtkWidget* marked = it != ViewItems.end() ? it->second : NoView;
    Marking = true;
    if (marked != nullptr) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(marked), TRUE);
    Marking = false;
  }

  void PutClipboardText(const std::u16string& AText) override {
    std::string text = U8(AText);
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(), static_cast<gint>(text.size()));
  }

  void ShowMessage(const TReportMessage& AMessage) override { ShowMessageOver(Scrolled, AMessage); }

  TClientSize ClientSize() override {
    TViewport v = Viewport();
    return {v.W, v.H};
  }

  bool ShowEnlargedCover(const TListImageData& ACover, const TEnlargedCover& AFit) override {
    GdkPixbuf* full = PixbufOf(ACover.FullCover);
    if (full == nullptr) return false;
    ObjectRef<GdkPixbuf> copy;
    if (!AFit.UseFullCover) {
      copy = ObjectRef<GdkPixbuf>::Adopt(gdk_pixbuf_scale_simple(full, AFit.Width, AFit.Height, GDK_INTERP_HYPER));
      if (!copy) return false;
    }
    EnlargedCopy = std::move(copy);
    Invalidate();
    return true;
  }

  void HideEnlargedCover() override { Invalidate(); }

  // A lister window of its own, or the quick-view panel inside the file manager's main window.
  // Double Commander's viewer form hands over its client area (a GtkLayout in a GtkScrolledWindow
  // in the form's GtkVBox); the form of a lister window of its own is the top-level GtkWindow
  // itself, while the quick-view panel's form sits in the main window's controls (boxes, then a
  // GtkFixed). So: past the host's container and the scrolled windows and boxes around it, a
  // top-level window means a window of its own, anything else the panel.
  bool Embedded() override {
    GtkWidget* w = gtk_widget_get_parent(Scrolled);  // the host's container
    if (w != nullptr) w = gtk_widget_get_parent(w);
    while (w != nullptr && (GTK_IS_SCROLLED_WINDOW(w) || GTK_IS_BOX(w))) w = gtk_widget_get_parent(w);
    return w == nullptr || !GTK_IS_WINDOW(w) || !gtk_widget_is_toplevel(w);
  }

  void Destroy() override { gtk_widget_destroy(Scrolled); }  // "destroy" releases the state
};

// ---- painting ----------------------------------------------------------------------------------------

void SetSourceColor(cairo_t* cr, TRgb color) {
  cairo_set_source_rgb(cr, RedOf(color) / 255.0, GreenOf(color) / 255.0, BlueOf(color) / 255.0);
}

void Fill(cairo_t* cr, TRgb color, double x, double y, double w, double h) {
  SetSourceColor(cr, color);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void DrawRun(TListerWindow& s, cairo_t* cr, PangoContext* context, int32_t top, int32_t height, const TTextRun& run) {
  ObjectRef<PangoLayout> layout = ObjectRef<PangoLayout>::Adopt(MakeLayout(context, s.Fonts.Font(*run.Font), run.Text));
  if (!layout) return;
  SetSourceColor(cr, run.Color);
  cairo_move_to(cr, run.Left, TDrawManager::TextTop(top, height, run.FontHeight));
  pango_cairo_show_layout(cr, layout.Get());
}

void DrawPixbuf(cairo_t* cr, GdkPixbuf* pixbuf, double x, double y) {
  if (pixbuf == nullptr) return;
  gdk_cairo_set_source_pixbuf(cr, pixbuf, x, y);
  cairo_rectangle(cr, x, y, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
  cairo_fill(cr);
}

void PaintEnlargedCover(const TListerWindow& s, cairo_t* cr) {
  const TListImageData* cover = s.View->ShownCover();
  if (cover == nullptr) return;
  TListerWindow::TViewport v = s.Viewport();
  TEnlargedCover fit = FitEnlargedCover(v.W, v.H, cover->FullWidth, cover->FullHeight, cover->W, cover->H);
  GdkPixbuf* shown = fit.UseFullCover ? PixbufOf(cover->FullCover) : s.EnlargedCopy.Get();
  if (shown == nullptr) return;
  int32_t w = gdk_pixbuf_get_width(shown), h = gdk_pixbuf_get_height(shown);
  DrawPixbuf(cr, shown, v.X + (v.W - w) / 2, v.Y + (v.H - h) / 2);
}

gboolean OnExpose(GtkWidget* widget, GdkEventExpose* event, gpointer data) {
  auto& s = *static_cast<TListerWindow*>(data);
  GtkLayout* layout = GTK_LAYOUT(widget);
  if (event->window != gtk_layout_get_bin_window(layout) || !s.View) return FALSE;
  CairoOwner owner(gdk_cairo_create(event->window));
  cairo_t* cr = owner.Get();
  gdk_cairo_region(cr, event->region);
  cairo_clip(cr);
  const TDrawManager& dm = s.Report().Drawing();
  TListerWindow::TViewport v = s.Viewport();
  double width = std::max<double>(s.Rows.Extent(), v.X + v.W);
  // What no row covers shows the background, as the list box's own colour.
  Fill(cr, dm.DrawInfo.BkColor[dtBackground], event->area.x, event->area.y, event->area.width, event->area.height);
  PangoContext* context = gtk_widget_get_pango_context(widget);
  int32_t first = std::max(s.Rows.LineAt(event->area.y), 0);
  for (int32_t i = first; i < s.Rows.Count() && s.Rows.Top(i) < event->area.y + event->area.height; ++i) {
    const TListData* line = s.LineAt(i);
    TLinePaint paint = dm.PaintLine(line, s.View->Selected(i));
    int32_t top = s.Rows.Top(i), height = s.Rows.Height(i);
    if (paint.Fill) Fill(cr, paint.Background, 0, top, width, height);
    for (int r = 0; r < paint.RunCount; ++r) DrawRun(s, cr, context, top, height, paint.Runs[r]);
    if (paint.DrawCover) DrawPixbuf(cr, PixbufOf(AsCover(line)->Cover), paint.CoverLeft, top + paint.CoverTop);
  }
  PaintEnlargedCover(s, cr);
  return TRUE;
}

// ---- menus -----------------------------------------------------------------------------------------------

void OnMenuActivate(GtkMenuItem* item, gpointer data) {
  auto& s = *static_cast<TListerWindow*>(data);
  if (s.Marking || !s.View) return;
  // A radio item losing its mark is activated too; only the one that has it is the choice.
  if (GTK_IS_CHECK_MENU_ITEM(item) && !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) return;
  int32_t id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "corvina-id"));
  s.View->Command(MenuCommand(id));
}

// A label with the shortcut after its tab right-aligned, as Windows menus show it.
GtkWidget* ItemLabel(const std::u16string& text) {
  size_t tab = text.find(u'\t');
  std::string name = U8(std::u16string_view(text).substr(0, tab));
  if (tab == std::u16string::npos) {
    GtkWidget* label = gtk_label_new(name.c_str());
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    return label;
  }
  GtkWidget* box = gtk_hbox_new(FALSE, 24);
  GtkWidget* left = gtk_label_new(name.c_str());
  GtkWidget* right = gtk_label_new(U8(std::u16string_view(text).substr(tab + 1)).c_str());
  gtk_misc_set_alignment(GTK_MISC(left), 0, 0.5);
  gtk_box_pack_start(GTK_BOX(box), left, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(box), right, FALSE, FALSE, 0);
  return box;
}

void AppendItems(TListerWindow& s, GtkWidget* menu, const std::vector<TMenuItem>& items, bool radio) {
  GSList* group = nullptr;
  if (radio) {
    s.NoView = gtk_radio_menu_item_new(nullptr);
    group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(s.NoView));
    gtk_widget_set_no_show_all(s.NoView, TRUE);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), s.NoView);
  }
  for (const TMenuItem& item : items) {
    GtkWidget* w = nullptr;
    switch (item.Kind) {
      case mkSeparator: w = gtk_separator_menu_item_new(); break;
      case mkString:
        if (radio) {
          w = gtk_radio_menu_item_new(group);
          group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(w));
          s.ViewItems[item.ID] = w;
        } else {
          w = gtk_menu_item_new();
        }
        gtk_container_add(GTK_CONTAINER(w), ItemLabel(item.Text));
        g_object_set_data(G_OBJECT(w), "corvina-id", GINT_TO_POINTER(item.ID));
        g_signal_connect(w, "activate", G_CALLBACK(OnMenuActivate), &s);
        break;
      case mkPopup: {
        w = gtk_menu_item_new();
        gtk_container_add(GTK_CONTAINER(w), ItemLabel(item.Text));
        GtkWidget* sub = gtk_menu_new();
        AppendItems(s, sub, item.Items, true);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);  // the item owns it from here
        break;
      }
    }
    if (item.Disabled) gtk_widget_set_sensitive(w, FALSE);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
}

void BuildMenu(TListerWindow& s) {
  s.Popup = WidgetOwner(gtk_menu_new());
  AppendItems(s, s.Popup.Get(), s.Report().Menu().Popup(), false);
  gtk_widget_show_all(s.Popup.Get());
}

// ---- events --------------------------------------------------------------------------------------------

TModifiers Modifiers(guint state) {
  return {(state & GDK_CONTROL_MASK) != 0, (state & GDK_MOD1_MASK) != 0, (state & GDK_SHIFT_MASK) != 0};
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto& s = *static_cast<TListerWindow*>(data);
  s.View->MouseMove(static_cast<int32_t>(event->x), static_cast<int32_t>(event->y));
  return FALSE;
}

// Is the next event in GDK's queue the double click this press completes?
bool SecondPressOfDoubleClick() {
  GdkEvent* next = gdk_event_peek();
  if (next == nullptr) return false;
  bool doubleClick = next->type == GDK_2BUTTON_PRESS && next->button.button == 1;
  gdk_event_free(next);
  return doubleClick;
}

gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto& s = *static_cast<TListerWindow*>(data);
  TReportView& view = *s.View;
  if (event->button == 1 && event->type == GDK_2BUTTON_PRESS) return view.LeftDoubleClick();
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  // GDK delivers the second press of a double click as a press and then the double click; Windows
  // gives the double click instead of that press. That press is the double click here too.
  if (event->button == 1 && SecondPressOfDoubleClick()) return view.LeftDoubleClick();
  if (!gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
  const int32_t x = static_cast<int32_t>(event->x), y = static_cast<int32_t>(event->y);
  if (event->button == 1) {
    // A layout has no selection of its own: what the click does not take selects.
    if (!view.LeftButtonDown(x, y)) view.SelectByClick(s.Rows.LineAt(event->y), Modifiers(event->state));
    return TRUE;
  }
  if (event->button == 3) return view.RightButtonDown(x, y);
  return FALSE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& s = *static_cast<TListerWindow*>(data);
  if (event->button != 3) return FALSE;
  return s.View->ContextMenu();
}

gboolean OnScroll(GtkWidget*, GdkEventScroll*, gpointer data) { return static_cast<TListerWindow*>(data)->View->Scroll(); }

TKey KeyOf(guint keyval) {
  switch (gdk_keyval_to_upper(keyval)) {
    case GDK_Escape: return kyEscape;
    case GDK_C: return kyC;
    case GDK_N: return kyN;
    default: return kyOther;
  }
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& s = *static_cast<TListerWindow*>(data);
  switch (s.View->KeyDown(KeyOf(event->keyval), Modifiers(event->state))) {
    // The key goes on to the host's widgets, whose own key handling closes its viewer on Escape
    // and acts on every other key.
    case kaCloseHost:
    case kaPassToHost: return FALSE;
    default: return TRUE;
  }
}

// The host focuses the widget it was given; the keys belong to the layout.
void OnGrabFocus(GtkWidget*, gpointer data) {
  auto& s = *static_cast<TListerWindow*>(data);
  if (s.Area != nullptr) gtk_widget_grab_focus(s.Area);
}

// The scrolled window's last signal: the state goes with it, whoever destroyed it. The layout is
// destroyed after this, so nothing of it may call back into the state.
void OnDestroy(GtkWidget* widget, gpointer data) {
  auto* s = static_cast<TListerWindow*>(data);
  if (s->Area != nullptr) g_signal_handlers_disconnect_matched(s->Area, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, s);
  g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, s);
  delete s;
}

// GTK is usable here only in a GTK host that opened its display.
bool UsableParent(void* AParent) {
  return AParent != nullptr && gdk_display_get_default() != nullptr && GTK_IS_CONTAINER(AParent);
}

TReportView* MakeWindow(GtkWidget* parent, std::unique_ptr<TReport> report) {
  auto owned = std::make_unique<TListerWindow>();
  TListerWindow& s = *owned;
  s.Scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(s.Scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  s.Area = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(s.Scrolled), s.Area);
  GTK_WIDGET_SET_FLAGS(s.Area, GTK_CAN_FOCUS);
  gtk_widget_add_events(s.Area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK);
  s.View = std::make_unique<TReportView>(std::move(report), s, s.Scrolled);
  BuildMenu(s);
  s.View->Show();

  g_signal_connect(s.Area, "expose-event", G_CALLBACK(OnExpose), &s);
  g_signal_connect(s.Area, "button-press-event", G_CALLBACK(OnButtonPress), &s);
  g_signal_connect(s.Area, "button-release-event", G_CALLBACK(OnButtonRelease), &s);
  g_signal_connect(s.Area, "motion-notify-event", G_CALLBACK(OnMotion), &s);
  g_signal_connect(s.Area, "scroll-event", G_CALLBACK(OnScroll), &s);
  g_signal_connect(s.Area, "key-press-event", G_CALLBACK(OnKeyPress), &s);
  // After the scrolled window's own handler, which would keep the focus for itself.
  GTK_WIDGET_UNSET_FLAGS(s.Scrolled, GTK_CAN_FOCUS);
  g_signal_connect_after(s.Scrolled, "grab-focus", G_CALLBACK(OnGrabFocus), &s);
  // From here the widget owns the state: its "destroy" frees it, on every later path.
  g_signal_connect(s.Scrolled, "destroy", G_CALLBACK(OnDestroy), owned.release());

  gtk_container_add(GTK_CONTAINER(parent), s.Scrolled);
  gtk_widget_show_all(s.Scrolled);
  return s.View.get();
}

}  // namespace

// ---- the exports ------------------------------------------------------------------------------------

bool HostRuns() { return gdk_display_get_default() != nullptr; }

void* ListLoadW(void* AParent, const char16_t* AFileName, int32_t) {
  if (AFileName == nullptr || !UsableParent(AParent)) return nullptr;
  GtkWidget* parent = GTK_WIDGET(AParent);
  return OpenReportWindow(
      AFileName, TReportPlatform{&PangoDrawBackend(), Pictures()},
      [parent](const TReportMessage& m) { ShowMessageOver(parent, m); },
      [parent](std::unique_ptr<TReport> report) { return MakeWindow(parent, std::move(report)); });
}

}  // namespace corvina::lister::gtk2
