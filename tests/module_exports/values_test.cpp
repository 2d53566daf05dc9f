// The content plugin through its real exports, with the real MediaInfo and SQLite libraries and
// the media fixtures: field list, every formula kind, conversions, reuse, the cache and threads.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <thread>

#include "hostapi/contplug.h"
#include "plugin_fixture.h"

using namespace corvina;
using namespace corvina::hostapi;
using corvina::testing::PluginFolder;
using text::U16;
using text::U8;

namespace {

// The first element of a name wins, so options given by a test come before the defaults.
std::string Options(const std::string& extra) {
  return "<options>" + extra + "<MediaInfoPath>" + corvina::testing::XmlEscape(U8(corvina::testing::MediaInfoLibrary())) +
         "</MediaInfoPath><SqlitePath>" + corvina::testing::XmlEscape(U8(corvina::testing::SqliteLibrary())) + "</SqlitePath></options>";
}

const char* kSources =
    "<sources>"
    "<source name='Format' field='Format'/>"
    "<source name='Duration' field='Duration'/>"
    "<source name='Title' field='Title'/>"
    "<source name='Width' field='Width' context='Video'/>"
    "<source name='Height' field='Height' context='Video'/>"
    "<source name='Languages' field='Language' context='audio' stream='*'/>"
    "<source name='AFormat' field='Format' context='Audio'/>"
    "<source name='Encoded' field='Encoded_Date'/>"
    "<source name='FileSize' field='FileSize'/>"
    "</sources>";

const char* kColumns =
    "<lists><list name='codecs'><line name='AAC'>Advanced Audio Coding</line></list></lists>"
    "<funclibs><funclib name='lib'><![CDATA[function Twice(X); begin Result := X + X; end;]]></funclib></funclibs>"
    "<columns>"
    "<column name='Format'>Format</column>"                                               // 0
    "<column name='Resolution' type='template'>Width x Height</column>"                   // 1
    "<column name='Width' coltype='ft_numeric_32'>Width</column>"                         // 2
    "<column name='Size' coltype='ft_numeric_64'>FileSize</column>"                       // 3
    "<column name='Codec' type='list' list='codecs'>AFormat</column>"                     // 4
    "<column name='Missing' type='list' list='nolist'>AFormat</column>"                   // 5
    "<column name='Script' type='script'>uses 'lib'; Output := Twice(Languages);</column>"  // 6
    "<column name='Encoded' coltype='ft_datetime'>Encoded</column>"                       // 7
    "<column name='Duration'><unit name='ms'>Duration</unit>"                              // 8
    "<unit name='s' type='script'>Output := Round(Number(Duration) / 1000);</unit></column>"
    "<separator/>"                                                                         // 9
    "<column name='Title'>Title</column>"                                                 // 10
    "</columns>";

std::string Config(const std::string& options, const std::string& sources = kSources,
                   const std::string& columns = kColumns) {
  return "<?xml version='1.0' encoding='UTF-8'?><corvina>" + Options(options) + sources + columns + "</corvina>";
}

// A plugin folder with copies of the fixtures (so tests may damage them).
class Values : public ::testing::Test {
 protected:
  void Start(const std::string& options, const std::string& sources = kSources, const std::string& columns = kColumns) {
    f_.Write(u"Corvina.xml", Config(options, sources, columns));
    ASSERT_TRUE(f_.Load());
    ASSERT_EQ(f_.SetDefaultParams(), "");
  }
  std::u16string Media(const char16_t* name) {
    std::u16string target = f_.Path(name);
    if (!platform::FileExists(target)) {
      EXPECT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + name, target)) << U8(name);
      EXPECT_TRUE(corvina::testing::AgeFile(target));
    }
    return target;
  }
  // Overwrites a file with bytes that are no media, keeping its size and time: the cache cannot
  // tell, so a value still shown comes from it.
  void Garble(const std::u16string& path) {
    int64_t size = platform::FileSize64(path);
    ASSERT_GT(size, 0);
    ASSERT_TRUE(corvina::testing::ReplaceKeepingTime(path, std::string(static_cast<size_t>(size), 'z')));
  }
  std::string V(const std::u16string& file, int32_t field, int32_t unit = 0, int32_t* r = nullptr) {
    return f_.Value(file, field, unit, r);
  }
  PluginFolder f_;
};

}  // namespace

TEST_F(Values, FieldListWithTypesAndUnits) {
  Start("");
  auto fields = f_.Fields();
  ASSERT_EQ(fields.size(), 11u);
  EXPECT_EQ(fields[0].name, "Format");
  EXPECT_EQ(fields[0].type, ft_string);
  EXPECT_EQ(fields[2].type, ft_numeric_32);
  EXPECT_EQ(fields[3].type, ft_numeric_64);
  EXPECT_EQ(fields[7].type, ft_datetime);
  EXPECT_EQ(fields[8].units, "ms|s");
  EXPECT_EQ(fields[9].name, "-");
  // The name is cut to maxlen - 1 bytes.
  char name[4], units[4];
  EXPECT_EQ(f_.GetSupportedField(1, name, units, 4), ft_string);
  EXPECT_STREQ(name, "Res");
  EXPECT_EQ(f_.GetSupportedField(11, name, units, 4), 0);
}

TEST_F(Values, EveryFormulaKindAndConversion) {
  Start("");
  const auto movie = Media(u"movie.mkv"), song = Media(u"song.mp3"), clip = Media(u"clip.mp4");
  struct Case {
    std::u16string file;
    int32_t field, unit;
    int32_t result;
    std::string value;
  } cases[] = {
      {movie, 0, 0, ft_stringw, "Matroska"},
      {movie, 1, 0, ft_stringw, "320 x 240"},
      {movie, 2, 0, ft_numeric_32, "320"},
      {movie, 3, 0, ft_numeric_64, "11581"},
      {movie, 4, 0, ft_stringw, "Advanced Audio Coding"},
      {movie, 5, 0, ft_stringw, "Error"},
      {movie, 6, 0, ft_stringw, "en|deen|de"},
      {movie, 7, 0, ft_fieldempty, ""},
      {movie, 8, 0, ft_stringw, "1021"},
      {movie, 8, 1, ft_stringw, "1"},
      {movie, 8, -1, ft_stringw, ""},
      {movie, 8, 2, ft_stringw, ""},
      {movie, 9, 0, ft_stringw, ""},
      {movie, 10, 0, ft_stringw, "Corvina test movie"},
      {song, 2, 0, ft_numeric_32, "-1"},
      {song, 4, 0, ft_stringw, "MPEG Audio"},
      {song, 10, 0, ft_stringw, "Test Song"},
      {clip, 1, 0, ft_stringw, "160 x 120"},
      // 2019-05-06 07:08:09 as a FILETIME.
      {clip, 7, 0, ft_datetime, std::to_string((1557126489ULL + 11644473600ULL) * 10000000ULL)},
  };
  for (const auto& c : cases) {
    int32_t r = 0;
    EXPECT_EQ(V(c.file, c.field, c.unit, &r), c.value) << U8(c.file) << " field " << c.field << " unit " << c.unit;
    EXPECT_EQ(r, c.result) << U8(c.file) << " field " << c.field;
  }
}

TEST_F(Values, HostArgumentsAndUnhandledFiles) {
  Start("<Formats>MKV,MP3,TXT</Formats>");
  const auto movie = Media(u"movie.mkv");
  alignas(8) char buf[64];
  // The foreground call is delayed, even for a file that does not exist.
  EXPECT_EQ(f_.GetValueW(f_.Path(u"missing.mkv"), 0, 0, buf, 64, 1), 0);
  EXPECT_EQ(f_.GetValueW(movie, 11, 0, buf, 64, 0), ft_nosuchfield);
  EXPECT_EQ(f_.GetValueW(movie, -1, 0, buf, 64, 1), ft_nosuchfield);
  int32_t r;
  V(f_.Path(u"missing.mkv"), 0, 0, &r);
  EXPECT_EQ(r, ft_fileerror);
  V(Media(u"clip.mp4"), 0, 0, &r);  // not in Formats
  EXPECT_EQ(r, ft_fileerror);
  V(Media(u"noext"), 0, 0, &r);
  EXPECT_EQ(r, ft_fileerror);
  // A non-media file opens with empty values.
  EXPECT_EQ(V(Media(u"notmedia.mkv"), 0, 0, &r), "");
  EXPECT_EQ(r, ft_stringw);
  EXPECT_EQ(V(Media(u"notmedia.mkv"), 2, 0, &r), "-1");
  // A text longer than the buffer is cut: 8 bytes hold three characters and the terminator.
  EXPECT_EQ(f_.Value(movie, 0, 0, &r, 8), "Mat");
  // The 8-bit entry answers ft_string with ANSI text, numbers as the wide one does.
  std::string ansiName = platform::Utf16ToAnsi(movie);
  std::memset(buf, 0, sizeof buf);
  EXPECT_EQ(f_.GetValueA(ansiName, 0, 0, buf, 64, 0), ft_string);
  EXPECT_STREQ(buf, "Matroska");
  EXPECT_EQ(f_.GetValueA(ansiName, 0, 0, buf, 4, 0), ft_string);
  EXPECT_STREQ(buf, "Mat");
  int64_t size = 0;
  EXPECT_EQ(f_.GetValueA(ansiName, 3, 0, &size, 64, 0), ft_numeric_64);
  EXPECT_EQ(size, 11581);
}

TEST_F(Values, FileIsReadOnceForAllItsFields) {
  Start("");
  const auto movie = Media(u"movie.mkv"), song = Media(u"song.mp3");
  EXPECT_EQ(V(movie, 0), "Matroska");
  // From now on the file holds no media: every further field must come from the values read.
  Garble(movie);
  EXPECT_EQ(V(movie, 1), "320 x 240");
  EXPECT_EQ(V(movie, 10), "Corvina test movie");
  EXPECT_EQ(V(movie, 6), "en|deen|de");
  // The same name in other letter case is the same file for the host (Windows ignores case).
  EXPECT_EQ(V(U16(text::AsciiUpper(U8(movie))), 1), "320 x 240");
  // Another file on this thread: the movie is read again, and now shows what it is.
  EXPECT_EQ(V(song, 10), "Test Song");
  EXPECT_EQ(V(movie, 0), "");
}

TEST_F(Values, EightBitTextIsCutAtWholeCharacters) {
  Start("<Formats>WMA</Formats>");
  const auto wma = Media(u"emoji.wma");
  const std::u16string wide = U16(V(wma, 10));
  ASSERT_EQ(wide, u"WMA \U0001F3B9 keys");
  const std::string ansiName = platform::Utf16ToAnsi(wma);
  // Whatever the code page makes of the emoji (four UTF-8 bytes, or a replacement), every cut
  // is the ANSI form of a whole-character start of the title, the longest that fits.
  std::vector<std::string> starts;
  for (size_t k = 0; k <= wide.size(); ++k) {
    if (k == 5) continue;  // inside the surrogate pair
    starts.push_back(platform::Utf16ToAnsi(std::u16string_view(wide).substr(0, k)));
  }
  for (int32_t maxlen = 1; maxlen <= static_cast<int32_t>(starts.back().size()) + 1; ++maxlen) {
    char buf[64];
    std::memset(buf, 'Z', sizeof buf);
    ASSERT_EQ(f_.GetValueA(ansiName, 10, 0, buf, maxlen, 0), ft_string);
    std::string expected;
    for (const auto& s : starts)
      if (s.size() + 1 <= static_cast<size_t>(maxlen)) expected = s;
    EXPECT_EQ(std::string(buf), expected) << "maxlen " << maxlen;
  }
}

TEST_F(Values, NumberedImagesAreEachTheirOwnFile) {
  Start("<Formats>PNG</Formats>");
  // A folder of numbered pictures must not be read as one image sequence of all of them.
  std::vector<std::u16string> frames;
  for (int i = 0; i < 40; ++i) {
    frames.push_back(f_.Path(u"frame" + U16(std::to_string(i)) + u".png"));
    ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + u"image.png", frames.back()));
  }
  const int64_t one = platform::FileSize64(frames[0]);
  for (const auto& frame : {frames[0], frames[5]}) {
    EXPECT_EQ(V(frame, 0), "PNG");
    EXPECT_EQ(V(frame, 3), std::to_string(one));
    EXPECT_EQ(V(frame, 1), " x ");  // an image has no video stream
  }
}

TEST_F(Values, NonAsciiAndQuotesInFileNames) {
  Start("<UseBase>true</UseBase>");
#ifdef _WIN32
  // Windows forbids double quotes in file names.
  const std::u16string odd = f_.Path(u"it's [x] (y) \u0422\u0435\u0441\u0442.mp3");
#else
  const std::u16string odd = f_.Path(u"it's \"q\" [x] \u0422\u0435\u0441\u0442.mp3");
#endif
  ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + u"\u0422\u0435\u0441\u0442.mp3", odd));
  ASSERT_TRUE(corvina::testing::AgeFile(odd));
  EXPECT_EQ(V(odd, 10), "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82");  // Тест
  f_.Unload();
  Garble(odd);
  // The second session finds the name exactly in the cache.
  ASSERT_TRUE(f_.Load());
  f_.SetDefaultParams();
  EXPECT_EQ(V(odd, 10), "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82");
}

TEST_F(Values, CacheServesASecondSession) {
  Start("<UseBase>true</UseBase>");
  const auto movie = Media(u"movie.mkv");
  EXPECT_EQ(V(movie, 1), "320 x 240");
  f_.Unload();
  ASSERT_TRUE(f_.Exists(u"base.db"));
  Garble(movie);
  ASSERT_TRUE(f_.Load());
  f_.SetDefaultParams();
  EXPECT_EQ(V(movie, 1), "320 x 240");
  EXPECT_EQ(V(movie, 6), "en|deen|de");
  EXPECT_EQ(V(movie, 3), "11581");
}

TEST_F(Values, MemoryCacheWritesNothing) {
  Start("<UseBase>true</UseBase><MemoryBase>yes</MemoryBase><DebugMode>1</DebugMode>");
  EXPECT_EQ(V(Media(u"movie.mkv"), 0), "Matroska");
  f_.Unload();
  EXPECT_FALSE(f_.Exists(u"base.db"));
  EXPECT_NE(f_.Read(u"debug.log").find("DBPath: " + U8(f_.Path(u"base.db"))), std::string::npos);
}

TEST_F(Values, NewSourceMigratesTheCache) {
  const std::string two = "<sources><source name='Format' field='Format'/></sources>";
  const std::string three = "<sources><source name='Format' field='Format'/><source name='Title' field='Title'/></sources>";
  const std::string cols = "<columns><column name='Format'>Format</column><column name='Title'>Title</column></columns>";
  const auto movie = Media(u"movie.mkv");
  for (bool autoUpdate : {false, true}) {
    platform::DeleteFileAt(f_.Path(u"base.db"));
    std::string opts = std::string("<UseBase>true</UseBase><DebugMode>1</DebugMode><DataAutoUpdate>") +
                       (autoUpdate ? "true" : "false") + "</DataAutoUpdate>";
    f_.Write(u"Corvina.xml", Config(opts, two, cols));
    ASSERT_TRUE(f_.Load());
    f_.SetDefaultParams();
    EXPECT_EQ(V(movie, 0), "Matroska");
    f_.Unload();
    f_.Write(u"Corvina.xml", Config(opts, three, cols));
    ASSERT_TRUE(f_.Load());
    f_.SetDefaultParams();
    EXPECT_EQ(V(movie, 1), autoUpdate ? "Corvina test movie" : "<missed>") << autoUpdate;
    f_.Unload();
    std::string logText = f_.Read(u"debug.log");
    EXPECT_NE(logText.find("Field missed in DB: Title"), std::string::npos) << logText;
    EXPECT_NE(logText.find("Fields was added to database, older records can miss some information!"), std::string::npos);
    if (autoUpdate) {
      // The refreshed row is used as it is by the next session, even with the file gone bad.
      std::string saved = platform::ReadFileBytes(movie).value();
      Garble(movie);
      ASSERT_TRUE(f_.Load());
      f_.SetDefaultParams();
      EXPECT_EQ(V(movie, 1), "Corvina test movie");
      f_.Unload();
      ASSERT_TRUE(platform::WriteFileBytes(movie, saved));
    }
  }
}

TEST_F(Values, FileChangedInPlaceGetsItsRowReplaced) {
  const auto target = f_.Path(u"changing.mp3");
  ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + u"song.mp3", target));
  ASSERT_TRUE(corvina::testing::AgeFile(target));
  f_.Write(u"Corvina.xml", Config("<UseBase>true</UseBase>"));
  ASSERT_TRUE(f_.Load());
  f_.SetDefaultParams();
  EXPECT_EQ(V(target, 10), "Test Song");
  f_.Unload();
  // Same name, other content and size.
  ASSERT_TRUE(platform::DeleteFileAt(target));
  ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + u"\u0422\u0435\u0441\u0442.mp3", target));
  ASSERT_TRUE(corvina::testing::AgeFile(target));
  ASSERT_TRUE(f_.Load());
  f_.SetDefaultParams();
  EXPECT_EQ(V(target, 10), "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82");
  f_.Unload();
  // The new row was stored: a third session serves it without reading the file.
  Garble(target);
  ASSERT_TRUE(f_.Load());
  f_.SetDefaultParams();
  EXPECT_EQ(V(target, 10), "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82");
}

TEST_F(Values, DamagedCacheFileFallsBackToMemory) {
  f_.Write(u"base.db", std::string(4096, '\x5a'));
  Start("<UseBase>true</UseBase><DebugMode>1</DebugMode>");
  const auto movie = Media(u"movie.mkv");
  EXPECT_EQ(V(movie, 1), "320 x 240");
  EXPECT_EQ(V(Media(u"song.mp3"), 10), "Test Song");
  EXPECT_EQ(V(movie, 10), "Corvina test movie");
  f_.Unload();
  EXPECT_EQ(f_.Read(u"base.db"), std::string(4096, '\x5a'));  // the user's file is left as it was
  EXPECT_NE(f_.Read(u"debug.log").find("In-memory database created so far."), std::string::npos);
}

TEST_F(Values, MissingSqliteLeavesCacheOff) {
  Start("<UseBase>true</UseBase><SqlitePath>nowhere\\nosqlite.dll</SqlitePath><DataAutoUpdate>true</DataAutoUpdate>");
  const auto movie = Media(u"movie.mkv");
  EXPECT_EQ(V(movie, 0), "Matroska");
  f_.Unload();
  EXPECT_FALSE(f_.Exists(u"base.db"));
}

TEST_F(Values, ScriptErrorIsReportedWithInputs) {
  Start("<DebugMode>1</DebugMode>", "<sources><source name='Format' field='Format'/></sources>",
        "<columns><column name='Bad' type='script'>Output := Format +;</column></columns>");
  const auto movie = Media(u"movie.mkv");
  int32_t r;
  EXPECT_EQ(V(movie, 0, 0, &r), "");
  EXPECT_EQ(r, ft_stringw);
  f_.Unload();
  std::string logText = f_.Read(u"debug.log");
  EXPECT_NE(logText.find("Error executing script for file: " + U8(movie)), std::string::npos) << logText;
  EXPECT_NE(logText.find("Input values:\r\n"), std::string::npos);
  EXPECT_NE(logText.find("] Format = \"Matroska\"\r\n"), std::string::npos) << logText;
}

// A column script that never ends stops at the configured limits: the field answers as any
// failed script does, the log says why, and the other columns of the file still answer.
TEST_F(Values, RunawayScriptStopsAtTheConfiguredLimits) {
  struct {
    const char* options;
    const char* error;
  } cases[] = {
      {"<ScriptStepLimit>20000</ScriptStepLimit>", "Error: Too many steps"},
      {"<ScriptStepLimit>2000000000</ScriptStepLimit><ScriptTimeLimit>30</ScriptTimeLimit>",
       "Error: Time limit exceeded"},
      {"<ScriptStringLimit>100</ScriptStringLimit>", "Error: String too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    PluginFolder f;
    f.Write(u"Corvina.xml",
            Config(std::string("<DebugMode>1</DebugMode>") + c.options,
                   "<sources><source name='Format' field='Format'/></sources>",
                   "<columns><column name='Endless' type='script'>X := 0; S := ''; "
                   "while 1 = 1 do begin X := X + 1; S := S + 'x' end;</column>"
                   "<column name='Seven' type='script'>Output := 7</column></columns>"));
    ASSERT_TRUE(f.Load());
    ASSERT_EQ(f.SetDefaultParams(), "");
    const std::u16string movie = f.Path(u"movie.mkv");
    ASSERT_TRUE(platform::CopyFileNoOverwrite(corvina::testing::FixturesDir() + u"movie.mkv", movie));
    int32_t r;
    EXPECT_EQ(f.Value(movie, 0, 0, &r), "");
    EXPECT_EQ(r, ft_stringw);
    EXPECT_EQ(f.Value(movie, 1, 0, &r), "7");
    f.Unload();
    std::string logText = f.Read(u"debug.log");
    EXPECT_NE(logText.find("Error executing script for file: " + U8(movie)), std::string::npos) << logText;
    EXPECT_NE(logText.find(std::string("] ") + c.error + "\r\n"), std::string::npos) << logText;
  }
}

// Several host threads asking interleaved files at once must see exactly what one thread sees.
TEST_F(Values, ThreadsInterleavedMatchSingleThreadTruth) {
  Start("<UseBase>true</UseBase>");
  std::vector<std::u16string> files = {Media(u"movie.mkv"), Media(u"song.mp3"), Media(u"clip.mp4"),
                                       Media(u"sound.flac"), Media(u"image.png"), Media(u"\u0422\u0435\u0441\u0442.mp3")};
  const int32_t fields = 11;
  std::map<std::pair<size_t, int32_t>, std::string> truth;
  for (size_t i = 0; i < files.size(); ++i)
    for (int32_t fi = 0; fi < fields; ++fi) truth[{i, fi}] = V(files[i], fi);
  // A fresh session, so the threads start from an empty cache in memory and MediaInfo reads.
  f_.Unload();
  platform::DeleteFileAt(f_.Path(u"base.db"));
  for (const char* useBase : {"false", "true"}) {
    f_.Write(u"Corvina.xml", Config(std::string("<UseBase>") + useBase + "</UseBase>"));
    ASSERT_TRUE(f_.Load());
    f_.SetDefaultParams();
    constexpr int kThreads = 4, kRounds = 5;
    std::vector<std::string> mismatches[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < kRounds; ++round)
          for (size_t k = 0; k < files.size(); ++k) {
            size_t i = (k + static_cast<size_t>(t) + static_cast<size_t>(round)) % files.size();
            for (int32_t fi = 0; fi < fields; ++fi) {
              std::string v = V(files[i], fi);
              if (v != truth[{i, fi}])
                mismatches[t].push_back(U8(files[i]) + " #" + std::to_string(fi) + ": " + v + " != " + truth[{i, fi}]);
            }
          }
      });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(mismatches[t].empty()) << useBase << ": " << mismatches[t].front();
    f_.Unload();
  }
}

// Failing scripts on several host threads at once: every report line arrives whole.
TEST_F(Values, ThreadsLoggingNeverMixALine) {
  Start("<DebugMode>1</DebugMode>", "<sources><source name='Format' field='Format'/><source name='Title' field='Title'/></sources>",
        "<columns><column name='Bad' type='script'>Output := Title +;</column></columns>");
  std::vector<std::u16string> files = {Media(u"movie.mkv"), Media(u"song.mp3"), Media(u"clip.mp4"), Media(u"sound.flac")};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) V(files[static_cast<size_t>((t + round) % 4)], 0);
    });
  for (auto& th : threads) th.join();
  f_.Unload();
  std::string logText = f_.Read(u"debug.log");
  std::regex line(R"(\d{4}-\d{2}-\d{2} \d{2}.\d{2}.\d{2}.\d{3} \[\d+\] )"
                  R"((Initializing\.\.\.|Initialized\.|Successfuly shutdown\.|Error executing script for file: .*\.(mkv|mp3|mp4|flac)|)"
                  R"(Error: .+|Line: \{.*\}|Input values:|Format = ".*"|Title = ".*"|))");
  size_t start = 0, reports = 0;
  while (start < logText.size()) {
    size_t end = logText.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "unterminated line at " << start;
    std::string one = logText.substr(start, end - start);
    EXPECT_TRUE(std::regex_match(one, line)) << one;
    if (one.find("Error executing script for file: ") != std::string::npos) ++reports;
    start = end + 2;
  }
  EXPECT_EQ(reports, 40u);
}

// The library keeps the cover option for the whole process, and the lister needs base64 covers;
// the module sets it when the library is loaded, so a content column of Cover_Data gives the
// picture's base64 text from the first file on, and a report opened later changes nothing.
TEST_F(Values, CoverDataColumnIsBase64FromTheStart) {
  Start("", "<sources><source name='Cover' field='Cover_Data'/></sources>",
        "<columns><column name='Cover'>Cover</column>"
        "<column name='Head' type='script'>Output := StrLeft(Cover, 4);</column></columns>");
  int32_t r = 0;
  std::string cover = f_.Value(Media(u"song.mp3"), 0, 0, &r, 4096);
  EXPECT_EQ(r, ft_stringw);
  EXPECT_EQ(cover.size(), 1080u);
  EXPECT_EQ(f_.Value(Media(u"clip.mp4"), 1, 0, &r), "iVBO");  // a PNG
  EXPECT_EQ(f_.Value(Media(u"movie.mkv"), 1, 0, &r), "");
}
