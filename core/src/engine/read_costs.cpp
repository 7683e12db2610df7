#include "engine/read_costs.h"

#include <atomic>
#include <mutex>

namespace zarvo {
namespace internal {
namespace {

// Enough samples for the quickest of them to be a clean one; few enough that
// only the first reads of a process pay for the clock.
constexpr int kSamples = 32;

// The quickest sample of each kind stands for the price: a sample can only
// be slowed (by preemption, another process's I/O), never sped up.
struct Samples {
  int calls_seen = 0;
  double per_call = 0;  // ns, 0: none yet
  int spans_seen = 0;
  double span_ns = 0;  // the span read quickest per byte
  double span_bytes = 0;
  int growths_seen = 0;
  double per_page = 0;  // ns, 0: none yet
};

std::mutex g_mutex;
Samples g_samples;
// The prices derived from the samples, apart so that asking costs one load.
std::atomic<double> g_per_call{0};
std::atomic<double> g_per_byte{0};
std::atomic<double> g_per_page{0};
std::atomic<int> g_calls_seen{0};
std::atomic<int> g_spans_seen{0};
std::atomic<bool> g_explored{false};

void Derive(const Samples& s) {
  double per_byte = 0;
  if (s.span_bytes > 0) {
    // A span read paid one call too; at least half its time went to bytes,
    // so that a call price taken in a slow moment cannot make bytes free.
    double moving = s.span_ns - s.per_call;
    if (moving < s.span_ns / 2) moving = s.span_ns / 2;
    per_byte = moving / s.span_bytes;
  }
  // One batch alone may have met a preemption; the price needs two.
  g_per_call.store(s.calls_seen >= 2 ? s.per_call : 0, std::memory_order_relaxed);
  g_per_byte.store(per_byte, std::memory_order_relaxed);
  g_per_page.store(s.per_page, std::memory_order_relaxed);
  g_calls_seen.store(s.calls_seen, std::memory_order_relaxed);
  g_spans_seen.store(s.spans_seen, std::memory_order_relaxed);
}

}  // namespace

double ReadCosts::PerCall() { return g_per_call.load(std::memory_order_relaxed); }
double ReadCosts::PerByte() { return g_per_byte.load(std::memory_order_relaxed); }
double ReadCosts::PerFreshPage() { return g_per_page.load(std::memory_order_relaxed); }

bool ReadCosts::WantCalls() { return g_calls_seen.load(std::memory_order_relaxed) < kSamples; }
bool ReadCosts::WantSpans() { return g_spans_seen.load(std::memory_order_relaxed) < kSamples; }

void ReadCosts::NoteCalls(int calls, double nanoseconds) {
  if (calls <= 0 || nanoseconds <= 0) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  Samples& s = g_samples;
  if (s.calls_seen >= kSamples) return;
  const double per_call = nanoseconds / calls;
  if (s.calls_seen++ == 0 || per_call < s.per_call) s.per_call = per_call;
  Derive(s);
}

void ReadCosts::NoteSpan(uint64_t bytes, double nanoseconds) {
  if (bytes == 0 || nanoseconds <= 0) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  Samples& s = g_samples;
  if (s.spans_seen >= kSamples) return;
  const double size = static_cast<double>(bytes);
  if (s.spans_seen++ == 0 || nanoseconds / size < s.span_ns / s.span_bytes) {
    s.span_ns = nanoseconds;
    s.span_bytes = size;
  }
  Derive(s);
}

void ReadCosts::NoteFreshPages(uint64_t pages, double nanoseconds) {
  if (pages == 0 || nanoseconds <= 0) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  Samples& s = g_samples;
  if (s.growths_seen >= kSamples) return;
  const double per_page = nanoseconds / static_cast<double>(pages);
  if (s.growths_seen++ == 0 || per_page < s.per_page) s.per_page = per_page;
  Derive(s);
}

bool ReadCosts::ClaimExploration() { return !g_explored.exchange(true); }

void ReadCosts::ResetForTesting() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_explored.store(false);
  g_samples = Samples();
  Derive(g_samples);
}

}  // namespace internal
}  // namespace zarvo
