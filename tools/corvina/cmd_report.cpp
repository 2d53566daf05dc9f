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
// SetReportPaths appends this name to a folder to compute the module's paths. With --config, no
// check is made that a module of that name is in the folder.
constexpr const char16_t* kListerName = u"Corvina.wlx64";
#else
constexpr const char16_t* kListerName = u"Corvina.wlx";
#endif

struct TReportOptions {
  std::u16string File;
  std::u16string Config;
  std::u16string Lang;
  std::u16string View;
  bool Standard = false;
  bool Json = false;
  bool HaveSelect = false;
  std::vector<int64_t> Select;
  std::vector<std::u16string> Finds;
};

std::string U8(const std::u16string& s) { return text::Utf16ToUtf8(s); }
std::string J(const std::u16string& s) { return JsonString(U8(s)); }

// Reads a list such as "0,3,12" into out. Nine digits at most keeps std::stoll from throwing. On
// false, out may already hold the numbers before the bad piece, so the caller must give up, as
// Parse does.
bool ParseSelect(const std::string& list, std::vector<int64_t>& out) {
  size_t start = 0;
  // The <= lets a trailing comma be noticed: in "3," the second round starts at 2, the length of
  // the list, finds an empty piece and returns false. An empty list fails in the same way in the
  // first round.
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

int Parse(const std::vector<std::string>& args, TReportOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o.Json = true;
    } else if (a == "--standard") {
      o.Standard = true;
    } else if (a == "--config" || a == "--lang" || a == "--view" || a == "--select" || a == "--find") {
      const std::string* v = OptionValue(args, i);
      if (!v) return 2;
      std::u16string w = text::Utf8ToUtf16(*v);
      if (a == "--config") o.Config = platform::AbsolutePath(w);
      else if (a == "--lang") o.Lang = w;
      else if (a == "--view") o.View = w;
      else if (a == "--find") o.Finds.push_back(w);
      else if (!ParseSelect(*v, o.Select)) {
        std::fprintf(stderr, "corvina: --select takes line numbers separated by commas\n");
        return 2;
      } else {
        o.HaveSelect = true;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "corvina: unknown option '%s'\n", a.c_str());
      return 2;
    } else if (!o.File.empty()) {
      std::fprintf(stderr, "corvina: report takes one FILE\n");
      return 2;
    } else {
      o.File = platform::AbsolutePath(text::Utf8ToUtf16(a));
    }
  }
  if (o.File.empty()) {
    std::fprintf(stderr, "corvina: report needs a FILE\n");
    return 2;
  }
  if (o.Standard && !o.View.empty()) {
    std::fprintf(stderr, "corvina: give --view NAME or --standard, not both\n");
    return 2;
  }
  return 0;
}

// The module's paths as the report sees them: with --config, that file, its folder standing for
// the plugin folder; otherwise the lister module of the default plugin folder (FindDefaultPlugin)
// and its configuration, made from the sample when missing, as the module does when it is loaded.
bool SetReportPaths(const TReportOptions& o) {
  std::u16string configFile = o.Config, moduleFile;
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

// Plain and even info lines both come out as "info"; the JSON output gives the evenness in a key
// of its own.
const char* LineTypeName(TLineType t) {
  switch (t) {
    case ltHeader: return "header";
    case ltSubHeader: return "subheader";
    case ltCover: return "cover";
    default: return "info";
  }
}

std::u16string ViewName(const TReport& report) {
  const int32_t id = report.Menu().CheckedView();
  if (id == kStandardViewID) return u"Standard Inform";
  for (const auto& v : report.Views())
    if (v->MenuID == id && id != 0) return v->FName;
  // A view without a menu item (unnamed, or past the menu's range) ran.
  return u"";
}

// Returns the value with its JSON quotes, so callers must not quote it again. The mask keeps the
// low 24 bits, which makes six digits at most: 0xFF0012AB gives "$0012AB". The text needs ten of
// the buffer's bytes with its end.
std::string Hex(uint32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\"$%06X\"", rgb & 0xFFFFFFu);
  return buf;
}

// Calls itself for submenus, so the output nests as deeply as the menu does. Only popup items have
// an "items" key.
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

struct TSearch {
  std::u16string Text;
  int32_t Found;
};

void PrintJson(const TReportOptions& o, const TOpenResult& r, const std::u16string& copyValues,
               const std::u16string& copyAll, const std::vector<TSearch>& searches) {
  const TReport* report = r.Report.get();
  std::string out = "{\"file\": " + J(o.File) + ", \"shown\": " + (report ? "true" : "false") + ", \"message\": ";
  if (r.Message) out += "{\"caption\": " + J(r.Message->Caption) + ", \"text\": " + J(r.Message->Text) + "}";
  else out += "null";
  out += ", \"view\": " + (report ? J(ViewName(*report)) : std::string("null"));
  out += ", \"lines\": [";
  if (report) {
    for (size_t i = 0; i < report->Lines().size(); ++i) {
      const TListData& line = *report->Lines()[i];
      out += (i ? ",\n  " : "\n  ");
      out += "{\"type\": \"" + std::string(LineTypeName(line.LineType)) + "\", \"even\": " +
             (line.EvenLine ? "true" : "false") + ", \"name\": " + J(line.FName) + ", \"value\": " + J(line.FData) +
             ", \"cover\": ";
      if (const TListImageData* c = AsCover(&line)) {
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
  if (report) {
    const TDrawManagerInfo& d = report->Drawing().DrawInfo;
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
    out += "},\n \"menu\": " + MenuJson(report->Menu().Popup());
  } else {
    out += ", \"options\": null, \"colors\": null, \"menu\": []";
  }
  out += ",\n \"copy_values\": " + J(copyValues) + ", \"copy_all\": " + J(copyAll) + ", \"searches\": [";
  for (size_t i = 0; i < searches.size(); ++i)
    out += (i ? ", " : "") + std::string("{\"text\": ") + J(searches[i].Text) + ", \"found\": " +
           std::to_string(searches[i].Found) + "}";
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
}

void PrintText(const TOpenResult& r, const std::vector<TSearch>& searches) {
  const TReport* report = r.Report.get();
  if (!report) return;
  size_t width = 0;
  for (const auto& line : report->Lines())
    if (line->LineType == ltInfo || line->LineType == ltInfoEven) width = std::max(width, line->FName.size());
  width = std::min<size_t>(width, 40);
  std::printf("[%s]\n", U8(ViewName(*report)).c_str());
  for (const auto& line : report->Lines()) {
    std::string name = U8(line->FName);
    switch (line->LineType) {
      case ltHeader: std::printf("%s\n", name.c_str()); break;
      case ltSubHeader: std::printf("  %s\n", name.c_str()); break;
      case ltCover: {
        const TListImageData* c = AsCover(line.get());
        std::printf("    %s[picture %dx%d, shown %dx%d]\n", name.empty() ? "" : (name + " ").c_str(), c->FullWidth,
                    c->FullHeight, c->W, c->H);
        break;
      }
      default: {
        // Pad by characters, not bytes, so that names outside ASCII line up as well.
        std::string pad(line->FName.size() < width ? width - line->FName.size() : 0, ' ');
        std::printf("    %s%s  %s\n", name.c_str(), pad.c_str(), U8(line->FData).c_str());
      }
    }
  }
  for (const auto& s : searches) {
    if (s.Found < 0) std::printf("find %s: not found\n", U8(s.Text).c_str());
    else std::printf("find %s: line %d\n", U8(s.Text).c_str(), s.Found);
  }
}

}  // namespace

int RunReport(const std::vector<std::string>& args) {
  TReportOptions o;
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
  TOpenResult r = TReport::Open(o.File, TReportPlatform{&backend, decoder}, o.Lang);

  std::u16string copyValues, copyAll;
  std::vector<TSearch> searches;
  if (TReport* report = r.Report.get()) {
    if (o.Standard) {
      report->ShowView(kStandardViewID);
    } else if (!o.View.empty()) {
      const int32_t id = report->FindViewID(o.View);
      if (id <= 0) {
        std::fprintf(stderr, "corvina: the View mode menu has no view named %s\n", U8(o.View).c_str());
        return 1;
      }
      report->ShowView(id);
    }
    std::vector<bool> selected(report->Lines().size(), !o.HaveSelect);
    for (int64_t i : o.Select)
      if (i >= 0 && static_cast<size_t>(i) < selected.size()) selected[static_cast<size_t>(i)] = true;
    copyValues = report->CopyText(selected, false);
    copyAll = report->CopyText(selected, true);
    for (size_t i = 0; i < o.Finds.size(); ++i) {
      TSearchResult s = report->Search(o.Finds[i], i == 0 ? hostapi::lcs_findfirst : 0);
      searches.push_back({o.Finds[i], s.Found});
    }
  }

  if (o.Json) PrintJson(o, r, copyValues, copyAll, searches);
  else PrintText(r, searches);
  if (r.Message && !o.Json)
    std::fprintf(stderr, "%s: %s\n", U8(r.Message->Caption).c_str(), U8(r.Message->Text).c_str());
  switch (r.Status) {
    case osShown: return 0;
    case osDeclined: return 2;
    default: return 1;
  }
}

}  // namespace corvina::tool
