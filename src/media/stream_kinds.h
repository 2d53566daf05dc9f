// The names of MediaInfo's stream kinds, as the library writes them in its reports and
// parameter list and as configurations name them.
#pragma once

#include <string_view>

#include "media/media_library.h"

namespace corvina::media {

// "General", "Video", "Audio", "Text", "Other", "Image", "Menu"; empty outside Stream_General
// to Stream_Menu.
std::u16string_view StreamKindName(int AKind);
// The kind a name gives, the letter case of A to Z ignored; -1 for a name of no kind.
int StreamKindFromName(std::u16string_view AName);

}  // namespace corvina::media
