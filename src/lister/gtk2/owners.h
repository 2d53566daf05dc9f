// Owners of the GTK, GDK, Pango and Cairo objects the window layer holds: every reference it
// takes is released by one of these, on every path.
#pragma once

#include <gtk/gtk.h>

#include <utility>

namespace corvina::lister::gtk2 {

// One reference of a GObject (a GdkPixbuf, a PangoContext, a PangoLayout, a GdkCursor is not one:
// see CursorOwner). Adopt takes over a reference the caller holds; for a floating object (a widget
// not yet in a container) Sink makes the reference a real one first.
template <typename T>
class ObjectRef {
 public:
  ObjectRef() = default;
  static ObjectRef Adopt(T* AObject) {
    ObjectRef r;
    r.FObject = AObject;
    return r;
  }
  static ObjectRef Sink(T* AObject) {
    if (AObject != nullptr) g_object_ref_sink(AObject);
    return Adopt(AObject);
  }
  ~ObjectRef() { Reset(); }
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
  ObjectRef(ObjectRef&& AOther) noexcept : FObject(std::exchange(AOther.FObject, nullptr)) {}
  ObjectRef& operator=(ObjectRef&& AOther) noexcept {
    if (this != &AOther) {
      Reset();
      FObject = std::exchange(AOther.FObject, nullptr);
    }
    return *this;
  }
  void Reset() {
    if (FObject != nullptr) g_object_unref(std::exchange(FObject, nullptr));
  }
  T* Get() const { return FObject; }
  explicit operator bool() const { return FObject != nullptr; }

 private:
  T* FObject = nullptr;
};

// A widget of our own that no container holds (a pop-up menu, a dialog): destroyed and released
// together.
class WidgetOwner {
 public:
  WidgetOwner() = default;
  explicit WidgetOwner(GtkWidget* AWidget) : FWidget(AWidget) {
    if (FWidget != nullptr) g_object_ref_sink(FWidget);
  }
  ~WidgetOwner() { Reset(); }
  WidgetOwner(const WidgetOwner&) = delete;
  WidgetOwner& operator=(const WidgetOwner&) = delete;
  WidgetOwner(WidgetOwner&& AOther) noexcept : FWidget(std::exchange(AOther.FWidget, nullptr)) {}
  WidgetOwner& operator=(WidgetOwner&& AOther) noexcept {
    if (this != &AOther) {
      Reset();
      FWidget = std::exchange(AOther.FWidget, nullptr);
    }
    return *this;
  }
  void Reset() {
    if (FWidget == nullptr) return;
    GtkWidget* w = std::exchange(FWidget, nullptr);
    gtk_widget_destroy(w);
    g_object_unref(w);
  }
  GtkWidget* Get() const { return FWidget; }
  explicit operator bool() const { return FWidget != nullptr; }

 private:
  GtkWidget* FWidget = nullptr;
};

class CursorOwner {
 public:
  CursorOwner() = default;
  explicit CursorOwner(GdkCursor* ACursor) : FCursor(ACursor) {}
  ~CursorOwner() {
    if (FCursor != nullptr) gdk_cursor_unref(FCursor);
  }
  CursorOwner(const CursorOwner&) = delete;
  CursorOwner& operator=(const CursorOwner&) = delete;
  GdkCursor* Get() const { return FCursor; }

 private:
  GdkCursor* FCursor = nullptr;
};

class FontDescriptionOwner {
 public:
  FontDescriptionOwner() = default;
  explicit FontDescriptionOwner(PangoFontDescription* ADesc) : FDesc(ADesc) {}
  ~FontDescriptionOwner() {
    if (FDesc != nullptr) pango_font_description_free(FDesc);
  }
  FontDescriptionOwner(const FontDescriptionOwner&) = delete;
  FontDescriptionOwner& operator=(const FontDescriptionOwner&) = delete;
  PangoFontDescription* Get() const { return FDesc; }

 private:
  PangoFontDescription* FDesc = nullptr;
};

class CairoOwner {
 public:
  explicit CairoOwner(cairo_t* ACairo) : FCairo(ACairo) {}
  ~CairoOwner() {
    if (FCairo != nullptr) cairo_destroy(FCairo);
  }
  CairoOwner(const CairoOwner&) = delete;
  CairoOwner& operator=(const CairoOwner&) = delete;
  cairo_t* Get() const { return FCairo; }

 private:
  cairo_t* FCairo;
};

class AttrListOwner {
 public:
  explicit AttrListOwner(PangoAttrList* AList) : FList(AList) {}
  ~AttrListOwner() {
    if (FList != nullptr) pango_attr_list_unref(FList);
  }
  AttrListOwner(const AttrListOwner&) = delete;
  AttrListOwner& operator=(const AttrListOwner&) = delete;
  PangoAttrList* Get() const { return FList; }

 private:
  PangoAttrList* FList;
};

// A string GLib allocated (g_utf16_to_utf8 and the like).
class GStringOwner {
 public:
  explicit GStringOwner(gchar* AText) : FText(AText) {}
  ~GStringOwner() { g_free(FText); }
  GStringOwner(const GStringOwner&) = delete;
  GStringOwner& operator=(const GStringOwner&) = delete;
  const gchar* Get() const { return FText; }

 private:
  gchar* FText;
};

}  // namespace corvina::lister::gtk2
