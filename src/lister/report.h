// The report of one lister window without the window: the file opened in its own MediaInfo
// instance, the configuration's views, lists, libraries, language and display settings, the
// lines of the view in force, and the rules that act on them (view switching, copy texts, the
// right-click selection, search). Its state is its own: callers read it through the accessors and
// change it only through the operations. Each window's controller (lister/report_view.h) holds
// one TReport, shows the messages it returns and turns the user's actions into calls here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/xml.h"
#include "lister/lines.h"
#include "lister/menu_model.h"

namespace corvina::media {
class TMediaLibrary;
}
namespace corvina::scripthost {
class TScriptServices;
class TLangHost;
}

namespace corvina::lister {

class TDrawManager;     // fonts, colours and sizes as values (lister/draw_manager.h)
class TDrawBackend;     // measures fonts, gives the system colours (lister/draw_backend.h)
class TPictureDecoder;  // decodes cover pictures for one window system (lister/cover.h)
class TCoverCache;

// A report holds at most this many lines, and at most this many characters in them (2^24, 32 MiB
// of text); a view that adds more is cut with a last line saying so.
inline constexpr size_t kMaxReportLines = 50000;
inline constexpr size_t kMaxReportChars = size_t{1} << 24;

// One configured view.
class TViewData {
 public:
  std::u16string FName;       // empty: a separator in the View mode menu
  std::u16string Script;
  int32_t MenuID = 0;         // its View mode item's identifier; 0 when it has none
  std::u16string Extensions;  // ".MKV|.MP4|" (upper case, each with its full stop and a bar)
};

// A message the window layer shows, owned by the host's window.
enum TMessageIcon : uint8_t { miNone, miStop, miInformation };
struct TReportMessage {
  std::u16string Caption;
  std::u16string Text;
  TMessageIcon Icon = miNone;
};

// What a window layer lends its reports; both outlive every report made with them.
struct TReportPlatform {
  // Required: a report is not opened without it (the file is declined).
  TDrawBackend* Draw = nullptr;
  // Null: cover lines are never appended.
  TPictureDecoder* Pictures = nullptr;
};

enum TOpenStatus : uint8_t {
  osShown,     // Report is set; Message, when set, is shown after the window opens
  osDeclined,  // not a file for this plugin: no window, no message
  osFailed,    // Message says why (unreadable configuration, no MediaInfo library); no window
};

class TReport;

struct TOpenResult {
  TOpenStatus Status = osDeclined;
  std::optional<TReportMessage> Message;
  std::unique_ptr<TReport> Report;
};

struct TSearchResult {
  int32_t Found = -1;  // index of the line found (now the only selected line), or -1
  // "Not found" (caption) with the searched text: shown when nothing was found, after which
  // no line is selected.
  std::optional<TReportMessage> Message;
};

class TReport {
 public:
  // Opens a report of AFileName as ListLoad does, from the configuration file of the module's
  // paths (config::Paths()), and runs the first view. ALanguage, when not empty, is used instead
  // of the configuration's Language (corvina report --lang). Never throws.
  static TOpenResult Open(const std::u16string& AFileName, const TReportPlatform& APlatform,
                          const std::u16string& ALanguage = std::u16string());
  // The same with a configuration already read: ARoot is its root element (an empty node stands
  // for no configuration file).
  static TOpenResult OpenWithConfiguration(const std::u16string& AFileName, config::XmlNode ARoot,
                                           const TReportPlatform& APlatform,
                                           const std::u16string& ALanguage = std::u16string());

  ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  // ---- views ----
  // MenuID of the first view named AName (ignoring the case of A to Z); -1 when there is none.
  int32_t FindViewID(std::u16string_view AName) const;
  // Script of the first view whose MenuID is AID; "Error loading script" when there is none.
  std::u16string GetViewScript(int32_t AID) const;
  // Appends the lines of a view script run on a fresh interpreter, ending with a "Script error"
  // line when the script fails.
  void RunViewScript(const std::u16string& S);
  // Appends the lines of the library's own text report.
  void ShowStandardInform();
  void ClearLines();
  // Replaces the lines as the View mode menu does, and moves its radio mark: kStandardViewID
  // shows the standard view with the display settings in force; any other identifier runs the
  // view of that MenuID after restoring the initial display settings. Heights are derived again
  // in both cases.
  void ShowView(int32_t ACommandID);

  // ---- lines ----
  const TLines& Lines() const { return FLines; }
  // Appends a line unless the report is full; the line that fills it is followed by the line
  // that says the report was cut. False when the line was not added.
  bool AddLine(std::unique_ptr<TListData> ALine);
  // LineAddText and LineAddField: a name-and-value line, painted with the first and the second
  // line colour in turn.
  void AddInfoLine(std::u16string AName, std::u16string AData);
  // LineAddHeader: a header (ltHeader) or sub-header (ltSubHeader) line; the next info line takes
  // the first line colour again.
  void AddHeaderLine(std::u16string AText, TLineType AType);
  bool Full() const { return FFull; }
  // LineAddCover: a cover line of the file's first picture with its caption and offsets; nothing
  // when the file has no picture the decoder reads within the limits, or the row has no room.
  void AddCoverLine(std::u16string ACaption, int32_t AX, int32_t AY);

  // ---- copy, selection, search ----
  // The clipboard text of the selected lines (ASelected[i] for line i; missing entries are not
  // selected): values only, or names and values.
  std::u16string CopyText(const std::vector<bool>& ASelected, bool ANamesAndValues) const;
  // The selection after a right click on line AItem: an unselected line replaces the selection
  // (selected cover lines stay selected); a click inside the selection keeps it.
  std::vector<bool> RightClickSelection(std::vector<bool> ASelected, int32_t AItem) const;
  // ListSearchTextW: forward, ignoring case, parts of words; lcs_findfirst starts at the top,
  // otherwise after the line found last.
  TSearchResult Search(std::u16string_view AText, int32_t AFlags);

  // ---- what the report is made of ----
  const TDrawManager& Drawing() const { return *FDM; }
  // DisplayOption of the draw manager (a view's display settings).
  bool DisplayOption(const std::vector<std::u16string>& AArgs);
  const TMenuModel& Menu() const { return *FMenu; }
  const std::vector<std::unique_ptr<TViewData>>& Views() const { return FTemplates; }
  // The file's library (open on the file) and the language of the report's texts.
  media::TMediaLibrary& Library() const { return *FMediaLib; }
  const scripthost::TLangHost& Lang() const;
  int32_t SearchPos() const { return FSearchPos; }

 private:
  TReport();
  void ShowFirstView(std::optional<TReportMessage>& AMessage);
  void ResetLineBudget();

  // The window-free fields of the lister's window state.
  std::unique_ptr<media::TMediaLibrary> FMediaLib;
  std::unique_ptr<scripthost::TScriptServices> FServices;  // Replaces, Lang, Libs
  std::vector<std::unique_ptr<TViewData>> FTemplates;
  std::unique_ptr<TDrawManager> FDM;
  std::unique_ptr<TMenuModel> FMenu;
  std::unique_ptr<TCoverCache> FCovers;
  TLines FLines;
  int32_t FSearchPos = -1;
  bool FEven = false;  // the next info line takes the second line colour
  // From listeroptions/options.
  std::u16string FDefaultViewMode;
  bool FAutoViewMode = false;
  std::u16string FLanguage;
  std::u16string FFileName;
  std::u16string FExt;  // ".MKV": upper case, with its full stop
  TReportPlatform FPlatform;

  bool FFull = false;
  size_t FChars = 0;
  // The file's Cover_Data is read from the library once: it stays the same for the report's life,
  // and a large picture's text is megabytes that each cover line would copy and hash again.
  bool FCoverRead = false;
  int32_t FCoverReads = 0;

 public:
  // How often the report has read Cover_Data from the library (tests: at most once).
  int32_t CoverReads() const { return FCoverReads; }
};

// The MediaInfo version text of the last report opened in this process, shown in the popup menu.
std::u16string MediaInfoVersionText();

// The caption of the report's message about its views; the other texts are the language
// file's (lister/texts.h).
inline constexpr const char16_t* kViewMessageCaption = u"Corvina";

}  // namespace corvina::lister
