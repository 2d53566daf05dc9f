// TMediaLibrary and the binding against the real MediaInfo library and the media fixtures, and
// the failure paths through stand-in libraries.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <vector>

#include "media/media_library.h"
#include "media/mediainfo_dll.h"
#include "media_test_env.h"

namespace corvina::media {
namespace {

using testing::DoublePath;
using testing::Fixture;
using testing::kGiveInstances;
using testing::MediaInfoPath;
using testing::UseLibrary;
using text::U16;
using text::U8;

class RealLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(UseLibrary(MediaInfoPath())) << U8(MediaInfoPath()); }
  void SetUp() override { ASSERT_TRUE(lib.Loaded()); }
  TMediaLibrary lib{MediaInfoPath()};
};

TEST_F(RealLibrary, ValuesOfTheFixtures) {
  struct Case {
    const char16_t* file;
    TMIStreamKind kind;
    intptr_t stream;
    const char16_t* param;
    TMIInfo info;
    const char16_t* expected;
  };
  const Case cases[] = {
      // Several streams of a kind are joined in stream order, each read as text, whatever info
      // kind was asked for.
      {u"movie.mkv", Stream_Audio, -1, u"Language", Info_Text, u"en|de"},
      {u"movie.mkv", Stream_Audio, -1, u"Language", Info_Name, u"en|de"},
      {u"movie.mkv", Stream_Audio, -1, u"BitRate", Info_Text, u"|"},
      {u"movie.mkv", Stream_Audio, 1, u"Language", Info_Text, u"de"},
      {u"movie.mkv", Stream_Video, 0, u"Width", Info_Text, u"320"},
      {u"movie.mkv", Stream_Video, 0, u"Width", Info_Measure_Text, u" pixel"},
      {u"movie.mkv", Stream_Video, -1, u"FrameRate", Info_Text, u"25.000"},
      {u"movie.mkv", Stream_General, 0, u"Title", Info_Text, u"Corvina test movie"},
      // No stream of the kind: "StreamCount" is empty, read as one stream, whose value is empty.
      {u"image.png", Stream_Audio, -1, u"Format", Info_Text, u""},
      {u"song.mp3", Stream_Audio, -1, u"SamplingRate", Info_Text, u"44100"},
      {u"song.mp3", Stream_General, 0, u"Performer", Info_Text, u"Test Artist"},
      {u"song.mp3", Stream_General, 0, u"NoSuchParameter", Info_Text, u""},
      {u"song.mp3", Stream_Video, 3, u"Width", Info_Text, u""},
      {u"notmedia.mkv", Stream_General, 0, u"FileSize", Info_Text, u"277"},
      // Non-ASCII text in both directions of the wide-character conversion.
      {u"cyrillic.mp3", Stream_General, 0, u"Title", Info_Text, u"\u00CF\u00F0\u00E8\u00E2\u00E5\u00F2 \u00EC\u00E8\u00F0"},
      {u"Тест.mp3", Stream_General, 0, u"Title", Info_Text, u"Тест"},
      // An ASF title with a character outside the Basic Multilingual Plane (U+1F3B9).
      {u"emoji.wma", Stream_General, 0, u"Title", Info_Text, u"WMA \U0001F3B9 keys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(std::u16string(c.file) + u" " + c.param + u" stream " + U16(std::to_string(c.stream))));
    ASSERT_TRUE(lib.LoadFile(Fixture(c.file)));
    EXPECT_EQ(U8(lib.GetValue(c.param, c.kind, c.stream, c.info)), U8(c.expected));
  }
}

TEST_F(RealLibrary, KindThatDoesNotExistReadsEmpty) {
  ASSERT_TRUE(lib.LoadFile(Fixture(u"movie.mkv")));
  EXPECT_EQ(lib.GetValue(u"Format", static_cast<TMIStreamKind>(255), 0), u"");
  EXPECT_EQ(lib.GetValue(u"Format", static_cast<TMIStreamKind>(255), -1), u"");
}

TEST_F(RealLibrary, ValueByIndexMatchesValueByName) {
  ASSERT_TRUE(lib.LoadFile(Fixture(u"movie.mkv")));
  // The index of Language among the audio parameters, found through the parameter names.
  int32_t language = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(lib.CountGet(Stream_Audio, 0)); ++i)
    if (lib.GetValueI(i, Stream_Audio, 0, Info_Name) == u"Language") language = i;
  ASSERT_GE(language, 0);
  EXPECT_EQ(lib.GetValueI(language, Stream_Audio, 0, Info_Text), u"en");
  EXPECT_EQ(lib.GetValueI(language, Stream_Audio, 1, Info_Text), u"de");
  EXPECT_EQ(lib.GetValueI(language, Stream_Audio, -1, Info_Name), u"en|de");
  EXPECT_EQ(lib.GetValueI(-5, Stream_Audio, 0, Info_Text), u"");
}

TEST_F(RealLibrary, StreamCounts) {
  ASSERT_TRUE(lib.LoadFile(Fixture(u"movie.mkv")));
  EXPECT_EQ(lib.CountGet(Stream_Audio, -1), 2u);
  EXPECT_EQ(lib.CountGet(Stream_Video, -1), 1u);
  EXPECT_EQ(lib.CountGet(Stream_Text, -1), 0u);
  EXPECT_GT(lib.CountGet(Stream_General, 0), 10u);
}

TEST_F(RealLibrary, LoadFileCountsOnlySuccessfulOpens) {
  uint64_t before = TMediaLibrary::OpenCount();
  EXPECT_FALSE(lib.LoadFile(Fixture(u"no such file.mkv")));
  EXPECT_EQ(TMediaLibrary::OpenCount(), before);
  // Text under a media extension opens, with nothing but the General stream.
  EXPECT_TRUE(lib.LoadFile(Fixture(u"notmedia.mkv")));
  EXPECT_EQ(lib.GetValue(u"Format", Stream_General, 0), u"");
  EXPECT_EQ(TMediaLibrary::OpenCount(), before + 1);
  // Reading values opens nothing; opening the same file again does.
  for (int i = 0; i < 20; ++i) lib.GetValue(u"FileSize", Stream_General, 0);
  EXPECT_EQ(TMediaLibrary::OpenCount(), before + 1);
  EXPECT_TRUE(lib.LoadFile(Fixture(u"notmedia.mkv")));
  EXPECT_EQ(TMediaLibrary::OpenCount(), before + 2);
  // A failed open leaves the instance without the previous file.
  EXPECT_FALSE(lib.LoadFile(Fixture(u"no such file.mkv")));
  EXPECT_EQ(lib.GetValue(u"FileSize", Stream_General, 0), u"");
}

TEST_F(RealLibrary, NonAsciiFileNameOpensInTheCLocale) {
  // The test program never calls setlocale, so it runs in the "C" locale as a host may.
  ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  ASSERT_EQ(MB_CUR_MAX, 1u);
  ASSERT_TRUE(lib.LoadFile(Fixture(u"Тест.mp3")));
  EXPECT_EQ(lib.GetValue(u"FileSize", Stream_General, 0), u"2419");
  // The thread is back in its own locale afterwards.
  EXPECT_EQ(MB_CUR_MAX, 1u);
}

TEST_F(RealLibrary, InformIsTheTextReportOfTheOpenFile) {
  ASSERT_TRUE(lib.LoadFile(Fixture(u"movie.mkv")));
  std::u16string report = lib.Inform();
  EXPECT_NE(report.find(u"Matroska"), std::u16string::npos);
  EXPECT_NE(report.find(u"Corvina test movie"), std::u16string::npos);
  ASSERT_TRUE(lib.LoadFile(Fixture(u"song.mp3")));
  EXPECT_NE(lib.Inform().find(u"Test Artist"), std::u16string::npos);
}

TEST_F(RealLibrary, OptionAnswersThroughTheInstance) {
  EXPECT_EQ(lib.Option(u"Info_Version", u"").rfind(u"MediaInfoLib - v", 0), 0u);
  EXPECT_EQ(lib.Option(u"No_Such_Option", u""), u"Option not known");
}

// Set when the library is loaded, before any file is opened, so that every instance and both of
// the module's roles read covers the same way from the first file on.
TEST_F(RealLibrary, CoversAreBase64FromTheFirstFileOn) {
  ASSERT_TRUE(lib.LoadFile(Fixture(u"song.mp3")));
  EXPECT_EQ(lib.GetValue(u"Cover_Data", Stream_General, 0).rfind(u"/9j/", 0), 0u);
}

// Reads bounded in length: a huge value costs only as much as the caller takes.
TEST_F(RealLibrary, BoundedReadsTellWhetherTheValueWasLonger) {
  ASSERT_TRUE(lib.LoadFile(Fixture(u"song.mp3")));
  bool truncated = false;
  EXPECT_EQ(lib.GetValue(u"Cover_Data", Stream_General, 0, Info_Text, 4, &truncated), u"/9j/");
  EXPECT_TRUE(truncated);
  EXPECT_EQ(lib.GetValue(u"Format", Stream_General, 0, Info_Text, 100, &truncated), u"MPEG Audio");
  EXPECT_FALSE(truncated);
  EXPECT_EQ(lib.GetValue(u"Format", Stream_General, 0, Info_Text, 10, &truncated), u"MPEG Audio");
  EXPECT_FALSE(truncated);
  const int32_t format = 10;  // some index; the same answer through both forms
  EXPECT_EQ(lib.GetValueI(format, Stream_General, 0, Info_Text, 3, &truncated),
            lib.GetValueI(format, Stream_General, 0).substr(0, 3));
  // Joined streams: the separators count, and the bound holds for the whole.
  ASSERT_TRUE(lib.LoadFile(Fixture(u"movie.mkv")));
  EXPECT_EQ(lib.GetValue(u"Language", Stream_Audio, -1), u"en|de");
  EXPECT_EQ(lib.GetValue(u"Language", Stream_Audio, -1, Info_Text, 5, &truncated), u"en|de");
  EXPECT_FALSE(truncated);
  EXPECT_EQ(lib.GetValue(u"Language", Stream_Audio, -1, Info_Text, 4, &truncated), u"en|d");
  EXPECT_TRUE(truncated);
  EXPECT_EQ(lib.GetValue(u"Language", Stream_Audio, -1, Info_Text, 2, &truncated), u"en");
  EXPECT_TRUE(truncated);
}

TEST_F(RealLibrary, CreateFillReadsTheLibrarysParameterList) {
  auto filled = TMediaLibrary::CreateFill(MediaInfoPath());
  const auto& fields = filled->Fields;
  ASSERT_GT(fields.size(), 1000u);
  EXPECT_EQ(fields.front(), (TMIFieldEntry{u"", kFieldNoKind}));  // the General heading
  auto has = [&](const char16_t* name, uint32_t kind) {
    for (const auto& f : fields)
      if (f.Name == name && f.Kind == kind) return true;
    return false;
  };
  EXPECT_TRUE(has(u"Format", Stream_General));
  EXPECT_TRUE(has(u"Width", Stream_Video));
  EXPECT_TRUE(has(u"Language", Stream_Audio));
  EXPECT_TRUE(has(u"Cover_Data", Stream_General));
  EXPECT_FALSE(has(u"Width", Stream_General));
  // Create alone leaves the list empty.
  EXPECT_TRUE(lib.Fields.empty());
}

TEST_F(RealLibrary, ThreadFileNameIsKeptPerObject) {
  EXPECT_EQ(lib.GetThreadFileName(), u"");
  lib.SetThreadFileName(u"/some/where/Тест.mp3");
  EXPECT_EQ(lib.GetThreadFileName(), u"/some/where/Тест.mp3");
  TMediaLibrary other(MediaInfoPath());
  EXPECT_EQ(other.GetThreadFileName(), u"");
  EXPECT_NE(other.GetThreadHandle(), lib.GetThreadHandle());
}

// ---- text conversion -----------------------------------------------------------------------------

// What the library may hand back, unit by unit, and the UTF-16 text the plugin makes of it.
TEST(FromMIText, SurrogateHalvesAndWholeCharacters) {
  struct Case {
    const char* what;
    std::vector<uint32_t> units;
    std::u16string expected;
  };
  std::vector<Case> cases = {
      {"pair as two units", {u'A', 0xD83C, 0xDFB9, u'B'}, u"A\U0001F3B9B"},
      {"two pairs in a row", {0xD83C, 0xDFB9, 0xDBFF, 0xDFFF}, u"\U0001F3B9\U0010FFFF"},
      {"lone high half", {u'x', 0xD83C, u'y'}, u"x\uFFFDy"},
      {"high half at the end", {u'x', 0xD83C}, u"x\uFFFD"},
      {"lone low half", {0xDFB9, u'y'}, u"\uFFFDy"},
      {"low half before high", {0xDFB9, 0xD83C}, u"\uFFFD\uFFFD"},
      {"two high halves then a low", {0xD83C, 0xD83C, 0xDFB9}, u"\uFFFD\U0001F3B9"},
      {"plain text", {u'\u0422', u'e', 0xFFFD, 0xFFFF}, u"\u0422e\uFFFD\uFFFF"},
  };
  if constexpr (sizeof(MIChar) == 4) {
    // The library's own UTF-32 for the same characters, and units that are no character at all.
    cases.push_back({"UTF-32 character", {u'A', 0x1F3B9, u'B'}, u"A\U0001F3B9B"});
    cases.push_back({"UTF-32 highest", {0x10FFFF}, u"\U0010FFFF"});
    cases.push_back({"beyond Unicode", {0x110000, u'z'}, u"\uFFFDz"});
    cases.push_back({"UTF-32 next to a pair", {0x1F3B9, 0xD83C, 0xDFB9}, u"\U0001F3B9\U0001F3B9"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MIText text;
    for (uint32_t u : c.units) text.push_back(static_cast<MIChar>(u));
    EXPECT_EQ(FromMIText(text.c_str()), c.expected);
  }
  EXPECT_EQ(FromMIText(nullptr), u"");
  bool truncated = true;
  EXPECT_EQ(FromMIText(nullptr, 3, truncated), u"");
  EXPECT_FALSE(truncated);
  EXPECT_EQ(FromMIText(L"abcd", 3, truncated), u"abc");
  EXPECT_TRUE(truncated);
  EXPECT_EQ(FromMIText(L"abc", 3, truncated), u"abc");
  EXPECT_FALSE(truncated);
}

// ---- loading -------------------------------------------------------------------------------------

TEST(LoadMediaInfoLibrary, SecondLoadKeepsTheFirstLibrary) {
  ASSERT_TRUE(UseLibrary(MediaInfoPath()));
  platform::LibraryHandle first = MediaInfoLibraryHandle();
  ASSERT_NE(MediaInfo_Get, nullptr);
  EXPECT_TRUE(LoadMediaInfoLibrary(DoublePath()));
  EXPECT_EQ(MediaInfoLibraryHandle(), first);
  EXPECT_TRUE(LoadMediaInfoLibrary(u"/no/such/library.so"));
  TMediaLibrary lib(DoublePath());
  ASSERT_TRUE(lib.LoadFile(Fixture(u"movie.mkv")));
  EXPECT_EQ(lib.GetValue(u"Format", Stream_General, 0), u"Matroska");
}

TEST(LoadMediaInfoLibrary, UnloadClearsEveryEntryPoint) {
  ASSERT_TRUE(UseLibrary(MediaInfoPath()));
  ASSERT_NE(MediaInfo_New, nullptr);
  ASSERT_NE(MediaInfoA_Count_Get, nullptr);
  UnloadMediaInfoLibrary();
  EXPECT_EQ(MediaInfoLibraryHandle(), nullptr);
  EXPECT_EQ(MediaInfo_New, nullptr);
  EXPECT_EQ(MediaInfo_Get, nullptr);
  EXPECT_EQ(MediaInfoA_Count_Get, nullptr);
}

TEST(LoadMediaInfoLibrary, MissingLibraryGivesAnUnloadedObject) {
  for (const std::u16string path : {u"/no/such/library.so", u""}) {
    UnloadMediaInfoLibrary();
    EXPECT_FALSE(LoadMediaInfoLibrary(path));
    TMediaLibrary lib(path);
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(lib.GetThreadHandle(), 0u);
    EXPECT_FALSE(lib.LoadFile(Fixture(u"movie.mkv")));
    EXPECT_EQ(lib.GetValue(u"Format", Stream_General, 0), u"");
    EXPECT_EQ(lib.Inform(), u"");
  }
}

// ---- a library that cannot make instances or lacks entry points ----------------------------------

class DoubleLibrary : public ::testing::Test {
 protected:
  using SetResultFn = void(CORVINA_MEDIAINFO_CALL*)(intptr_t);
  using CountFn = int(CORVINA_MEDIAINFO_CALL*)();

  void SetUp() override {
    ASSERT_TRUE(UseLibrary(DoublePath())) << U8(DoublePath());
    SetNewResult = reinterpret_cast<SetResultFn>(platform::ResolveSymbol(MediaInfoLibraryHandle(), "Double_SetNewResult"));
    NewCalls = reinterpret_cast<CountFn>(platform::ResolveSymbol(MediaInfoLibraryHandle(), "Double_NewCalls"));
    DeleteCalls = reinterpret_cast<CountFn>(platform::ResolveSymbol(MediaInfoLibraryHandle(), "Double_DeleteCalls"));
    ASSERT_TRUE(SetNewResult && NewCalls && DeleteCalls);
  }
  void TearDown() override { UnloadMediaInfoLibrary(); }

  SetResultFn SetNewResult = nullptr;
  CountFn NewCalls = nullptr;
  CountFn DeleteCalls = nullptr;
};

TEST_F(DoubleLibrary, EntryPointsItLacksStayNull) {
  EXPECT_NE(MediaInfo_New, nullptr);
  EXPECT_NE(MediaInfo_Option, nullptr);
  EXPECT_EQ(MediaInfo_Open, nullptr);
  EXPECT_EQ(MediaInfo_Get, nullptr);
  EXPECT_EQ(MediaInfoA_New, nullptr);
}

TEST_F(DoubleLibrary, NoInstanceAnswersEveryOperationEmptyTryingOnceACall) {
  for (intptr_t failure : {intptr_t{-1}, intptr_t{0}}) {
    SCOPED_TRACE(failure);
    SetNewResult(failure);
    int calls = NewCalls();
    TMediaLibrary lib(DoublePath());
    EXPECT_TRUE(lib.Loaded());
    EXPECT_FALSE(lib.CreateNewInstance(platform::CurrentThreadId()));
    EXPECT_EQ(lib.GetThreadHandle(), 0u);
    EXPECT_FALSE(lib.LoadFile(Fixture(u"movie.mkv")));
    EXPECT_EQ(lib.GetValue(u"Format", Stream_General, -1), u"");
    EXPECT_EQ(lib.Option(u"Info_Version", u""), u"");
    EXPECT_EQ(lib.GetThreadFileName(), u"");
    lib.SetThreadFileName(u"x");
    EXPECT_FALSE(lib.FillFieldList(lib.GetThreadHandle()));
    EXPECT_TRUE(lib.Fields.empty());
    // One attempt by the constructor and by each of the eight calls after it, none repeated.
    EXPECT_EQ(NewCalls() - calls, 9);
  }
  // Once the library can make an instance again, the next call gets one.
  SetNewResult(-1);
  TMediaLibrary lib(DoublePath());
  EXPECT_EQ(lib.GetThreadHandle(), 0u);
  SetNewResult(kGiveInstances);
  EXPECT_NE(lib.GetThreadHandle(), 0u);
  EXPECT_EQ(lib.Option(u"Info_Version", u""), u"double option");
}

TEST_F(DoubleLibrary, MissingEntryPointsFailTheirOperations) {
  SetNewResult(kGiveInstances);
  TMediaLibrary lib(DoublePath());
  ASSERT_NE(lib.GetThreadHandle(), 0u);
  uint64_t opens = TMediaLibrary::OpenCount();
  EXPECT_FALSE(lib.LoadFile(Fixture(u"movie.mkv")));
  EXPECT_EQ(TMediaLibrary::OpenCount(), opens);
  EXPECT_EQ(lib.GetValue(u"Format", Stream_General, 0), u"");
  EXPECT_EQ(lib.GetValue(u"Format", Stream_General, -1), u"");
  EXPECT_EQ(lib.GetValueI(0, Stream_General, -1), u"");
  EXPECT_EQ(lib.Inform(), u"");
  EXPECT_EQ(lib.CountGet(Stream_Audio, -1), 0u);
  // What the library has still works.
  EXPECT_EQ(lib.Option(u"Info_Version", u""), u"double option");
}

TEST_F(DoubleLibrary, ReleasingTheObjectDeletesItsInstances) {
  SetNewResult(kGiveInstances);
  int deletes = DeleteCalls();
  {
    TMediaLibrary lib(DoublePath());
    ASSERT_NE(lib.GetThreadHandle(), 0u);
    EXPECT_EQ(DeleteCalls(), deletes);
  }
  EXPECT_EQ(DeleteCalls() - deletes, 1);
}

}  // namespace
}  // namespace corvina::media
