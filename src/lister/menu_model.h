// The report window's menus, keys, mouse buttons and commands as decisions, in the core's own
// terms: the context menu with its copy commands, the View mode submenu and its radio mark, the
// keyboard table, what each mouse event does while the enlarged cover is shown or hidden, and the
// commands of a menu choice and of the host's ListSendCommand. Nothing here touches a window; the
// controller (lister/report_view.h) acts on these results through its window's primitives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvina::scripthost {
class TLangHost;
}

namespace corvina::lister {

// ---- menu command identifiers -------------------------------------------------------------------

inline constexpr int32_t kCopyDataID = 1001;
inline constexpr int32_t kCopyAllID = 1002;
inline constexpr int32_t kStandardViewID = 10000;
inline constexpr int32_t kFirstViewID = 10001;
inline constexpr int32_t kVersionItemID = 11000;
inline constexpr int32_t kVersionSeparatorID = 11001;
// Views at positions 0 to 998 get 10001 to 10999; later views get no menu item and MenuID 0, so
// that no view ever takes the identifiers of the version item and its separator.
inline constexpr int32_t kMaxMenuViews = kVersionItemID - kFirstViewID;
inline constexpr int32_t kLastViewID = kFirstViewID + kMaxMenuViews - 1;
// The radio group of the View mode submenu (CheckMenuRadioItem's first and last identifiers).
inline constexpr int32_t kViewRadioFirst = kStandardViewID;
inline constexpr int32_t kViewRadioLast = kLastViewID;

// The menu identifier of the view at APosition of the configured views: kFirstViewID plus the
// position for a named view within the first kMaxMenuViews, else 0 (a separator or no item).
constexpr int32_t ViewMenuID(size_t APosition, bool ANamed) {
  return ANamed && APosition < static_cast<size_t>(kMaxMenuViews) ? kFirstViewID + static_cast<int32_t>(APosition)
                                                                  : 0;
}

// ---- menus --------------------------------------------------------------------------------------

enum TMenuItemKind : uint8_t { mkString, mkSeparator, mkPopup };

struct TMenuItem {
  TMenuItemKind Kind = mkString;
  int32_t ID = 0;       // command identifier; 0 for the pop-up entry
  std::u16string Text;  // may hold a tab before a shortcut, shown right-aligned
  bool Disabled = false;
  bool Checked = false;  // the radio mark of the current view
  std::vector<TMenuItem> Items;  // the items of a pop-up entry
};

class TMenuModel {
 public:
  // Builds the context menu: "Copy values\tCtrl+C" (1001), "Copy names and values\tCtrl+Alt+C"
  // (1002) and the "View" pop-up, texts and shortcut names translated through ALang (English
  // without a translation, lister/texts.h); then a separator (11001) and the disabled version
  // text (11000). The View mode pop-up holds one item per view name in order (10001 + position:
  // the translated name, or the name as written without one, or a separator for an unnamed
  // view), then "MediaInfo report" (10000). Nothing is checked yet.
  void Build(const scripthost::TLangHost& ALang, const std::vector<std::u16string>& AViewNames,
             const std::u16string& AVersion);

  // The context menu's items in order; the View mode items are the Items of its pop-up entry.
  const std::vector<TMenuItem>& Popup() const { return FPopup; }
  const std::vector<TMenuItem>& ViewMode() const { return FPopup[kViewModeIndex].Items; }
  // MenuID of each view given to Build, in order: its identifier for a named view within the
  // first 999, else 0.
  const std::vector<int32_t>& MenuIDs() const { return FMenuIDs; }

  // Puts the radio mark on the View mode string item ACommand and takes it from every other;
  // false, and no change, when there is no such item.
  bool CheckView(int32_t ACommand);
  // The marked identifier, 0 when none.
  int32_t CheckedView() const;

 private:
  static constexpr size_t kViewModeIndex = 2;
  std::vector<TMenuItem> FPopup = std::vector<TMenuItem>(kViewModeIndex + 1);
  std::vector<int32_t> FMenuIDs;
};

// ---- commands -----------------------------------------------------------------------------------

enum TCommandKind : uint8_t {
  ckNone,          // ignored
  ckCopyValues,    // CopyToClipboard with values only
  ckCopyAll,       // CopyToClipboard with names and values
  ckSelectAll,     // select every item
  ckStandardView,  // switch to the standard view
  ckView,          // switch to the view whose MenuID is ViewID
};

struct TCommand {
  TCommandKind Kind = ckNone;
  int32_t ViewID = 0;  // the menu identifier, for ckStandardView and ckView
  bool operator==(const TCommand&) const = default;
};

// A menu item chosen, by its identifier (on Windows the low 16 bits of WM_COMMAND's first
// parameter): 1001, 1002, 10000, and 10001 to 10999 (the identifiers views can have); anything
// else is ignored.
TCommand MenuCommand(int32_t AID);
// ListSendCommand: lc_copy copies the values, lc_selectall selects all; others are ignored.
TCommand HostCommand(int32_t ACommand);

// ---- keyboard -----------------------------------------------------------------------------------

// A key as the core names it: the keys with rules of their own, and every other key. Each window
// layer maps its toolkit's key codes onto these.
enum TKey : uint8_t { kyOther, kyEscape, kyC, kyN };
struct TModifiers {
  bool Ctrl = false;
  bool Alt = false;
  bool Shift = false;
};

enum TKeyAction : uint8_t {
  kaNone,          // swallowed
  kaCloseHost,     // the host window closes (Win32: WM_CLOSE posted to it)
  kaCopyValues,    // copy the values of the selected lines
  kaCopyAll,       // copy names and values
  kaPassToHost,    // the key goes to the host window (Win32: WM_KEYDOWN posted with it and 0)
};

// A key pressed; it never reaches the list itself. Escape closes a lister window of its own and
// goes to the host when embedded in the quick-view panel; Ctrl+C copies values, Ctrl+Alt+C names
// and values, C without Ctrl and N do nothing; every other key goes to the host.
TKeyAction KeyAction(TKey AKey, bool ACtrlDown, bool AAltDown, bool AEmbedded);

// ---- mouse --------------------------------------------------------------------------------------

enum TMouseEvent : uint8_t {
  meMove,
  meLeftDown,
  meLeftDouble,
  meRightDown,
  meContextMenu,  // the request for the context menu (on Windows after the right button's release)
  meScroll,       // the scroll bar or the wheel
};

enum TMouseAction : uint8_t {
  maNone,
  maCoverCursor,   // hand over a picture, arrow elsewhere on a cover line (hit test)
  maHideCover,     // hide the enlarged cover
  maShowCover,     // show the enlarged cover of the picture under the point
  maSelectRule,    // the right-click selection rule
  maShowMenu,      // the context menu at the cursor
};

struct TMouseDecision {
  TMouseAction Action = maNone;
  bool Consume = false;  // false: the toolkit's own handling follows (the list box's procedure)
  bool operator==(const TMouseDecision&) const = default;
};

// ACoverShown: the enlarged cover is visible; AOnPicture: the point is on a cover line's
// picture (only asked for a left click).
TMouseDecision MouseAction(TMouseEvent AEvent, bool ACoverShown, bool AEmbedded, bool AOnPicture);

}  // namespace corvina::lister
