// Repair of tag texts that MediaInfo decoded from 8-bit bytes as ISO 8859-1 although the bytes
// were in the system's ANSI code page (an ID3 frame marked Latin-1 holding Cyrillic, say).
#pragma once

#include <string>

namespace corvina::media {

// Every '?' removed; then, when the rest is ISO 8859-1 text whose bytes the ANSI code page reads
// in full, the text those bytes mean there; otherwise the rest unchanged.
std::u16string RepairCodepage(const std::u16string& V);

}  // namespace corvina::media
