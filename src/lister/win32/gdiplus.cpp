// GDI+ through its flat API, resolved by name: the module imports nothing of gdiplus.dll, so it
// loads (and shows reports without covers) on a system where GDI+ is missing.
#include "lister/win32/gdiplus.h"

#include <cstring>
#include <mutex>

#include "platform/platform.h"

namespace corvina::lister::win32 {

namespace {

// The flat API's own types, declared here instead of pulling in the C++ GDI+ headers.
using GpStatus = int;
struct GpBitmap;
struct GpImage;
struct GdiplusStartupInput {
  UINT32 GdiplusVersion;
  void* DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
};

using StartupFn = GpStatus(WINAPI*)(ULONG_PTR*, const GdiplusStartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);
using CreateFromStreamFn = GpStatus(WINAPI*)(IStream*, GpBitmap**);
using CreateHBitmapFn = GpStatus(WINAPI*)(GpBitmap*, HBITMAP*, DWORD);
using GetSizeFn = GpStatus(WINAPI*)(GpImage*, UINT*);
using DisposeFn = GpStatus(WINAPI*)(GpImage*);

struct TGdiPlusApi {
  bool Loaded = false;
  StartupFn GdiplusStartup = nullptr;
  ShutdownFn GdiplusShutdown = nullptr;
  CreateFromStreamFn GdipCreateBitmapFromStream = nullptr;
  CreateHBitmapFn GdipCreateHBITMAPFromBitmap = nullptr;
  GetSizeFn GdipGetImageHeight = nullptr;
  GetSizeFn GdipGetImageWidth = nullptr;
  DisposeFn GdipDisposeImage = nullptr;
};

TGdiPlusApi g_api;
std::once_flag g_loadOnce;

// One GDI+ session: started for one decoding, shut down when it ends.
class GdiPlusSession {
 public:
  GdiPlusSession() {
    GdiplusStartupInput input{1, nullptr, FALSE, FALSE};
    if (g_api.GdiplusStartup(&FToken, &input, nullptr) == 0) {
      FStarted = true;
      CountCreated(Live::GdiPlus);
    }
  }
  ~GdiPlusSession() {
    if (FStarted) {
      g_api.GdiplusShutdown(FToken);
      CountReleased(Live::GdiPlus);
    }
  }
  GdiPlusSession(const GdiPlusSession&) = delete;
  GdiPlusSession& operator=(const GdiPlusSession&) = delete;
  bool Started() const { return FStarted; }

 private:
  ULONG_PTR FToken = 0;
  bool FStarted = false;
};

// A GDI+ image, disposed before its session ends.
class GpBitmapOwner {
 public:
  GpBitmapOwner() = default;
  ~GpBitmapOwner() {
    if (FBitmap != nullptr) g_api.GdipDisposeImage(reinterpret_cast<GpImage*>(FBitmap));
  }
  GpBitmapOwner(const GpBitmapOwner&) = delete;
  GpBitmapOwner& operator=(const GpBitmapOwner&) = delete;
  GpBitmap** Out() { return &FBitmap; }
  GpBitmap* Get() const { return FBitmap; }
  GpImage* Image() const { return reinterpret_cast<GpImage*>(FBitmap); }

 private:
  GpBitmap* FBitmap = nullptr;
};

// An IStream over a copy of the bytes in movable global memory; the stream frees the memory.
ComOwner<IStream> StreamOnBytes(const uint8_t* data, size_t size) {
  GlobalOwner mem(size == 0 ? 1 : size);
  if (mem.Get() == nullptr) return ComOwner<IStream>();
  void* p = GlobalLock(mem.Get());
  if (p == nullptr) return ComOwner<IStream>();
  if (size > 0) std::memcpy(p, data, size);
  GlobalUnlock(mem.Get());
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(mem.Get(), TRUE, &stream) != S_OK || stream == nullptr) return ComOwner<IStream>();
  mem.Release();  // the stream owns it now
  return ComOwner<IStream>(stream);
}

}  // namespace

bool LoadGdiPlus() {
  std::call_once(g_loadOnce, [] {
    // Never freed: GDI+ keeps threads and state that must not lose their code.
    platform::LibraryHandle lib = platform::LoadLibraryAt(u"gdiplus.dll");
    if (lib == nullptr) return;
    using platform::Resolve;
    // In this order, stopping at the first one missing. GdipDisposeImage releases each decoded
    // GDI+ bitmap (and the stream it holds) before the session shuts down.
    g_api.Loaded = Resolve(lib, "GdiplusStartup", g_api.GdiplusStartup) &&
                   Resolve(lib, "GdiplusShutdown", g_api.GdiplusShutdown) &&
                   Resolve(lib, "GdipCreateBitmapFromStream", g_api.GdipCreateBitmapFromStream) &&
                   Resolve(lib, "GdipCreateHBITMAPFromBitmap", g_api.GdipCreateHBITMAPFromBitmap) &&
                   Resolve(lib, "GdipGetImageHeight", g_api.GdipGetImageHeight) &&
                   Resolve(lib, "GdipGetImageWidth", g_api.GdipGetImageWidth) &&
                   Resolve(lib, "GdipDisposeImage", g_api.GdipDisposeImage);
  });
  return g_api.Loaded;
}

bool GdiPlusLoaded() { return g_api.Loaded; }

std::optional<TDecodedPicture> DecodePicture(const uint8_t* data, size_t size, const TPictureLimits& limits) {
  if (!g_api.Loaded || data == nullptr || size == 0 || size > limits.MaxBytes) return std::nullopt;
  // The stream is released after the session: the GDI+ bitmap holds a reference to it until it is
  // disposed, which happens first.
  ComOwner<IStream> stream = StreamOnBytes(data, size);
  if (!stream) return std::nullopt;
  GdiPlusSession session;
  if (!session.Started()) return std::nullopt;
  GpBitmapOwner image;
  if (g_api.GdipCreateBitmapFromStream(stream.Get(), image.Out()) != 0 || image.Get() == nullptr)
    return std::nullopt;
  UINT w = 0, h = 0;
  if (g_api.GdipGetImageHeight(image.Image(), &h) != 0 || g_api.GdipGetImageWidth(image.Image(), &w) != 0 ||
      !SizeWithinLimits(w, h, limits))
    return std::nullopt;
  // GDI+ has read the header only; the pixels are decoded here, for a size known to be bounded.
  HBITMAP bitmap = nullptr;
  if (g_api.GdipCreateHBITMAPFromBitmap(image.Get(), &bitmap, 0) != 0 || bitmap == nullptr) return std::nullopt;
  TDecodedPicture out;
  out.Bitmap.Reset(bitmap);
  out.Width = static_cast<int32_t>(w);
  out.Height = static_cast<int32_t>(h);
  return out;
}

BitmapOwner StretchBitmap(HBITMAP source, int32_t sourceWidth, int32_t sourceHeight, int32_t width,
                          int32_t height) {
  if (source == nullptr || width <= 0 || height <= 0) return BitmapOwner();
  WindowDC screen(nullptr);
  if (screen.Get() == nullptr) return BitmapOwner();
  BitmapOwner target(CreateCompatibleBitmap(screen.Get(), width, height));
  if (!target) return BitmapOwner();
  MemoryDC from(screen.Get());
  MemoryDC to(screen.Get());
  if (from.Get() == nullptr || to.Get() == nullptr) return BitmapOwner();
  ScopedSelect selFrom(from.Get(), source);
  ScopedSelect selTo(to.Get(), target.Get());
  SetStretchBltMode(to.Get(), HALFTONE);
  SetBrushOrgEx(to.Get(), 0, 0, nullptr);  // HALFTONE needs it after the mode is set
  StretchBlt(to.Get(), 0, 0, width, height, from.Get(), 0, 0, sourceWidth, sourceHeight, SRCCOPY);
  return target;
}

void DrawBitmap(HDC dc, HBITMAP bitmap, int32_t x, int32_t y) {
  if (dc == nullptr || bitmap == nullptr) return;
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof info, &info) == 0) return;
  MemoryDC mem(dc);
  if (mem.Get() == nullptr) return;
  ScopedSelect sel(mem.Get(), bitmap);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem.Get(), 0, 0, SRCCOPY);
}

std::unique_ptr<TPicture> TGdiPictureDecoder::Decode(std::string_view ABytes, const TPictureLimits& ALimits) {
  auto pic = DecodePicture(reinterpret_cast<const uint8_t*>(ABytes.data()), ABytes.size(), ALimits);
  if (!pic) return nullptr;
  return std::make_unique<TGdiPicture>(std::move(pic->Bitmap), pic->Width, pic->Height);
}

std::unique_ptr<TPicture> TGdiPictureDecoder::Stretch(const TPicture& APicture, int32_t AWidth, int32_t AHeight) {
  BitmapOwner copy = StretchBitmap(reinterpret_cast<HBITMAP>(APicture.Handle()), APicture.Width(), APicture.Height(),
                                   AWidth, AHeight);
  if (!copy) return nullptr;
  return std::make_unique<TGdiPicture>(std::move(copy), AWidth, AHeight);
}

TPictureDecoder* GdiPictureDecoder() {
  static TGdiPictureDecoder decoder;
  return LoadGdiPlus() ? &decoder : nullptr;
}

}  // namespace corvina::lister::win32
