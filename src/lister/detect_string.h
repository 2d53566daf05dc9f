// The detect string the host stores for the lister: which files it offers the plugin. The plugin
// decides itself (by Formats) and so asks for every file.
#pragma once

#include <cstdint>

namespace corvina::lister {

inline constexpr char kDetectString[] = "MULTIMEDIA | FORCE";

// ListGetDetectString: the detect string, zero-terminated, cut to AMaxLen bytes including the
// terminator; nothing for a null buffer or a size below 1.
void CopyDetectString(char* ADetectString, int32_t AMaxLen);

}  // namespace corvina::lister
