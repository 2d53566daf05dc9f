// The report's drawing backend on Windows: GDI fonts and solid brushes, the Ay height measured
// on the screen's device context, the system colours. The draw manager owns what it creates here
// and gives it back through DeleteFont and DeleteBrush; the live counters follow both.
#pragma once

// owners.h first: it takes back windows.h's CreateFont macro before the interface is declared.
#include "lister/win32/owners.h"
#include "lister/draw_backend.h"

namespace corvina::lister::win32 {

class TGdiDrawBackend final : public TDrawBackend {
 public:
  TGdiHandle CreateFont(const std::u16string& AFace, int32_t ASize, int32_t AStyle) override;
  void DeleteFont(TGdiHandle AFont) override;
  TGdiHandle SystemFont() override;
  int32_t MeasureAyHeight(TGdiHandle AFont) override;
  TGdiHandle CreateSolidBrush(uint32_t AColorRef) override;
  void DeleteBrush(TGdiHandle ABrush) override;
  uint32_t SysColor(TSysColor AColor) override;
};

// The one backend of the module; it holds no state of its own.
TGdiDrawBackend& GdiDrawBackend();

}  // namespace corvina::lister::win32
