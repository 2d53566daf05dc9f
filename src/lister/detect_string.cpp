// The lister's detect string.
#include "lister/detect_string.h"

#include <cstring>

namespace corvina::lister {

// Copies the smaller of the string's 18 characters and AMaxLen - 1, then adds the terminator, so
// an AMaxLen of 11 yields just "MULTIMEDIA".
void CopyDetectString(char* ADetectString, int32_t AMaxLen) {
  if (ADetectString == nullptr || AMaxLen < 1) return;
  const size_t room = static_cast<size_t>(AMaxLen) - 1;
  const size_t n = sizeof kDetectString - 1 < room ? sizeof kDetectString - 1 : room;
  std::memcpy(ADetectString, kDetectString, n);
  ADetectString[n] = 0;
}

}  // namespace corvina::lister
