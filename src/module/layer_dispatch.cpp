// The Linux lister module's dispatch to the window layers (module/layer_dispatch.h).
//
// The host's toolkit is found without touching the parent pointer: reading a QWidget as a
// GtkWidget (or the other way round) is what crashes a host. A toolkit counts only when its
// library is already in the process (checked without loading it) and its layer says the
// application runs with its display open. A layer module, once loaded, stays loaded: neither
// host unloads its lister, and a toolkit's types and callbacks cannot be taken back.
#include "module/layer_dispatch.h"

#include <vector>

#include "hostapi/listplug.h"
#include "module/window_layer.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::module::dispatch {

namespace {

struct TLayerSlot {
  const TLayerFile* File;
  bool Tried = false;
  const TWindowLayer* Table = nullptr;
};

std::vector<TLayerSlot>& Slots() {
  static std::vector<TLayerSlot> slots = [] {
    std::vector<TLayerSlot> s;
    for (const TLayerFile& f : kLayerFiles) s.push_back(TLayerSlot{&f});
    return s;
  }();
  return slots;
}

std::u16string Folder(const std::u16string& APath) {
  size_t slash = APath.rfind(platform::kPathDelimiter);
  return slash == std::u16string::npos ? std::u16string() : APath.substr(0, slash + 1);
}

// The layer module beside this one, loaded and attached on first use; null when it is missing,
// does not load (its toolkit's libraries are not installed) or is of another version.
const TWindowLayer* Layer(TLayerSlot& ASlot) {
  if (ASlot.Tried) return ASlot.Table;
  ASlot.Tried = true;
  const std::u16string self = platform::ModuleFileName();
  const std::u16string path = Folder(self) + text::Utf8ToUtf16(ASlot.File->FileName);
  platform::LibraryHandle lib = platform::LoadLibraryAt(path);
  // Said once, on the host's standard error: the user registered a lister that cannot show.
  if (lib == nullptr) {
    platform::ShowErrorMessage(u"cannot load " + path, u"Corvina");
    return nullptr;
  }
  auto entry = reinterpret_cast<TWindowLayerEntry>(platform::ResolveSymbol(lib, kWindowLayerSymbol));
  const TWindowLayer* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr || table->Version != kWindowLayerVersion || table->Size < sizeof(TWindowLayer)) {
    platform::ShowErrorMessage(path + u" is no window layer of this version", u"Corvina");
    platform::FreeLibraryHandle(lib);
    return nullptr;
  }
  table->Attach(self.c_str());
  ASlot.Table = table;
  return table;
}

bool ToolkitInProcess(const TLayerFile& AFile) {
  platform::LibraryHandle lib = platform::FindLoadedLibrary(text::Utf8ToUtf16(AFile.ToolkitLibrary));
  if (lib == nullptr) return false;
  platform::FreeLibraryHandle(lib);  // the reference the look-up took
  return true;
}

// The layer of the toolkit the host runs. A toolkit that is loaded but whose layer cannot be
// asked ends the search: the parent could be its widget, and no other layer may touch it then.
const TWindowLayer* HostLayer() {
  for (TLayerSlot& slot : Slots()) {
    if (!ToolkitInProcess(*slot.File)) continue;
    const TWindowLayer* layer = Layer(slot);
    if (layer == nullptr) return nullptr;
    if (layer->HostRuns() != 0) return layer;
  }
  return nullptr;
}

}  // namespace

void* ListLoadW(void* AParent, const char16_t* AFileName, int32_t AShowFlags) {
  if (AParent == nullptr || AFileName == nullptr) return nullptr;
  const TWindowLayer* layer = HostLayer();
  return layer != nullptr ? layer->Load(AParent, AFileName, AShowFlags) : nullptr;
}

void ListCloseWindow(void* AWindow) {
  if (AWindow == nullptr) return;
  for (TLayerSlot& slot : Slots())
    if (slot.Table != nullptr) slot.Table->Close(AWindow);
}

int32_t ListSendCommand(void* AWindow, int32_t ACommand, int32_t AParameter) {
  if (AWindow != nullptr)
    for (TLayerSlot& slot : Slots())
      if (slot.Table != nullptr) slot.Table->SendCommand(AWindow, ACommand, AParameter);
  return hostapi::LISTPLUGIN_OK;
}

int32_t ListSearchTextW(void* AWindow, const char16_t* AText, int32_t AFlags) {
  if (AWindow != nullptr && AText != nullptr)
    for (TLayerSlot& slot : Slots())
      if (slot.Table != nullptr) slot.Table->SearchText(AWindow, AText, AFlags);
  return hostapi::LISTPLUGIN_OK;
}

}  // namespace corvina::module::dispatch
