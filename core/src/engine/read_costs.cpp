#include "engine/read_costs.h"

#include <atomic>
#include <initializer_list>

namespace zarvo {
namespace internal {
namespace {

// Enough samples to smooth over a scheduling hiccup or two; few enough that
// only the first reads of a process pay for the clock.
constexpr uint64_t kSamples = 32;

struct Sums {
  std::atomic<uint64_t> samples{0};
  std::atomic<uint64_t> units{0};  // calls, or bytes
  std::atomic<uint64_t> nanoseconds{0};
};

Sums g_calls;
Sums g_spans;
// The prices derived from the sums, kept apart so that asking costs one load.
std::atomic<double> g_per_call{0};
std::atomic<double> g_per_byte{0};
std::atomic<bool> g_explored{false};

bool Add(Sums* sums, uint64_t units, double nanoseconds) {
  if (sums->samples.load(std::memory_order_relaxed) >= kSamples || units == 0) return false;
  sums->units.fetch_add(units, std::memory_order_relaxed);
  sums->nanoseconds.fetch_add(static_cast<uint64_t>(nanoseconds > 0 ? nanoseconds : 0),
                              std::memory_order_relaxed);
  sums->samples.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void Derive() {
  double per_call = 0, per_byte = 0;
  const uint64_t calls = g_calls.units.load(std::memory_order_relaxed);
  if (calls > 0) {
    per_call = static_cast<double>(g_calls.nanoseconds.load(std::memory_order_relaxed)) /
               static_cast<double>(calls);
    if (per_call <= 0) per_call = 1;
  }
  const uint64_t bytes = g_spans.units.load(std::memory_order_relaxed);
  if (bytes > 0) {
    // Each span read paid one call too.
    const double spans = static_cast<double>(g_spans.samples.load(std::memory_order_relaxed));
    const double moving =
        static_cast<double>(g_spans.nanoseconds.load(std::memory_order_relaxed)) - spans * per_call;
    per_byte = moving / static_cast<double>(bytes);
    // Never free: a span that cost no more than a call still moved its bytes.
    if (per_byte < 1e-4) per_byte = 1e-4;
  }
  g_per_call.store(per_call, std::memory_order_relaxed);
  g_per_byte.store(per_byte, std::memory_order_relaxed);
}

}  // namespace

double ReadCosts::PerCall() { return g_per_call.load(std::memory_order_relaxed); }
double ReadCosts::PerByte() { return g_per_byte.load(std::memory_order_relaxed); }

bool ReadCosts::WantCalls() { return g_calls.samples.load(std::memory_order_relaxed) < kSamples; }
bool ReadCosts::WantSpans() { return g_spans.samples.load(std::memory_order_relaxed) < kSamples; }

void ReadCosts::NoteCalls(int calls, double nanoseconds) {
  if (Add(&g_calls, calls > 0 ? static_cast<uint64_t>(calls) : 0, nanoseconds)) Derive();
}

void ReadCosts::NoteSpan(uint64_t bytes, double nanoseconds) {
  if (Add(&g_spans, bytes, nanoseconds)) Derive();
}

bool ReadCosts::ClaimExploration() { return !g_explored.exchange(true); }

void ReadCosts::ResetForTesting() {
  g_explored.store(false);
  for (Sums* s : {&g_calls, &g_spans}) {
    s->samples.store(0);
    s->units.store(0);
    s->nanoseconds.store(0);
  }
  Derive();
}

}  // namespace internal
}  // namespace zarvo
