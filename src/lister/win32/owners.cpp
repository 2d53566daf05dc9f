// The live-handle counters of the resource owners.
#include "lister/win32/owners.h"

namespace corvina::lister::win32 {

namespace {
// One count per kind, shared by all owners; Count only sizes the array.
std::atomic<int> g_live[static_cast<int>(Live::Count)];
}

int LiveCount(Live kind) {
  int i = static_cast<int>(kind);
  return i >= 0 && i < static_cast<int>(Live::Count) ? g_live[i].load() : 0;
}

// Relaxed order suffices: the counts are atomic and order no other data.
void CountCreated(Live kind) { g_live[static_cast<int>(kind)].fetch_add(1, std::memory_order_relaxed); }
void CountReleased(Live kind) { g_live[static_cast<int>(kind)].fetch_sub(1, std::memory_order_relaxed); }

}  // namespace corvina::lister::win32
