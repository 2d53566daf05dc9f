// Menus, commands, keys and mouse messages of the report window, as decisions.
#include "lister/menu_model.h"

#include "hostapi/listplug.h"
#include "scripthost/lang.h"

namespace corvina::lister {

void TMenuModel::Build(const scripthost::TLangHost& ALang, const std::vector<std::u16string>& AViewNames,
                       const std::u16string& AVersion) {
  FPopup.clear();
  FMenuIDs.clear();
  FPopup.push_back(TMenuItem{mkString, kCmdCopyData, ALang.Get(u"Copy data") + u"\tCtrl+C"});
  FPopup.push_back(TMenuItem{mkString, kCmdCopyAll, ALang.Get(u"Copy all") + u"\tCtrl+Alt+C"});
  TMenuItem viewMode{mkPopup, 0, ALang.Get(u"View mode")};
  for (size_t i = 0; i < AViewNames.size(); ++i) {
    if (i >= static_cast<size_t>(kMaxViewMenuItems)) {
      FMenuIDs.push_back(0);
      continue;
    }
    const int32_t id = kCmdFirstView + static_cast<int32_t>(i);
    if (AViewNames[i].empty()) {
      viewMode.Items.push_back(TMenuItem{mkSeparator, id});
      FMenuIDs.push_back(0);
    } else {
      viewMode.Items.push_back(TMenuItem{mkString, id, ALang.Get(AViewNames[i])});
      FMenuIDs.push_back(id);
    }
  }
  viewMode.Items.push_back(TMenuItem{mkString, kCmdStandardView, ALang.Get(u"Standard Inform")});
  FPopup.push_back(std::move(viewMode));
  FPopup.push_back(TMenuItem{mkSeparator, kCmdVersionSeparator});
  FPopup.push_back(TMenuItem{mkString, kCmdVersion, AVersion, /*Disabled=*/true});
}

bool TMenuModel::CheckView(int32_t ACommand) {
  std::vector<TMenuItem>& items = FPopup[kViewModeIndex].Items;
  TMenuItem* target = nullptr;
  for (TMenuItem& item : items)
    if (item.Kind == mkString && item.ID == ACommand) target = &item;
  if (target == nullptr || ACommand < kViewRadioFirst || ACommand > kViewRadioLast) return false;
  for (TMenuItem& item : items) item.Checked = &item == target;
  return true;
}

int32_t TMenuModel::CheckedView() const {
  for (const TMenuItem& item : ViewMode())
    if (item.Checked) return item.ID;
  return 0;
}

TCommand MenuCommand(uintptr_t AWParam) {
  const int32_t id = static_cast<int32_t>(AWParam & 0xFFFF);
  if (id == kCmdCopyData) return {ckCopyValues};
  if (id == kCmdCopyAll) return {ckCopyAll};
  if (id == kCmdStandardView) return {ckStandardView, id};
  if (id >= kCmdFirstView && id <= kCmdLastView) return {ckView, id};
  return {};
}

TCommand HostCommand(int32_t ACommand) {
  if (ACommand == hostapi::lc_copy) return {ckCopyValues};
  if (ACommand == hostapi::lc_selectall) return {ckSelectAll};
  return {};
}

TKeyAction KeyAction(int32_t AVirtualKey, bool ACtrlDown, bool AAltDown, bool AEmbedded) {
  if (AVirtualKey == vkEscape && !AEmbedded) return kaCloseHost;
  if (AVirtualKey == vkC) {
    if (!ACtrlDown) return kaNone;
    return AAltDown ? kaCopyAll : kaCopyValues;
  }
  if (AVirtualKey == vkN) return kaNone;
  return kaPassToHost;
}

TMouseDecision MouseAction(TMouseEvent AEvent, bool ACoverShown, bool AEmbedded, bool AOnPicture) {
  switch (AEvent) {
    case meMove:
      return {ACoverShown ? maNone : maCoverCursor, false};
    case meLeftDown:
      if (AEmbedded) return {maNone, false};
      if (ACoverShown) return {maHideCover, true};
      if (AOnPicture) return {maShowCover, true};
      return {maNone, false};
    case meLeftDouble:
      return {maNone, true};
    case meRightDown:
      return {ACoverShown ? maNone : maSelectRule, true};
    case meContextMenu:
      return {ACoverShown ? maHideCover : maShowMenu, true};
    case meScroll:
      return {maNone, ACoverShown};
  }
  return {};
}

}  // namespace corvina::lister
