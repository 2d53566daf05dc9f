// What the Linux window tests (GTK 2 and Qt 5) give the lister and expect back: a configuration
// whose colours the painted pixels are checked against, two small views, and the rows and copy
// texts of movie.mkv's Short view.
#pragma once

namespace corvina::lister::testing {

// Colours the pixels are checked against (configuration order: red in the high byte).
inline constexpr char kWindowDisplay[] =
    "<HeaderHeight>30</HeaderHeight><Header2Height>24</Header2Height><LineHeight>20</LineHeight>"
    "<CoverLineHeight>100</CoverLineHeight>"
    "<HeaderBackColor>$203040</HeaderBackColor><Header2BackColor>$405060</Header2BackColor>"
    "<LineBackColor>$E0F0E0</LineBackColor><LineBackColorSecond>$E0E0F0</LineBackColorSecond>"
    "<BackColor>$FFFFF0</BackColor><CoverLineBackColor>$102010</CoverLineBackColor>"
    "<HighlightBackColor>$800000</HighlightBackColor><HighlightTextColor>$FFFFFF</HighlightTextColor>";

inline constexpr char kWindowViews[] =
    "<view name='Short' extensions='mkv'><![CDATA["
    "LineAddHeader('General'); LineAddField('Format'); LineAddField('Title');"
    "LineAddHeader('Video', 2); LineAddField('Width', 'Video');"
    "]]></view>"
    "<view name='Cover' extensions='mp3'><![CDATA[LineAddHeader('Tags'); LineAddField('Title'); "
    "LineAddCover('Cover', 200);]]></view>";

// The rows of the Short view of movie.mkv with the test's heights: header 30, four rows of 20 and
// 24 (the sub-header), so row i's middle is at these y.
inline constexpr int kRowY[] = {15, 40, 60, 82, 104};
inline constexpr char kValues[] = "Matroska\r\nCorvina test movie\r\n320 pixel\r\n";
inline constexpr char kAll[] =
    "General\r\nFormat : Matroska\r\nTitle : Corvina test movie\r\nVideo\r\nWidth : 320 pixel\r\n";

}  // namespace corvina::lister::testing
