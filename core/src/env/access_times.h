// access_times.h - many small reads without an access-time check each.
//
// The kernel checks, and may update, a file's access time on every read: for
// a 32-byte pread that check is 10-20% of the call here.  So once a handle
// has made kQuietAfter small reads, its descriptor reads with O_NOATIME
// where the kernel allows it (for the file's owner; elsewhere nothing
// changes).  The access time is still recorded as the mount decides by the
// first reads of every handle, and for a handle that stays open by one
// batch of reads every twelve hours: the default (relatime) mounts update it
// at most once a day anyway, so tools that clean up by access time see what
// they would have seen.
//
// Thread safety: any thread; reads of one file may run on several at once.
#ifndef ZARVO_ENV_ACCESS_TIMES_H
#define ZARVO_ENV_ACCESS_TIMES_H

#include <atomic>
#include <cstdint>

namespace zarvo {
namespace internal {

class AccessTimes {
 public:
  explicit AccessTimes(int fd) : fd_(fd) {}
  // Around each batch of `reads` small reads of the descriptor.
  void BeforeReads(int reads);
  void AfterReads();

  // How long a handle reads quietly before one batch records the access
  // again; a negative value restores the twelve hours (tests).
  static void SetRefreshForTesting(double seconds);

 private:
  enum State { kCounting, kBusy, kQuiet, kRefreshing, kOff };
  bool SetQuiet(bool quiet);

  const int fd_;
  std::atomic<uint64_t> reads_{0};
  std::atomic<int> state_{kCounting};
  std::atomic<double> quiet_since_{0};  // seconds on the steady clock
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_ENV_ACCESS_TIMES_H
