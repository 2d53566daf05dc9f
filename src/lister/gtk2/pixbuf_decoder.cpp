// gdk-pixbuf behind the report's picture decoder, resolved at run time.
#include "lister/gtk2/pixbuf_decoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <mutex>

#include "platform/platform.h"

namespace corvina::lister::gtk2 {

namespace {

// The functions used, typed from the real headers.
struct PixbufApi {
  decltype(&gdk_pixbuf_loader_new) loader_new;
  decltype(&gdk_pixbuf_loader_write) loader_write;
  decltype(&gdk_pixbuf_loader_close) loader_close;
  decltype(&gdk_pixbuf_loader_get_pixbuf) loader_get_pixbuf;
  decltype(&gdk_pixbuf_loader_set_size) loader_set_size;
  decltype(&gdk_pixbuf_get_width) get_width;
  decltype(&gdk_pixbuf_get_height) get_height;
  decltype(&gdk_pixbuf_scale_simple) scale_simple;
  decltype(&g_object_ref) object_ref;
  decltype(&g_object_unref) object_unref;
  decltype(&g_signal_connect_data) signal_connect_data;
  decltype(&g_error_free) error_free;
};

using platform::Resolve;

// Loaded once per process and kept: unloading GLib's type system is not supported.
const PixbufApi* LoadApi() {
  static PixbufApi api;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] {
    platform::LibraryHandle lib = platform::LoadLibraryAt(u"libgdk_pixbuf-2.0.so.0");
    if (lib == nullptr) return;
    // dlsym on the library's handle also finds the GObject and GLib functions it depends on.
    loaded = Resolve(lib, "gdk_pixbuf_loader_new", api.loader_new) &&
             Resolve(lib, "gdk_pixbuf_loader_write", api.loader_write) &&
             Resolve(lib, "gdk_pixbuf_loader_close", api.loader_close) &&
             Resolve(lib, "gdk_pixbuf_loader_get_pixbuf", api.loader_get_pixbuf) &&
             Resolve(lib, "gdk_pixbuf_loader_set_size", api.loader_set_size) &&
             Resolve(lib, "gdk_pixbuf_get_width", api.get_width) &&
             Resolve(lib, "gdk_pixbuf_get_height", api.get_height) &&
             Resolve(lib, "gdk_pixbuf_scale_simple", api.scale_simple) &&
             Resolve(lib, "g_object_ref", api.object_ref) &&
             Resolve(lib, "g_object_unref", api.object_unref) &&
             Resolve(lib, "g_signal_connect_data", api.signal_connect_data) &&
             Resolve(lib, "g_error_free", api.error_free);
  });
  return loaded ? &api : nullptr;
}

class TPixbufPicture : public TPicture {
 public:
  // Takes over one reference of APixbuf.
  TPixbufPicture(const PixbufApi& AApi, GdkPixbuf* APixbuf) : FApi(AApi), FPixbuf(APixbuf) {}
  ~TPixbufPicture() override { FApi.object_unref(FPixbuf); }
  TPixbufPicture(const TPixbufPicture&) = delete;
  TPixbufPicture& operator=(const TPixbufPicture&) = delete;

  int32_t Width() const override { return FApi.get_width(FPixbuf); }
  int32_t Height() const override { return FApi.get_height(FPixbuf); }
  uintptr_t Handle() const override { return reinterpret_cast<uintptr_t>(FPixbuf); }

 private:
  const PixbufApi& FApi;
  GdkPixbuf* FPixbuf;
};

struct SizeCheck {
  const PixbufApi* Api;
  const TPictureLimits* Limits;
  bool TooLarge = false;
};

// "size-prepared" comes from the header, before the loader allocates pixels. A size of 0 x 0 makes
// every loader give up without allocating, as gdk_pixbuf_get_file_info does it.
void OnSizePrepared(GdkPixbufLoader* ALoader, gint AWidth, gint AHeight, gpointer AData) {
  auto* check = static_cast<SizeCheck*>(AData);
  if (SizeWithinLimits(AWidth, AHeight, *check->Limits)) return;
  check->TooLarge = true;
  check->Api->loader_set_size(ALoader, 0, 0);
}

class TPixbufDecoder : public TPictureDecoder {
 public:
  explicit TPixbufDecoder(const PixbufApi& AApi) : FApi(AApi) {}

  std::unique_ptr<TPicture> Decode(std::string_view ABytes, const TPictureLimits& ALimits) override {
    if (ABytes.empty() || ABytes.size() > ALimits.MaxBytes) return nullptr;
    GdkPixbufLoader* loader = FApi.loader_new();
    if (loader == nullptr) return nullptr;
    SizeCheck check{&FApi, &ALimits};
    FApi.signal_connect_data(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &check, nullptr,
                             GConnectFlags(0));
    // In pieces, so that nothing more is fed once the header has been refused.
    constexpr size_t kChunk = 64 * 1024;
    GError* error = nullptr;
    bool ok = true;
    for (size_t at = 0; ok && !check.TooLarge && at < ABytes.size(); at += kChunk) {
      const size_t n = std::min(kChunk, ABytes.size() - at);
      ok = FApi.loader_write(loader, reinterpret_cast<const guchar*>(ABytes.data() + at), n, &error);
    }
    if (error != nullptr) {
      FApi.error_free(error);
      error = nullptr;
    }
    // close also reports an image cut short; it must run in every case to free the loader's state.
    ok = FApi.loader_close(loader, &error) && ok;
    if (error != nullptr) FApi.error_free(error);
    GdkPixbuf* pixbuf = ok && !check.TooLarge ? FApi.loader_get_pixbuf(loader) : nullptr;
    std::unique_ptr<TPicture> picture;
    if (pixbuf != nullptr && SizeWithinLimits(FApi.get_width(pixbuf), FApi.get_height(pixbuf), ALimits)) {
      FApi.object_ref(pixbuf);
      picture = std::make_unique<TPixbufPicture>(FApi, pixbuf);
    }
    FApi.object_unref(loader);
    return picture;
  }

  std::unique_ptr<TPicture> Stretch(const TPicture& APicture, int32_t AWidth, int32_t AHeight) override {
    if (AWidth < 1 || AHeight < 1 || AWidth > 16384 || AHeight > 16384) return nullptr;
    auto* source = reinterpret_cast<const GdkPixbuf*>(APicture.Handle());
    GdkPixbuf* scaled = FApi.scale_simple(source, AWidth, AHeight, GDK_INTERP_BILINEAR);
    if (scaled == nullptr) return nullptr;
    return std::make_unique<TPixbufPicture>(FApi, scaled);
  }

 private:
  const PixbufApi& FApi;
};

}  // namespace

std::unique_ptr<TPictureDecoder> CreatePixbufDecoder() {
  const PixbufApi* api = LoadApi();
  if (api == nullptr) return nullptr;
  return std::make_unique<TPixbufDecoder>(*api);
}

}  // namespace corvina::lister::gtk2
