// Cover pictures on Linux: the picture decoder of the report, made with gdk-pixbuf.
//
// gdk-pixbuf is loaded at run time ("libgdk_pixbuf-2.0.so.0"), not linked: the module is also
// the content plugin, which must load on a machine without it, and gdk-pixbuf needs no display,
// so the tool and the tests use the same decoder as the GTK window will.
#pragma once

#include <memory>

#include "lister/cover.h"

namespace corvina::lister::gtk2 {

// A decoder whose pictures hold a GdkPixbuf (TPicture::Handle is the GdkPixbuf*); null when
// gdk-pixbuf cannot be loaded or lacks a function it needs.
std::unique_ptr<TPictureDecoder> CreatePixbufDecoder();

}  // namespace corvina::lister::gtk2
