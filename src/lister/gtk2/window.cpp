// The lister window on Linux: ListLoadW's widgets and menu, their signal handlers, painting,
// covers, the clipboard and the host's commands. Every rule (which line a right click selects,
// what a key does, what is copied or found, which view runs) is the report's; this file turns GTK
// events into its calls and paints what it holds.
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

#include "hostapi/listplug.h"
#include "lister/cover.h"
#include "lister/draw_manager.h"
#include "lister/gtk2/lister_exports.h"
#include "lister/gtk2/owners.h"
#include "lister/gtk2/pango_backend.h"
#include "lister/gtk2/pixbuf_decoder.h"
#include "lister/menu_model.h"
#include "lister/report.h"
#include "platform/text.h"

namespace corvina::lister::gtk2 {

namespace {

struct TListerState {
  GtkWidget* Scrolled = nullptr;  // what the host holds; its container owns it
  GtkWidget* Area = nullptr;      // the GtkLayout inside, painted and driven by us
  WidgetOwner Popup;              // the context menu; the View mode submenu hangs in it
  std::unordered_map<int32_t, GtkWidget*> ViewItems;  // View mode radio items by identifier
  GtkWidget* NoView = nullptr;  // the View mode group's hidden item: marked while no view is
  std::unique_ptr<TReport> Report;
  std::vector<bool> Selected;  // one entry per line
  int32_t Anchor = -1;         // where a shift-click range starts
  std::vector<int32_t> Tops;   // top of each row; one entry more: the total height
  int32_t Extent = 0;          // horizontal extent of the rows
  bool CoverShown = false;
  const TListImageData* ShownCover = nullptr;
  ObjectRef<GdkPixbuf> EnlargedCopy;  // the scaled copy shown when the picture does not fit
  CursorOwner Hand{gdk_cursor_new(GDK_HAND2)};
  bool Marking = false;  // the radio mark is being moved: its "activate" signals are not choices
  uint64_t Serial = 0;
};

std::unordered_map<GtkWidget*, TListerState*> g_registry;
uint64_t g_nextSerial = 1;

TListerState* Find(void* AWidget) {
  if (AWidget == nullptr) return nullptr;
  auto it = g_registry.find(static_cast<GtkWidget*>(AWidget));
  return it == g_registry.end() ? nullptr : it->second;
}

bool StillAlive(GtkWidget* AWidget, uint64_t ASerial) {
  TListerState* s = Find(AWidget);
  return s != nullptr && s->Serial == ASerial;
}

std::string U8(std::u16string_view s) { return text::Utf16ToUtf8(s); }

// ---- decoders and the backend: one of each per process ---------------------------------------------

TPictureDecoder* Pictures() {
  static std::unique_ptr<TPictureDecoder> decoder = CreatePixbufDecoder();
  return decoder.get();
}

GdkPixbuf* PixbufOf(const std::shared_ptr<const TPicture>& p) {
  return p ? reinterpret_cast<GdkPixbuf*>(p->Handle()) : nullptr;
}

// ---- rows ----------------------------------------------------------------------------------------------

int32_t LineCount(const TListerState& s) { return static_cast<int32_t>(s.Report->Lines.size()); }

const TListData* LineAt(const TListerState& s, int32_t i) {
  if (i < 0 || i >= LineCount(s)) return nullptr;
  return s.Report->Lines[static_cast<size_t>(i)].get();
}

// The row under a point of the layout; -1 below the last row.
int32_t RowAt(const TListerState& s, double y) {
  if (y < 0 || s.Tops.size() < 2) return -1;
  auto it = std::upper_bound(s.Tops.begin(), s.Tops.end(), static_cast<int32_t>(y));
  int32_t row = static_cast<int32_t>(it - s.Tops.begin()) - 1;
  return row < LineCount(s) ? row : -1;
}

int32_t RowHeight(const TListerState& s, int32_t i) { return s.Tops[i + 1] - s.Tops[i]; }

// The rows' heights and the layout's size, with the horizontal extent of the widest value.
void LayoutRows(TListerState& s) {
  const TDrawManager& dm = *s.Report->DM;
  s.Tops.assign(1, 0);
  int64_t widest = 0;
  PangoContext* context = gtk_widget_get_pango_context(s.Area);
  TGdiHandle infoFont = dm.DrawInfo.Font[dtInfoText];
  for (const auto& line : s.Report->Lines) {
    s.Tops.push_back(s.Tops.back() + dm.ItemHeight(line.get(), dm.DrawInfo.LineHeight));
    if (!line->FData.empty()) widest = std::max<int64_t>(widest, TextWidth(context, infoFont, line->FData));
  }
  s.Extent = dm.HorizontalExtent(widest);
  s.Selected.assign(s.Report->Lines.size(), false);
  s.Anchor = -1;
  gtk_layout_set_size(GTK_LAYOUT(s.Area), static_cast<guint>(std::max(s.Extent, 1)),
                      static_cast<guint>(std::max(s.Tops.back(), 1)));
}

// ---- painting ----------------------------------------------------------------------------------------

void SetSourceColorRef(cairo_t* cr, uint32_t ref) {
  cairo_set_source_rgb(cr, (ref & 0xFF) / 255.0, ((ref >> 8) & 0xFF) / 255.0, ((ref >> 16) & 0xFF) / 255.0);
}

void FillBrush(cairo_t* cr, TGdiHandle brush, double x, double y, double w, double h) {
  if (brush == 0) return;
  const auto* b = reinterpret_cast<const TSolidBrush*>(brush);
  cairo_set_source_rgb(cr, b->R, b->G, b->B);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void DrawRun(cairo_t* cr, PangoContext* context, int32_t top, int32_t height, const TTextRun& run) {
  ObjectRef<PangoLayout> layout = ObjectRef<PangoLayout>::Adopt(MakeLayout(context, run.Font, run.Text));
  if (!layout) return;
  SetSourceColorRef(cr, run.ColorRef);
  cairo_move_to(cr, run.Left, TDrawManager::TextTop(top, height, run.FontHeight));
  pango_cairo_show_layout(cr, layout.Get());
}

void DrawPixbuf(cairo_t* cr, GdkPixbuf* pixbuf, double x, double y) {
  if (pixbuf == nullptr) return;
  gdk_cairo_set_source_pixbuf(cr, pixbuf, x, y);
  cairo_rectangle(cr, x, y, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
  cairo_fill(cr);
}

// The visible part of the layout: its scroll offsets and its window's size.
struct TViewport {
  double X, Y;
  int32_t W, H;
};
TViewport Viewport(const TListerState& s) {
  GtkLayout* layout = GTK_LAYOUT(s.Area);
  return {gtk_adjustment_get_value(gtk_layout_get_hadjustment(layout)),
          gtk_adjustment_get_value(gtk_layout_get_vadjustment(layout)), s.Area->allocation.width,
          s.Area->allocation.height};
}

void PaintEnlargedCover(const TListerState& s, cairo_t* cr) {
  if (!s.CoverShown || s.ShownCover == nullptr) return;
  const TListImageData& cover = *s.ShownCover;
  TViewport v = Viewport(s);
  TEnlargedCover fit = FitEnlargedCover(v.W, v.H, cover.FullWidth, cover.FullHeight);
  GdkPixbuf* shown = fit.UseFullCover ? PixbufOf(cover.FullCover) : s.EnlargedCopy.Get();
  if (shown == nullptr) return;
  int32_t w = gdk_pixbuf_get_width(shown), h = gdk_pixbuf_get_height(shown);
  DrawPixbuf(cr, shown, v.X + (v.W - w) / 2, v.Y + (v.H - h) / 2);
}

gboolean OnExpose(GtkWidget* widget, GdkEventExpose* event, gpointer data) {
  auto& s = *static_cast<TListerState*>(data);
  GtkLayout* layout = GTK_LAYOUT(widget);
  if (event->window != gtk_layout_get_bin_window(layout)) return FALSE;
  CairoOwner owner(gdk_cairo_create(event->window));
  cairo_t* cr = owner.Get();
  gdk_cairo_region(cr, event->region);
  cairo_clip(cr);
  const TDrawManager& dm = *s.Report->DM;
  TViewport v = Viewport(s);
  double width = std::max<double>(s.Extent, v.X + v.W);
  // What no row covers shows the background, as the list box's own colour.
  FillBrush(cr, dm.DrawInfo.BkColor[dtBackground], event->area.x, event->area.y, event->area.width,
            event->area.height);
  PangoContext* context = gtk_widget_get_pango_context(widget);
  int32_t first = std::max(RowAt(s, event->area.y), 0);
  for (int32_t i = first; i < LineCount(s) && s.Tops[i] < event->area.y + event->area.height; ++i) {
    const TListData* line = LineAt(s, i);
    TLinePaint paint = dm.PaintLine(line, s.Selected[static_cast<size_t>(i)]);
    int32_t top = s.Tops[i], height = RowHeight(s, i);
    FillBrush(cr, paint.Background, 0, top, width, height);
    for (int r = 0; r < paint.RunCount; ++r) DrawRun(cr, context, top, height, paint.Runs[r]);
    if (paint.DrawCover) DrawPixbuf(cr, PixbufOf(AsCover(line)->Cover), paint.CoverLeft, top + paint.CoverTop);
  }
  PaintEnlargedCover(s, cr);
  return TRUE;
}

void Redraw(const TListerState& s) { gtk_widget_queue_draw(s.Area); }

// ---- menus -----------------------------------------------------------------------------------------------

void RunCommand(TListerState& s, const TCommand& c);

void OnMenuActivate(GtkMenuItem* item, gpointer data) {
  auto& s = *static_cast<TListerState*>(data);
  if (s.Marking) return;
  // A radio item losing its mark is activated too; only the one that has it is the choice.
  if (GTK_IS_CHECK_MENU_ITEM(item) && !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) return;
  int32_t id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "corvina-id"));
  RunCommand(s, MenuCommand(static_cast<uintptr_t>(id)));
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

void AppendItems(TListerState& s, GtkWidget* menu, const std::vector<TMenuItem>& items, bool radio) {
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

// A GTK radio group always has one item marked; the hidden item holds the mark while the report
// has none, so that no View mode item looks chosen before one is.
void MarkCurrentView(TListerState& s) {
  auto it = s.ViewItems.find(s.Report->Menu->CheckedView());
  GtkWidget* marked = it != s.ViewItems.end() ? it->second : s.NoView;
  s.Marking = true;
  if (marked != nullptr) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(marked), TRUE);
  s.Marking = false;
}

void BuildMenu(TListerState& s) {
  s.Popup = WidgetOwner(gtk_menu_new());
  AppendItems(s, s.Popup.Get(), s.Report->Menu->Popup(), false);
  gtk_widget_show_all(s.Popup.Get());
}

// ---- clipboard, selection, views ---------------------------------------------------------------------

void CopyToClipboard(TListerState& s, bool namesAndValues) {
  std::string text = U8(s.Report->CopyText(s.Selected, namesAndValues));
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(), static_cast<gint>(text.size()));
}

void SelectAll(TListerState& s) {
  std::fill(s.Selected.begin(), s.Selected.end(), true);
  Redraw(s);
}

void SelectOnly(TListerState& s, int32_t row) {
  std::fill(s.Selected.begin(), s.Selected.end(), false);
  if (row >= 0 && row < LineCount(s)) s.Selected[static_cast<size_t>(row)] = true;
}

void HideCover(TListerState& s) {
  if (!s.CoverShown) return;
  s.CoverShown = false;
  Redraw(s);
}

void ScrollTo(const TListerState& s, int32_t row) {
  GtkAdjustment* v = gtk_layout_get_vadjustment(GTK_LAYOUT(s.Area));
  gtk_adjustment_clamp_page(v, s.Tops[row], s.Tops[row + 1]);
}

void ShowView(TListerState& s, int32_t id) {
  // The lines go: nothing of theirs may stay shown.
  s.CoverShown = false;
  s.ShownCover = nullptr;
  s.EnlargedCopy.Reset();
  s.Report->ShowView(id);
  MarkCurrentView(s);
  LayoutRows(s);
  gtk_adjustment_set_value(gtk_layout_get_vadjustment(GTK_LAYOUT(s.Area)), 0);
  Redraw(s);
}

void RunCommand(TListerState& s, const TCommand& c) {
  switch (c.Kind) {
    case ckCopyValues: CopyToClipboard(s, false); break;
    case ckCopyAll: CopyToClipboard(s, true); break;
    case ckSelectAll: SelectAll(s); break;
    case ckStandardView:
    case ckView: ShowView(s, c.ViewID); break;
    case ckNone: break;
  }
}

// ---- covers --------------------------------------------------------------------------------------------

// The cover line under a point and whether the point is on its picture.
const TListImageData* CoverAt(const TListerState& s, double x, double y, bool* onPicture) {
  *onPicture = false;
  int32_t row = RowAt(s, y);
  const TListImageData* cover = AsCover(LineAt(s, row));
  if (cover == nullptr) return nullptr;
  *onPicture = cover->Cover != nullptr &&
               CoverHit(0, s.Tops[row], TCoverRect{cover->X, cover->Y, cover->W, cover->H}, static_cast<int32_t>(x),
                        static_cast<int32_t>(y));
  return cover;
}

void ShowEnlargedCover(TListerState& s, const TListImageData& cover) {
  GdkPixbuf* full = PixbufOf(cover.FullCover);
  if (full == nullptr) return;
  TViewport v = Viewport(s);
  TEnlargedCover fit = FitEnlargedCover(v.W, v.H, cover.FullWidth, cover.FullHeight);
  ObjectRef<GdkPixbuf> copy;
  if (!fit.UseFullCover) {
    copy = ObjectRef<GdkPixbuf>::Adopt(gdk_pixbuf_scale_simple(full, fit.Width, fit.Height, GDK_INTERP_HYPER));
    if (!copy) return;
  }
  s.EnlargedCopy = std::move(copy);
  s.ShownCover = &cover;
  s.CoverShown = true;
  Redraw(s);
}

void SetCoverCursor(const TListerState& s, double x, double y) {
  bool onPicture = false;
  if (CoverAt(s, x, y, &onPicture) == nullptr) return;  // other lines leave the cursor alone
  gdk_window_set_cursor(gtk_layout_get_bin_window(GTK_LAYOUT(s.Area)), onPicture ? s.Hand.Get() : nullptr);
}

// ---- events --------------------------------------------------------------------------------------------

// A lister window of its own, or the quick-view panel inside the file manager's main window.
// Double Commander's viewer form hands over its client area (a GtkLayout in a GtkScrolledWindow
// in the form's GtkVBox); the form of a lister window of its own is the top-level GtkWindow
// itself, while the quick-view panel's form sits in the main window's controls (boxes, then a
// GtkFixed). So: past the host's container and the scrolled windows and boxes around it, a
// top-level window means a window of its own, anything else the panel.
bool Embedded(const TListerState& s) {
  GtkWidget* w = gtk_widget_get_parent(s.Scrolled);  // the host's container
  if (w != nullptr) w = gtk_widget_get_parent(w);
  while (w != nullptr && (GTK_IS_SCROLLED_WINDOW(w) || GTK_IS_BOX(w))) w = gtk_widget_get_parent(w);
  return w == nullptr || !GTK_IS_WINDOW(w) || !gtk_widget_is_toplevel(w);
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto& s = *static_cast<TListerState*>(data);
  if (MouseAction(meMove, s.CoverShown, Embedded(s), false).Action == maCoverCursor) SetCoverCursor(s, event->x, event->y);
  return FALSE;
}

void ClickSelect(TListerState& s, int32_t row, guint state) {
  if (row < 0) return;
  if ((state & GDK_SHIFT_MASK) != 0 && s.Anchor >= 0) {
    if ((state & GDK_CONTROL_MASK) == 0) SelectOnly(s, -1);
    for (int32_t i = std::min(s.Anchor, row); i <= std::max(s.Anchor, row); ++i) s.Selected[static_cast<size_t>(i)] = true;
  } else if ((state & GDK_CONTROL_MASK) != 0) {
    s.Selected[static_cast<size_t>(row)] = !s.Selected[static_cast<size_t>(row)];
    s.Anchor = row;
  } else {
    SelectOnly(s, row);
    s.Anchor = row;
  }
  Redraw(s);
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
  auto& s = *static_cast<TListerState*>(data);
  bool embedded = Embedded(s);
  if (event->button == 1 && event->type == GDK_2BUTTON_PRESS)
    return MouseAction(meLeftDouble, s.CoverShown, embedded, false).Consume;
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  // GDK delivers the second press of a double click as a press and then the double click; Windows
  // gives the double click instead of that press. That press is the double click here too.
  if (event->button == 1 && SecondPressOfDoubleClick()) return MouseAction(meLeftDouble, s.CoverShown, embedded, false).Consume;
  if (!gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
  if (event->button == 1) {
    bool onPicture = false;
    const TListImageData* cover = nullptr;
    if (!embedded && !s.CoverShown) cover = CoverAt(s, event->x, event->y, &onPicture);
    TMouseDecision d = MouseAction(meLeftDown, s.CoverShown, embedded, onPicture);
    if (d.Action == maHideCover) HideCover(s);
    if (d.Action == maShowCover && cover != nullptr) ShowEnlargedCover(s, *cover);
    if (!d.Consume) ClickSelect(s, RowAt(s, event->y), event->state);
    return TRUE;
  }
  if (event->button == 3) {
    TMouseDecision d = MouseAction(meRightDown, s.CoverShown, embedded, false);
    if (d.Action == maHideCover) HideCover(s);
    if (d.Action == maSelectRule) {
      int32_t row = RowAt(s, event->y);
      if (row >= 0) {
        s.Selected = s.Report->RightClickSelection(s.Selected, row);
        s.Selected.resize(s.Report->Lines.size(), false);
        Redraw(s);
      }
    }
    return d.Consume;
  }
  return FALSE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& s = *static_cast<TListerState*>(data);
  if (event->button != 3) return FALSE;
  TMouseDecision d = MouseAction(meContextMenu, s.CoverShown, Embedded(s), false);
  if (d.Action == maHideCover) HideCover(s);
  if (d.Action == maShowMenu && s.Popup)
    gtk_menu_popup(GTK_MENU(s.Popup.Get()), nullptr, nullptr, nullptr, nullptr, event->button, event->time);
  return d.Consume;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll*, gpointer data) {
  auto& s = *static_cast<TListerState*>(data);
  return MouseAction(meScroll, s.CoverShown, Embedded(s), false).Consume;
}

// GDK key values as the keyboard table's virtual keys; 0 for a key the table does not name.
int32_t VirtualKey(guint keyval) {
  switch (gdk_keyval_to_upper(keyval)) {
    case GDK_Escape: return vkEscape;
    case GDK_C: return vkC;
    case GDK_N: return vkN;
    default: return 0;
  }
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& s = *static_cast<TListerState*>(data);
  bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
  bool alt = (event->state & GDK_MOD1_MASK) != 0;
  switch (KeyAction(VirtualKey(event->keyval), ctrl, alt, Embedded(s))) {
    case kaCopyValues: CopyToClipboard(s, false); return TRUE;
    case kaCopyAll: CopyToClipboard(s, true); return TRUE;
    case kaNone: return TRUE;
    // The key goes on to the host's widgets, whose own key handling closes its viewer on Escape
    // and acts on every other key.
    case kaCloseHost:
    case kaPassToHost: return FALSE;
  }
  return FALSE;
}

// The host focuses the widget it was given; the keys belong to the layout.
void OnGrabFocus(GtkWidget*, gpointer data) {
  auto& s = *static_cast<TListerState*>(data);
  if (s.Area != nullptr) gtk_widget_grab_focus(s.Area);
}

// The scrolled window's last signal: the state goes with it, whoever destroyed it. The layout is
// destroyed after this, so nothing of it may call back into the state.
void OnDestroy(GtkWidget* widget, gpointer data) {
  auto* s = static_cast<TListerState*>(data);
  g_registry.erase(widget);
  if (s->Area != nullptr) g_signal_handlers_disconnect_matched(s->Area, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, s);
  g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, s);
  delete s;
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
void ShowMessage(GtkWidget* AWidget, const TReportMessage& m) {
  GtkWidget* top = AWidget != nullptr ? gtk_widget_get_toplevel(AWidget) : nullptr;
  GtkWindow* owner = top != nullptr && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  WidgetOwner dialog(gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, MessageType(m.Icon), GTK_BUTTONS_OK, "%s",
                                            U8(m.Text).c_str()));
  gtk_window_set_title(GTK_WINDOW(dialog.Get()), U8(m.Caption).c_str());
  gtk_dialog_run(GTK_DIALOG(dialog.Get()));
}

// GTK is usable here only in a GTK host that opened its display.
bool UsableParent(void* AParent) {
  return AParent != nullptr && gdk_display_get_default() != nullptr && GTK_IS_CONTAINER(AParent);
}

}  // namespace

// ---- the exports ------------------------------------------------------------------------------------

bool HostRuns() { return gdk_display_get_default() != nullptr; }

void* ListLoadW(void* AParent, const char16_t* AFileName, int32_t) {
  if (AFileName == nullptr || !UsableParent(AParent)) return nullptr;
  GtkWidget* parent = GTK_WIDGET(AParent);
  TReportPlatform platform{&PangoDrawBackend(), Pictures()};
  TOpenResult opened = TReport::Open(std::u16string(AFileName), platform);
  if (opened.Status != osShown || !opened.Report) {
    if (opened.Message) ShowMessage(parent, *opened.Message);
    return nullptr;
  }

  auto owned = std::make_unique<TListerState>();
  TListerState& s = *owned;
  s.Report = std::move(opened.Report);
  s.Serial = g_nextSerial++;
  s.Scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(s.Scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  s.Area = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(s.Scrolled), s.Area);
  GTK_WIDGET_SET_FLAGS(s.Area, GTK_CAN_FOCUS);
  gtk_widget_add_events(s.Area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK);
  BuildMenu(s);
  MarkCurrentView(s);
  LayoutRows(s);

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
  g_registry[s.Scrolled] = &s;

  gtk_container_add(GTK_CONTAINER(parent), s.Scrolled);
  gtk_widget_show_all(s.Scrolled);

  if (opened.Message) {
    GtkWidget* widget = s.Scrolled;
    uint64_t serial = s.Serial;
    ShowMessage(widget, *opened.Message);
    if (!StillAlive(widget, serial)) return nullptr;
  }
  return s.Scrolled;
}

void ListCloseWindow(void* AWindow) {
  TListerState* s = Find(AWindow);
  if (s == nullptr) return;
  gtk_widget_destroy(s->Scrolled);  // "destroy" releases the state
}

int32_t ListSendCommand(void* AWindow, int32_t ACommand, int32_t) {
  TListerState* s = Find(AWindow);
  if (s != nullptr) RunCommand(*s, HostCommand(ACommand));
  return hostapi::LISTPLUGIN_OK;
}

int32_t ListSearchTextW(void* AWindow, const char16_t* AText, int32_t AFlags) {
  TListerState* s = Find(AWindow);
  if (s == nullptr || AText == nullptr) return hostapi::LISTPLUGIN_OK;
  TSearchResult found = s->Report->Search(AText, AFlags);
  if (found.Found >= 0 && found.Found < LineCount(*s)) {
    SelectOnly(*s, found.Found);
    ScrollTo(*s, found.Found);
    Redraw(*s);
  }
  if (found.Message) {
    GtkWidget* widget = s->Scrolled;
    uint64_t serial = s->Serial;
    ShowMessage(widget, *found.Message);
    if (!StillAlive(widget, serial)) return hostapi::LISTPLUGIN_OK;
    SelectOnly(*s, -1);
    Redraw(*s);
  }
  return hostapi::LISTPLUGIN_OK;
}

}  // namespace corvina::lister::gtk2
