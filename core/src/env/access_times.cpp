#include "env/access_times.h"

#include <fcntl.h>

#include <chrono>

namespace zarvo {
namespace internal {
namespace {

// Enough for the reads of an open and its first small transfers to go the
// usual way, and for a handle that reads a few values never to change.
constexpr uint64_t kQuietAfter = 64;
// The clock is asked only when the count of reads passes a multiple of this.
constexpr uint64_t kCheckEvery = 4096;
constexpr double kDefaultRefresh = 12 * 3600.0;

std::atomic<double> g_refresh{kDefaultRefresh};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool AccessTimes::SetQuiet(bool quiet) {
#ifdef O_NOATIME
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0) return false;
  const int wanted = quiet ? flags | O_NOATIME : flags & ~O_NOATIME;
  return wanted == flags || ::fcntl(fd_, F_SETFL, wanted) == 0;
#else
  (void)quiet;
  return false;
#endif
}

void AccessTimes::BeforeReads(int reads) {
  int state = state_.load(std::memory_order_relaxed);
  if (state == kOff || state == kBusy) return;
  const uint64_t after = reads_.fetch_add(static_cast<uint64_t>(reads), std::memory_order_relaxed) +
                         static_cast<uint64_t>(reads);
  if (state == kCounting) {
    if (after < kQuietAfter || !state_.compare_exchange_strong(state, kBusy)) return;
    // Refused (not the owner, or no such flag): the reads stay as they were.
    if (!SetQuiet(true)) {
      state_.store(kOff, std::memory_order_release);
      return;
    }
    quiet_since_.store(Now(), std::memory_order_relaxed);
    state_.store(kQuiet, std::memory_order_release);
    return;
  }
  if (state != kQuiet || after / kCheckEvery == (after - static_cast<uint64_t>(reads)) / kCheckEvery)
    return;
  if (Now() - quiet_since_.load(std::memory_order_relaxed) < g_refresh.load() ||
      !state_.compare_exchange_strong(state, kBusy))
    return;
  // This batch records the access, as a read on a fresh handle would.
  state_.store(SetQuiet(false) ? kRefreshing : kQuiet, std::memory_order_release);
}

void AccessTimes::AfterReads() {
  int state = kRefreshing;
  if (state_.load(std::memory_order_relaxed) != kRefreshing ||
      !state_.compare_exchange_strong(state, kBusy))
    return;
  const bool quiet = SetQuiet(true);
  quiet_since_.store(Now(), std::memory_order_relaxed);
  state_.store(quiet ? kQuiet : kOff, std::memory_order_release);
}

void AccessTimes::SetRefreshForTesting(double seconds) {
  g_refresh.store(seconds < 0 ? kDefaultRefresh : seconds);
}

}  // namespace internal
}  // namespace zarvo
