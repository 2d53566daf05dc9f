// A plugin folder of the lister tests: a temporary folder holding a configuration, made the
// module's folder for the report, with the real MediaInfo library, the fixtures and the window
// system's stand-ins (the portable draw backend; the gdk-pixbuf decoder on Linux, GDI+ on Windows).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/options.h"
#include "config/paths.h"
#include "lister/cover.h"
#include "lister/draw_backend.h"
#include "lister/report.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "support/test_env.h"
#ifndef _WIN32
#include "lister/gtk2/pixbuf_decoder.h"
#else
#include "lister/win32/gdiplus.h"
#endif

namespace corvina::lister::testing {

using testsupport::HostPath;
// The variable NAME or the build's default, as a path of this system.
inline std::u16string EnvOr(const char* name, const char* fallback) { return HostPath(testsupport::EnvOr(name, fallback)); }
inline std::u16string MediaInfoPath() { return EnvOr("CORVINA_TEST_MEDIAINFO", CORVINA_TEST_MEDIAINFO_DEFAULT); }
inline std::u16string Fixture(const std::u16string& name) {
  return EnvOr("CORVINA_TEST_FIXTURES", CORVINA_TEST_FIXTURES_DEFAULT) + platform::kPathDelimiter + name;
}

// The picture decoder of this build's window layer; null where the tests have none.
inline TPictureDecoder* TestDecoder() {
#ifndef _WIN32
  static std::unique_ptr<TPictureDecoder> decoder = gtk2::CreatePixbufDecoder();
  return decoder.get();
#else
  return lister::win32::GdiPictureDecoder();
#endif
}

// `options` with the test library; APart goes inside the root after it.
inline std::string Config(const std::string& APart, const std::string& AFormats = "MKV,MP3,MP4,FLAC,WAV") {
  return "<Corvina><options><Formats>" + AFormats + "</Formats><MediaInfoPath>" + text::U8(MediaInfoPath()) +
         "</MediaInfoPath></options>" + APart + "</Corvina>";
}

// A language file's bytes: UTF-16 LE with its mark, as the bundled one is saved.
inline std::string Utf16Le(std::u16string_view AText) {
  std::string out = "\xFF\xFE";
  for (char16_t c : AText) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

class PluginFolder {
 public:
  PluginFolder() {
    auto dir = platform::CreateTempDirectory(u"corvina-lister-");
    EXPECT_TRUE(dir.has_value());
    FFolder = dir.value_or(u"") + platform::kPathDelimiter;
    config::SetPaths(config::ComputeModulePaths(FFolder + u"Corvina.wlx"));
    config::ResetOptionsForTesting();
  }
  ~PluginFolder() { platform::RemoveTree(FFolder); }
  PluginFolder(const PluginFolder&) = delete;
  PluginFolder& operator=(const PluginFolder&) = delete;

  void Write(const std::u16string& AName, const std::string& ABytes) {
    ASSERT_TRUE(platform::WriteFileBytes(FFolder + AName, ABytes));
  }
  void WriteConfig(const std::string& AXml) { Write(u"Corvina.xml", AXml); }
  const std::u16string& Folder() const { return FFolder; }

  // Opens a report of a fixture (or of any path given whole) as ListLoad does.
  // ALanguage as corvina report --lang gives it; empty: the configuration's or the host's.
  TOpenResult Open(const std::u16string& AFile, const std::u16string& ALanguage = std::u16string()) {
    config::ResetOptionsForTesting();
    const std::u16string path = AFile.find(platform::kPathDelimiter) == std::u16string::npos ? Fixture(AFile) : AFile;
    return TReport::Open(path, TReportPlatform{&Backend, TestDecoder()}, ALanguage);
  }

  TPortableDrawBackend Backend;

 private:
  std::u16string FFolder;
};

// A line as one short text: H: header, S: sub-header, I/i: info line (EvenLine false/true) with
// name=value, C: cover with caption and W x H.
inline std::string Describe(const TListData& L) {
  switch (L.LineType) {
    case ltHeader: return "H:" + text::U8(L.FName);
    case ltSubHeader: return "S:" + text::U8(L.FName);
    case ltCover: {
      const auto* c = AsCover(&L);
      return "C:" + text::U8(L.FName) + "@" + std::to_string(c->X) + "," + std::to_string(c->Y) + ":" +
             std::to_string(c->W) + "x" + std::to_string(c->H);
    }
    default: return std::string(L.EvenLine ? "i:" : "I:") + text::U8(L.FName) + "=" + text::U8(L.FData);
  }
}
inline std::string Describe(const TReport& R) {
  std::string out;
  for (const auto& L : R.Lines()) {
    if (!out.empty()) out += '|';
    out += Describe(*L);
  }
  return out;
}

}  // namespace corvina::lister::testing
