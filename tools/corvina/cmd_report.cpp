// corvina report: opens the lister's report of a file as the viewer does, optionally switches
// the view as the View mode menu does, and prints it, for a person or as JSON. The report is the
// lister's own portable core, run here without a window: fonts and brushes come from the
// portable draw backend and gdk-pixbuf on Linux, GDI and GDI+ (the window layer's own) on Windows.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "config/options.h"
#include "config/paths.h"
#include "hostapi/listplug.h"
#include "lister/cover.h"
#include "lister/draw_backend.h"
#include "lister/draw_manager.h"
#include "lister/menu_model.h"
#include "lister/report.h"
#include "media/mediainfo_dll.h"
#include "platform/filenames.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "plugin_folder.h"
#ifndef _WIN32
#include "lister/gtk2/pixbuf_decoder.h"
#else
#include "lister/win32/gdi_backend.h"
#include "lister/win32/gdiplus.h"
#endif

namespace corvina::tool {

using namespace corvina::lister;

namespace {

#if defined(_WIN32) && defined(_WIN64)
constexpr const char16_t* kListerName = u"Corvina.wlx64";
#else
constexpr const char16_t* kListerName = u"Corvina.wlx";
#endif

struct ReportOptions {
  std::u16string file;
  std::u16string config;
  std::u16string lang;
  std::u16string view;
  bool standard = false;
  bool json = false;
  bool haveSelect = false;
  std::vector<int64_t> select;
  std::vector<std::u16string> finds;
};

std::string U8(const std::u16string& s) { return text::Utf16ToUtf8(s); }
std::string J(const std::u16string& s) { return JsonString(U8(s)); }

bool ParseSelect(const std::string& list, std::vector<int64_t>& out) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string piece = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos || piece.size() > 9) return false;
    out.push_back(std::stoll(piece));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

int Parse(const std::vector<std::string>& args, ReportOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o.json = true;
    } else if (a == "--standard") {
      o.standard = true;
    } else if (a == "--config" || a == "--lang" || a == "--view" || a == "--select" || a == "--find") {
      const std::string* v = OptionValue(args, i);
      if (!v) return 2;
      std::u16string w = text::Utf8ToUtf16(*v);
      if (a == "--config") o.config = platform::AbsolutePath(w);
      else if (a == "--lang") o.lang = w;
      else if (a == "--view") o.view = w;
      else if (a == "--find") o.finds.push_back(w);
      else if (!ParseSelect(*v, o.select)) {
        std::fprintf(stderr, "corvina: --select takes line numbers separated by commas\n");
        return 2;
      } else {
        o.haveSelect = true;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "corvina: unknown option '%s'\n", a.c_str());
      return 2;
    } else if (!o.file.empty()) {
      std::fprintf(stderr, "corvina: report takes one FILE\n");
      return 2;
    } else {
      o.file = platform::AbsolutePath(text::Utf8ToUtf16(a));
    }
  }
  if (o.file.empty()) {
    std::fprintf(stderr, "corvina: report needs a FILE\n");
    return 2;
  }
  if (o.standard && !o.view.empty()) {
    std::fprintf(stderr, "corvina: give --view NAME or --standard, not both\n");
    return 2;
  }
  return 0;
}

// The module's paths as the report sees them: with --config, that file, its folder standing for
// the plugin folder; otherwise the lister module of the default plugin folder (FindDefaultPlugin)
// and its configuration, made from the sample when missing, as the module does when it is loaded.
bool SetReportPaths(const ReportOptions& o) {
  std::u16string configFile = o.config, moduleFile;
  if (configFile.empty()) {
    TDefaultPlugin d = FindDefaultPlugin(platform::FolderOf(platform::ModuleFileName()), kListerName);
    if (!d.Note.empty()) std::fprintf(stderr, "%s\n", d.Note.c_str());
    moduleFile = d.Module;
    configFile = d.Config;
  }
  if (!configFile.empty()) {
    if (!platform::FileExists(configFile)) {
      std::fprintf(stderr, "corvina: cannot read the configuration %s\n", U8(configFile).c_str());
      return false;
    }
    const std::u16string folder = platform::FolderOf(configFile);
    config::ModulePaths p = config::ComputeModulePaths(folder + kListerName);
    p.ConfigFileName = configFile;
    config::SetPaths(p);
    // As for the module commands, a MediaInfo library kept beside the module (Windows) follows it
    // into the configuration's folder when that folder has none: loaded now, it is the one the
    // report uses.
    const std::u16string own = platform::FolderOf(platform::ModuleFileName()) + config::kDefaultMediaInfoPath;
    if (!platform::FileExists(folder + config::kDefaultMediaInfoPath) && platform::FileExists(own))
      media::LoadMediaInfoLibrary(own);
    return true;
  }
  const config::ModulePaths p = config::ComputeModulePaths(moduleFile);
  if (!platform::FileExists(p.ConfigFileName) && platform::FileExists(p.SampleConfigFileName))
    platform::CopyFileNoOverwrite(p.SampleConfigFileName, p.ConfigFileName);
  config::SetPaths(p);
  return true;
}

const char* LineTypeName(TLineType t) {
  switch (t) {
    case ltHeader: return "header";
    case ltSubHeader: return "subheader";
    case ltCover: return "cover";
    default: return "info";
  }
}

std::u16string ViewName(const TReport& R) {
  const int32_t id = R.Menu().CheckedView();
  if (id == kStandardViewID) return u"Standard Inform";
  for (const auto& v : R.Views())
    if (v->MenuID == id && id != 0) return v->FName;
  // A view without a menu item (unnamed, or past the menu's range) ran.
  return u"";
}

std::string Hex(uint32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\"$%06X\"", rgb & 0xFFFFFFu);
  return buf;
}

std::string MenuJson(const std::vector<TMenuItem>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    const TMenuItem& m = items[i];
    out += (i ? ", " : "");
    out += "{\"id\": " + std::to_string(m.ID) + ", \"text\": " + J(m.Text) +
           ", \"separator\": " + (m.Kind == mkSeparator ? "true" : "false") +
           ", \"disabled\": " + (m.Disabled ? "true" : "false") + ", \"checked\": " + (m.Checked ? "true" : "false");
    if (m.Kind == mkPopup) out += ", \"items\": " + MenuJson(m.Items);
    out += "}";
  }
  return out + "]";
}

struct Search {
  std::u16string text;
  int32_t found;
};

void PrintJson(const ReportOptions& o, const TOpenResult& r, const std::u16string& copyValues,
               const std::u16string& copyAll, const std::vector<Search>& searches) {
  const TReport* R = r.Report.get();
  std::string out = "{\"file\": " + J(o.file) + ", \"shown\": " + (R ? "true" : "false") + ", \"message\": ";
  if (r.Message) out += "{\"caption\": " + J(r.Message->Caption) + ", \"text\": " + J(r.Message->Text) + "}";
  else out += "null";
  out += ", \"view\": " + (R ? J(ViewName(*R)) : std::string("null"));
  out += ", \"lines\": [";
  if (R) {
    for (size_t i = 0; i < R->Lines().size(); ++i) {
      const TListData& L = *R->Lines()[i];
      out += (i ? ",\n  " : "\n  ");
      out += "{\"type\": \"" + std::string(LineTypeName(L.LineType)) + "\", \"even\": " +
             (L.EvenLine ? "true" : "false") + ", \"name\": " + J(L.FName) + ", \"value\": " + J(L.FData) +
             ", \"cover\": ";
      if (const TListImageData* c = AsCover(&L)) {
        out += "{\"x\": " + std::to_string(c->X) + ", \"y\": " + std::to_string(c->Y) + ", \"w\": " +
               std::to_string(c->W) + ", \"h\": " + std::to_string(c->H) + ", \"full_width\": " +
               std::to_string(c->FullWidth) + ", \"full_height\": " + std::to_string(c->FullHeight) + "}";
      } else {
        out += "null";
      }
      out += "}";
    }
  }
  out += "]";
  if (R) {
    const TDrawManagerInfo& d = R->Drawing().DrawInfo;
    out += ",\n \"options\": {\"HeaderHeight\": " + std::to_string(d.HeaderHeight) +
           ", \"Header2Height\": " + std::to_string(d.SubHeaderHeight) +
           ", \"LineHeight\": " + std::to_string(d.LineHeight) +
           ", \"CoverLineHeight\": " + std::to_string(d.CoverHeight) +
           ", \"HeaderLeftMargin\": " + std::to_string(d.Options[doHeaderMargin]) +
           ", \"Header2LeftMargin\": " + std::to_string(d.Options[doSubHeaderMargin]) +
           ", \"FieldLeftMargin\": " + std::to_string(d.Options[doFieldMargin]) +
           ", \"InfoLeftMargin\": " + std::to_string(d.Options[doInfoMargin]) + "}";
    out += ",\n \"colors\": {";
    bool first = true;
    for (const TDisplayKey& k : kDisplayKeys) {
      if (k.Kind != dkColor && k.Kind != dkBkColor) continue;
      out += (first ? "" : ", ") + JsonString(k.ConfigKey) + ": " +
             Hex(k.Kind == dkColor ? d.Color[k.Index] : d.BkColor[k.Index]);
      first = false;
    }
    out += "},\n \"menu\": " + MenuJson(R->Menu().Popup());
  } else {
    out += ", \"options\": null, \"colors\": null, \"menu\": []";
  }
  out += ",\n \"copy_values\": " + J(copyValues) + ", \"copy_all\": " + J(copyAll) + ", \"searches\": [";
  for (size_t i = 0; i < searches.size(); ++i)
    out += (i ? ", " : "") + std::string("{\"text\": ") + J(searches[i].text) + ", \"found\": " +
           std::to_string(searches[i].found) + "}";
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
}

void PrintText(const TOpenResult& r, const std::vector<Search>& searches) {
  const TReport* R = r.Report.get();
  if (!R) return;
  size_t width = 0;
  for (const auto& L : R->Lines())
    if (L->LineType == ltInfo || L->LineType == ltInfoEven) width = std::max(width, L->FName.size());
  width = std::min<size_t>(width, 40);
  std::printf("[%s]\n", U8(ViewName(*R)).c_str());
  for (const auto& L : R->Lines()) {
    std::string name = U8(L->FName);
    switch (L->LineType) {
      case ltHeader: std::printf("%s\n", name.c_str()); break;
      case ltSubHeader: std::printf("  %s\n", name.c_str()); break;
      case ltCover: {
        const TListImageData* c = AsCover(L.get());
        std::printf("    %s[picture %dx%d, shown %dx%d]\n", name.empty() ? "" : (name + " ").c_str(), c->FullWidth,
                    c->FullHeight, c->W, c->H);
        break;
      }
      default: {
        // Pad by characters, not bytes, so that names outside ASCII line up as well.
        std::string pad(L->FName.size() < width ? width - L->FName.size() : 0, ' ');
        std::printf("    %s%s  %s\n", name.c_str(), pad.c_str(), U8(L->FData).c_str());
      }
    }
  }
  for (const auto& s : searches) {
    if (s.found < 0) std::printf("find %s: not found\n", U8(s.text).c_str());
    else std::printf("find %s: line %d\n", U8(s.text).c_str(), s.found);
  }
}

}  // namespace

int RunReport(const std::vector<std::string>& args) {
  ReportOptions o;
  if (int rc = Parse(args, o)) return rc;
  if (!SetReportPaths(o)) return 1;

#ifndef _WIN32
  TPortableDrawBackend portable;
  TDrawBackend& backend = portable;
  std::unique_ptr<TPictureDecoder> owned = gtk2::CreatePixbufDecoder();
  TPictureDecoder* decoder = owned.get();
#else
  // The window layer's own: fonts measured by GDI, covers decoded by GDI+, as in the lister.
  TDrawBackend& backend = lister::win32::GdiDrawBackend();
  TPictureDecoder* decoder = lister::win32::GdiPictureDecoder();
#endif
  TOpenResult r = TReport::Open(o.file, TReportPlatform{&backend, decoder}, o.lang);

  std::u16string copyValues, copyAll;
  std::vector<Search> searches;
  if (TReport* R = r.Report.get()) {
    if (o.standard) {
      R->ShowView(kStandardViewID);
    } else if (!o.view.empty()) {
      const int32_t id = R->FindViewID(o.view);
      if (id <= 0) {
        std::fprintf(stderr, "corvina: the View mode menu has no view named %s\n", U8(o.view).c_str());
        return 1;
      }
      R->ShowView(id);
    }
    std::vector<bool> selected(R->Lines().size(), !o.haveSelect);
    for (int64_t i : o.select)
      if (i >= 0 && static_cast<size_t>(i) < selected.size()) selected[static_cast<size_t>(i)] = true;
    copyValues = R->CopyText(selected, false);
    copyAll = R->CopyText(selected, true);
    for (size_t i = 0; i < o.finds.size(); ++i) {
      TSearchResult s = R->Search(o.finds[i], i == 0 ? hostapi::lcs_findfirst : 0);
      searches.push_back({o.finds[i], s.Found});
    }
  }

  if (o.json) PrintJson(o, r, copyValues, copyAll, searches);
  else PrintText(r, searches);
  if (r.Message && !o.json)
    std::fprintf(stderr, "%s: %s\n", U8(r.Message->Caption).c_str(), U8(r.Message->Text).c_str());
  switch (r.Status) {
    case osShown: return 0;
    case osDeclined: return 2;
    default: return 1;
  }
}

}  // namespace corvina::tool
