// The lister's own texts: each an identifier of the language file and the English a user reads
// when no language file translates it (the same English the bundled file's [ENG] holds). A text
// with placeholders (%1, %2) is a whole message, so that a translation may order its words and
// punctuation as its language does.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace corvina::scripthost {
class TLangHost;
}

namespace corvina::lister {

struct TUiText {
  std::u16string_view Key;
  std::u16string_view English;
};

// The context menu; the shortcut names are texts too (German Windows writes Strg+C).
inline constexpr TUiText kCopyDataText{u"Copy data", u"Copy values"};
inline constexpr TUiText kCopyAllText{u"Copy all", u"Copy names and values"};
inline constexpr TUiText kCopyDataShortcut{u"Ctrl+C", u"Ctrl+C"};
inline constexpr TUiText kCopyAllShortcut{u"Ctrl+Alt+C", u"Ctrl+Alt+C"};
inline constexpr TUiText kViewModeText{u"View mode", u"View"};
inline constexpr TUiText kStandardInformText{u"Standard Inform", u"MediaInfo report"};

// The message of a default view that names no view: %1 is the name as configured.
inline constexpr TUiText kViewNotFoundText{u"View not found", u"There is no view named:\"%1\""};
inline constexpr TUiText kStandardShownText{u"Standard Inform is shown", u"MediaInfo's own report is shown instead."};
// The two parts of that message in language files made before it was one text: the name and a
// full stop are put after them.
inline constexpr std::u16string_view kOldViewNotFoundKey = u"Can't found view mode";
inline constexpr std::u16string_view kOldStandardShownKey = u"Standard Inform will be shown";

inline constexpr TUiText kConfigErrorCaptionText{u"Error", u"Error"};
inline constexpr TUiText kConfigErrorMessage{u"Error reading configuration file!", u"Error reading configuration file!"};
inline constexpr TUiText kNoLibraryCaptionText{u"Corvina: Error!", u"Corvina: Error!"};
inline constexpr TUiText kNoLibraryMessage{u"Can't find MediaInfo.dll", u"Can't find MediaInfo.dll"};
inline constexpr TUiText kNotFoundCaptionText{u"Not found", u"Not found"};
inline constexpr TUiText kScriptErrorText{u"Script error", u"Script error"};
inline constexpr TUiText kReportCutText{u"Report cut", u"Report cut"};
// %1 and %2: the report's bounds, lines and characters.
inline constexpr TUiText kReportCutDetail{u"Report cut detail", u"the view added more than %1 lines or %2 characters"};

// The translation of AText, English's, or AText's own English.
std::u16string Translate(const scripthost::TLangHost& ALang, const TUiText& AText);
// ATemplate with %1 ... %9 replaced by the arguments in order, in one pass (an argument's own
// "%2" stays as it is); "%%" is one "%", and a placeholder without its argument is left.
std::u16string FillPlaceholders(std::u16string_view ATemplate, std::initializer_list<std::u16string_view> AArgs);

}  // namespace corvina::lister
