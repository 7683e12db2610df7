// core_spy_internal.h - what the spy's stand-ins share with its state
// (see core_spy.h): the recording of one call and the lookup of the real
// function behind the spy.
//
// Thread safety: none, like the spy.
#ifndef ZARVO_TESTS_CORE_SPY_INTERNAL_H
#define ZARVO_TESTS_CORE_SPY_INTERNAL_H

#include <cstring>
#include <string>
#include <vector>

namespace core_spy_internal {

// The function of that name in the object after the program: the core.
void* next_symbol(const char* name);

template <class F>
F real(const char* name) {
  void* p = next_symbol(name);
  F f;
  static_assert(sizeof f == sizeof p, "function and object pointers differ");
  std::memcpy(&f, &p, sizeof f);
  return f;
}

// Records the call unless it comes from the core itself or recording is
// paused; true when it is to fail, with the status for open and create in
// *status.
bool enter(const char* name, const void* caller, std::vector<long> args,
           std::vector<std::string> texts, int* status = nullptr);

// Defined beside the stand-ins; the state refers to it so that a program
// using the spy links the stand-ins too.
void link_calls();

}  // namespace core_spy_internal

#endif  // ZARVO_TESTS_CORE_SPY_INTERNAL_H
