// Opening a report (the lister's load sequence without its windows), the standard view, view
// runs and view switching.
#include "lister/report.h"

#include <mutex>

#include "config/options.h"
#include "config/paths.h"
#include "config/xml.h"
#include "lister/cover.h"
#include "lister/draw_manager.h"
#include "lister/menu_model.h"
#include "lister/preview.h"
#include "lister/simple_str_list.h"
#include "lister/texts.h"
#include "lister/view_script.h"
#include "lister/views.h"
#include "media/library_options.h"
#include "media/media_library.h"
#include "media/mediainfo_dll.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "scripthost/services.h"

namespace corvina::lister {

namespace {

std::mutex g_versionLock;
std::u16string g_version;

void SetVersionText(std::u16string AVersion) {
  std::lock_guard<std::mutex> lock(g_versionLock);
  g_version = std::move(AVersion);
}

// MediaInfo ends the lines of its text report with LF on Linux and CR LF on Windows; the standard
// view splits at CR LF, so LF alone is made CR LF first and every build gives the same lines.
std::u16string WithCrLf(const std::u16string& AText) {
  std::u16string out;
  out.reserve(AText.size() + AText.size() / 16);
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == u'\n' && (i == 0 || AText[i - 1] != u'\r')) out += u'\r';
    out += AText[i];
  }
  return out;
}

std::u16string ReportCutText(const scripthost::TLangHost& ALang) {
  return FillPlaceholders(Translate(ALang, kReportCutDetail), {text::Utf8ToUtf16(std::to_string(kMaxReportLines)),
                                                               text::Utf8ToUtf16(std::to_string(kMaxReportChars))});
}

// The language of a report: ALanguage, or the host's when empty, from the plugin folder's
// language file and the module's own.
void LoadReportLanguage(scripthost::TScriptServices& AServices, const std::u16string& ALanguage) {
  const auto& paths = config::Paths();
  AServices.LoadLanguage(ALanguage, {paths.PluginPath + scripthost::kLangFileName, paths.ModuleLangFileName});
}

// The configuration could not be read, so the message's language is the one given or the
// host's. It is shown from a failure's handler: it fails over to the English text.
TReportMessage ConfigError(const std::u16string& ALanguage) {
  try {
    scripthost::TScriptServices services;
    LoadReportLanguage(services, ALanguage);
    return {Translate(services.Lang, kConfigErrorCaptionText), Translate(services.Lang, kConfigErrorMessage), miNone};
  } catch (...) {
    return {std::u16string(kConfigErrorCaptionText.English), std::u16string(kConfigErrorMessage.English), miNone};
  }
}

// A report that failed to open, with the message that says why; the one form every failure takes.
TOpenResult Failed(TReportMessage AMessage) {
  TOpenResult result;
  result.Status = osFailed;
  result.Message = std::move(AMessage);
  return result;
}

}  // namespace

std::u16string MediaInfoVersionText() {
  std::lock_guard<std::mutex> lock(g_versionLock);
  return g_version;
}

TReport::TReport() : FServices(std::make_unique<scripthost::TScriptServices>()) {}

TReport::~TReport() { ClearLines(); }

// ---- opening ----

TOpenResult TReport::Open(const std::u16string& AFileName, const TReportPlatform& APlatform,
                          const std::u16string& ALanguage) {
  try {
    // A file without an extension is declined before the configuration is read.
    if (config::ExtensionOf(AFileName).empty()) return TOpenResult{};
    // Without a configuration file (normally made from the sample when the module loads) the
    // report opens with the built-in options, display settings and the standard view.
    const auto& paths = config::Paths();
    config::XmlDocument doc;
    if (platform::FileExists(paths.ConfigFileName) && !doc.LoadFile(paths.ConfigFileName)) {
      return Failed(ConfigError(ALanguage));
    }
    return OpenWithConfiguration(AFileName, doc.Root(), APlatform, ALanguage);
  } catch (...) {
    return Failed(ConfigError(ALanguage));
  }
}

TOpenResult TReport::OpenWithConfiguration(const std::u16string& AFileName, config::XmlNode ARoot,
                                           const TReportPlatform& APlatform, const std::u16string& ALanguage) {
  TOpenResult result;
  try {
    const std::u16string ext = platform::UpperCaseUnicode(config::ExtensionOf(AFileName));
    if (ext.empty() || APlatform.Draw == nullptr) return result;

    std::unique_ptr<TReport> R(new TReport());
    R->FFileName = AFileName;
    R->FExt = ext;
    R->FPlatform = APlatform;
    {
      config::XmlNode root = ARoot;
      try {
        config::ReadOptions(config::ChildElement(root, "options"));
        if (config::Options().Formats.find(ext + u"|") == std::u16string::npos) return result;
        R->FDM = std::make_unique<TDrawManager>(*APlatform.Draw);
        R->FDM->SetDefaults();
        config::XmlNode lister = config::ChildElement(root, "listeroptions");
        // The lister's options first: a reader's error below is told in the configured language.
        if (config::XmlNode options = lister ? config::ChildElement(lister, "options") : config::XmlNode()) {
          R->FDefaultViewMode = text::Utf8ToUtf16(config::ReadChildText(options, "DefaultViewMode", ""));
          R->FAutoViewMode = config::ReadChildBool(options, "AutoViewMode", false);
          R->FLanguage = text::Utf8ToUtf16(config::ReadChildText(options, "Language", ""));
        }
        R->FServices->ReadLists(root);
        R->FServices->ReadFuncLibs(root);
        if (lister) {
          R->FDM->LoadDisplay(config::ChildElement(lister, "display"));
          ReadViews(config::ChildElement(lister, "views"), R->FTemplates);
        }
      } catch (...) {
        return Failed(ConfigError(!ALanguage.empty() ? ALanguage : R->FLanguage));
      }
    }
    if (!ALanguage.empty()) R->FLanguage = ALanguage;
    R->FDM->SaveInitialSet();
    // Before the library: its message is in the user's language too.
    LoadReportLanguage(*R->FServices, R->FLanguage);

    const auto& opts = config::Options();
    // A library the process loaded before stays loaded and is used whatever the path says.
    const std::u16string library =
        config::ResolveLibraryFile(opts.MediaInfoPath, opts.MediaInfoPathText).value_or(std::u16string());
    if (!media::LoadMediaInfoLibrary(library)) {
      const auto& lang = R->FServices->Lang;
      return Failed(TReportMessage{Translate(lang, kNoLibraryCaptionText), Translate(lang, kNoLibraryMessage), miStop});
    }
    R->FMediaLib = std::make_unique<media::TMediaLibrary>(library);
    media::ApplyConfiguredOptions(*R->FMediaLib);
    R->FMediaLib->Option(u"Cover_Data", u"base64");
    R->FMediaLib->LoadFile(AFileName);
    // One library serves the whole process, so its version text is asked for once.
    if (MediaInfoVersionText().empty()) SetVersionText(R->FMediaLib->Option(u"Info_Version", u""));

    // The View mode items give the named views their identifiers.
    R->FMenu = std::make_unique<TMenuModel>();
    std::vector<std::u16string> names;
    names.reserve(R->FTemplates.size());
    for (const auto& v : R->FTemplates) names.push_back(v->FName);
    R->FMenu->Build(R->FServices->Lang, names, MediaInfoVersionText());
    for (size_t i = 0; i < R->FTemplates.size(); ++i) R->FTemplates[i]->MenuID = R->FMenu->MenuIDs()[i];
    R->FCovers = std::make_unique<TCoverCache>(APlatform.Pictures);

    R->ShowFirstView(result.Message);
    R->FDM->CalcLineHeights();
    result.Status = osShown;
    result.Report = std::move(R);
  } catch (...) {
    // Nothing a file or a configuration holds may end the host: an unexpected failure is
    // reported as a configuration that could not be read.
    result = Failed(ConfigError(ALanguage));
  }
  return result;
}

void TReport::ShowFirstView(std::optional<TReportMessage>& AMessage) {
  // The first view of the name found runs itself, not the view its MenuID leads to: a view past
  // the menu's identifiers has MenuID 0, like an unnamed one, and GetViewScript(0) would run the
  // first of those. Within the menu's range both ways run the same view.
  if (FAutoViewMode) {
    if (const TViewData* v = ViewForExtension(FTemplates, FExt)) {
      const TViewData* first = FindView(FTemplates, v->FName);
      RunViewScript(first->Script);
      FMenu->CheckView(first->MenuID);
      return;
    }
  }
  if (!FDefaultViewMode.empty()) {
    if (const TViewData* first = FindView(FTemplates, FDefaultViewMode)) {
      RunViewScript(first->Script);
      FMenu->CheckView(first->MenuID);
      return;
    }
    const auto& lang = FServices->Lang;
    std::u16string text;
    if (!lang.Has(kViewNotFoundText.Key) && lang.Has(kOldViewNotFoundKey))
      text = lang.Get(kOldViewNotFoundKey) + u":\"" + FDefaultViewMode + u"\"\r\n\r\n" + lang.Get(kOldStandardShownKey) + u".";
    else
      text = FillPlaceholders(Translate(lang, kViewNotFoundText), {FDefaultViewMode}) + u"\r\n\r\n" +
             Translate(lang, kStandardShownText);
    AMessage = TReportMessage{kViewMessageCaption, std::move(text), miInformation};
  }
  ShowStandardInform();
  FMenu->CheckView(kStandardViewID);
}

// ---- views ----

int32_t TReport::FindViewID(std::u16string_view AName) const { return lister::FindViewID(FTemplates, AName); }

std::u16string TReport::GetViewScript(int32_t AID) const { return lister::GetViewScript(FTemplates, AID); }

const scripthost::TLangHost& TReport::Lang() const { return FServices->Lang; }

bool TReport::DisplayOption(const std::vector<std::u16string>& AArgs) { return FDM->DisplayOption(AArgs); }

void TReport::AddInfoLine(std::u16string AName, std::u16string AData) {
  auto line = std::make_unique<TListData>(ltInfo, std::move(AName), std::move(AData));
  line->EvenLine = FEven;
  FEven = !FEven;
  AddLine(std::move(line));
}

void TReport::AddHeaderLine(std::u16string AText, TLineType AType) {
  AddLine(std::make_unique<TListData>(AType, std::move(AText), std::u16string()));
  FEven = false;
}

void TReport::RunViewScript(const std::u16string& S) {
  TPasCalcH calc;
  calc.Handles = this;
  FServices->Attach(calc);
  FEven = false;
  calc.FixCPFields.clear();
  RegisterListerFunctions(calc);
  if (!calc.Execute(S)) {
    // The error line is appended even to a full report: it is the one line that says why the
    // view stopped.
    FLines.push_back(std::make_unique<TListData>(ltInfo, Translate(FServices->Lang, kScriptErrorText),
                                                calc.ErrMsg + u" (" + calc.ErrLine + u")"));
  }
}

void TReport::ShowStandardInform() {
  TSimpleStringList pieces;
  pieces.AddDelimitedText(WithCrLf(FMediaLib ? FMediaLib->Inform() : std::u16string()), u"\r\n");
  FEven = false;
  for (int32_t i = 0; i < pieces.Count(); ++i) {
    const std::u16string& piece = pieces.Get(i);
    if (piece.empty()) continue;
    auto line = std::make_unique<TListData>();
    line->EvenLine = FEven;
    FEven = !FEven;
    const size_t colon = piece.find(u':');
    if (colon == std::u16string::npos) {
      line->FName = piece;
      line->LineType = ltHeader;
      FEven = false;
    } else {
      line->FName = std::u16string(script::TrimBlanks(std::u16string_view(piece).substr(0, colon)));
      line->FData = std::u16string(script::TrimBlanks(std::u16string_view(piece).substr(colon + 1)));
      line->LineType = ltInfo;
    }
    if (!AddLine(std::move(line))) break;
  }
}

void TReport::ClearLines() {
  FLines.clear();
  ResetLineBudget();
}

void TReport::ResetLineBudget() {
  FFull = false;
  FChars = 0;
}

void TReport::ShowView(int32_t ACommandID) {
  FMenu->CheckView(ACommandID);
  ClearLines();
  if (ACommandID == kStandardViewID) {
    ShowStandardInform();
  } else {
    FDM->LoadInitialSet();
    RunViewScript(GetViewScript(ACommandID));
  }
  FDM->CalcLineHeights();
}

// ---- lines ----

bool TReport::AddLine(std::unique_ptr<TListData> ALine) {
  if (FFull) return false;
  FChars += ALine->FName.size() + ALine->FData.size();
  if (FLines.size() + 1 >= kMaxReportLines || FChars > kMaxReportChars) {
    // The line that would pass a bound is dropped; the notice takes the last place.
    FFull = true;
    FLines.push_back(std::make_unique<TListData>(ltInfo, Translate(FServices->Lang, kReportCutText),
                                                ReportCutText(FServices->Lang)));
    return false;
  }
  FLines.push_back(std::move(ALine));
  return true;
}

void TReport::AddCoverLine(std::u16string ACaption, int32_t AX, int32_t AY) {
  if (FFull || !FCovers) return;
  const int32_t rowHeight = TDrawManager::CoverRowHeight(FDM->DrawInfo.Options[doCoverHeight]);
  std::optional<TCoverLine> cover;
  if (FCoverRead) {
    cover = FCovers->PrepareLast(rowHeight, AX, AY);
  } else {
    FCoverRead = true;
    ++FCoverReads;
    const std::u16string data = ReadCoverData(*FMediaLib);
    if (data.empty()) return;
    cover = FCovers->Prepare(data, rowHeight, AX, AY);
  }
  if (!cover) return;
  auto line = std::make_unique<TListImageData>();
  line->FName = std::move(ACaption);
  line->Cover = cover->Cover;
  line->FullCover = cover->FullCover;
  line->X = cover->X;
  line->Y = cover->Y;
  line->W = cover->W;
  line->H = cover->H;
  line->FullWidth = cover->FullWidth;
  line->FullHeight = cover->FullHeight;
  AddLine(std::move(line));
}

}  // namespace corvina::lister
