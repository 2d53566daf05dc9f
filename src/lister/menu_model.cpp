// Menus, commands, keys and mouse messages of the report window, as decisions.
#include "lister/menu_model.h"

#include "hostapi/listplug.h"
#include "lister/texts.h"
#include "scripthost/lang.h"

namespace corvina::lister {

namespace {
TMenuItem Item(TMenuItemKind AKind, int32_t AID, std::u16string AText = {}, bool ADisabled = false) {
  TMenuItem item;
  item.Kind = AKind;
  item.ID = AID;
  item.Text = std::move(AText);
  item.Disabled = ADisabled;
  return item;
}
}  // namespace

void TMenuModel::Build(const scripthost::TLangHost& ALang, const std::vector<std::u16string>& AViewNames,
                       const std::u16string& AVersion) {
  FPopup.clear();
  FMenuIDs.clear();
  // A tab puts the shortcut's name right-aligned.
  FPopup.push_back(Item(mkString, kCopyDataID, Translate(ALang, kCopyDataText) + u'\t' + Translate(ALang, kCopyDataShortcut)));
  FPopup.push_back(Item(mkString, kCopyAllID, Translate(ALang, kCopyAllText) + u'\t' + Translate(ALang, kCopyAllShortcut)));
  TMenuItem viewMode = Item(mkPopup, 0, Translate(ALang, kViewModeText));
  for (size_t i = 0; i < AViewNames.size(); ++i) {
    const bool named = !AViewNames[i].empty();
    FMenuIDs.push_back(ViewMenuID(i, named));
    if (i >= static_cast<size_t>(kMaxMenuViews)) continue;
    const int32_t id = kFirstViewID + static_cast<int32_t>(i);
    // A view name without a translation shows as the configuration writes it.
    viewMode.Items.push_back(named ? Item(mkString, id, ALang.Get(AViewNames[i])) : Item(mkSeparator, id));
  }
  viewMode.Items.push_back(Item(mkString, kStandardViewID, Translate(ALang, kStandardInformText)));
  FPopup.push_back(std::move(viewMode));
  FPopup.push_back(Item(mkSeparator, kVersionSeparatorID));
  FPopup.push_back(Item(mkString, kVersionItemID, AVersion, /*ADisabled=*/true));
}

bool TMenuModel::CheckView(int32_t ACommand) {
  if (ACommand < kViewRadioFirst || ACommand > kViewRadioLast) return false;
  std::vector<TMenuItem>& items = FPopup[kViewModeIndex].Items;
  TMenuItem* target = nullptr;
  // The kind is tested too, since a separator's identifier also lies within the radio range. The
  // search finishes before any mark changes, so a failed call leaves the old mark in place.
  for (TMenuItem& item : items)
    if (item.Kind == mkString && item.ID == ACommand) target = &item;
  if (target == nullptr) return false;
  for (TMenuItem& item : items) item.Checked = &item == target;
  return true;
}

int32_t TMenuModel::CheckedView() const {
  for (const TMenuItem& item : ViewMode())
    if (item.Checked) return item.ID;
  return 0;
}

TCommand MenuCommand(int32_t AID) {
  const int32_t id = AID;
  if (id == kCopyDataID) return {ckCopyValues};
  if (id == kCopyAllID) return {ckCopyAll};
  if (id == kStandardViewID) return {ckStandardView, id};
  if (id >= kFirstViewID && id <= kLastViewID) return {ckView, id};
  return {};
}

TCommand HostCommand(int32_t ACommand) {
  if (ACommand == hostapi::lc_copy) return {ckCopyValues};
  if (ACommand == hostapi::lc_selectall) return {ckSelectAll};
  return {};
}

TKeyAction KeyAction(TKey AKey, bool ACtrlDown, bool AAltDown, bool AEmbedded) {
  if (AKey == kyEscape && !AEmbedded) return kaCloseHost;
  if (AKey == kyC) {
    if (!ACtrlDown) return kaNone;
    return AAltDown ? kaCopyAll : kaCopyValues;
  }
  if (AKey == kyN) return kaNone;
  return kaPassToHost;
}

TMouseDecision MouseAction(TMouseEvent AEvent, bool ACoverShown, bool AEmbedded, bool AOnPicture) {
  switch (AEvent) {
    case meMove:
      return {ACoverShown ? maNone : maCoverCursor, false};
    case meLeftDown:
      // Tested before the cover state, so an embedded left click neither shows nor hides the cover
      // and goes on to the list box.
      if (AEmbedded) return {maNone, false};
      if (ACoverShown) return {maHideCover, true};
      if (AOnPicture) return {maShowCover, true};
      return {maNone, false};
    case meLeftDouble:
      return {maNone, true};
    case meRightDown:
      // While the cover is shown the context-menu request that follows the release hides it.
      return {ACoverShown ? maNone : maSelectRule, true};
    case meContextMenu:
      return {ACoverShown ? maHideCover : maShowMenu, true};
    case meScroll:
      // Swallowed while the cover is shown, so the list does not scroll beneath it.
      return {maNone, ACoverShown};
  }
  return {};
}

}  // namespace corvina::lister
