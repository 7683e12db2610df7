// The process-wide choice of env: POSIX unless a test put another in front.
#include "env/env.h"

#include <atomic>

namespace zarvo {
namespace internal {
namespace {
std::atomic<Env*> g_test_env{nullptr};
}  // namespace

Env* CurrentEnv() {
  Env* env = g_test_env.load(std::memory_order_acquire);
  return env ? env : PosixEnv();
}

void SetEnvForTesting(Env* env) { g_test_env.store(env, std::memory_order_release); }

}  // namespace internal
}  // namespace zarvo
