// core_spy.cpp - the spy's record of calls and its interface (core_spy.h);
// the stand-ins for the core's functions are in core_spy_calls.cpp.
#include "core_spy.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "core_spy_internal.h"

namespace {

struct Failure {
  int times;
  int status;
};

struct State {
  std::vector<core_spy::Call> calls;
  std::map<std::string, int> counts;
  std::map<std::string, Failure> failures;
  bool recording = true;
};

// Never destroyed, so that calls made while the program ends still find it.
State& state() {
  static State* s = [] {
    core_spy_internal::link_calls();
    return new State;
  }();
  return *s;
}

const void* core_base() {
  static const void* base = [] {
    Dl_info info{};
    // A null base is remembered too; called_from_core then takes no caller for the core.
    if (dladdr(core_spy_internal::next_symbol("zvstrerror"), &info) == 0)
      return static_cast<const void*>(nullptr);
    return static_cast<const void*>(info.dli_fbase);
  }();
  return base;
}

bool called_from_core(const void* caller) {
  Dl_info info{};
  if (dladdr(caller, &info) == 0) return false;
  return info.dli_fbase != nullptr && info.dli_fbase == core_base();
}

}  // namespace

void* core_spy_internal::next_symbol(const char* name) {
  void* p = dlsym(RTLD_NEXT, name);
  if (p == nullptr) {
    std::fprintf(stderr, "core_spy: no real %s behind the spy\n", name);
    std::abort();
  }
  return p;
}

bool core_spy_internal::enter(const char* name, const void* caller, std::vector<long> args,
                              std::vector<std::string> texts, int* status) {
  State& s = state();
  // Tested before anything is stored, so an ignored call neither counts nor uses up a pending
  // failure.
  if (!s.recording || called_from_core(caller)) return false;
  s.calls.push_back(core_spy::Call{name, std::move(args), std::move(texts)});
  ++s.counts[name];
  auto it = s.failures.find(name);
  if (it == s.failures.end()) return false;
  if (status) *status = it->second.status;
  // With times 2, the first call leaves 1, the second erases the entry and the third is forwarded.
  if (--it->second.times <= 0) s.failures.erase(it);
  return true;
}

namespace core_spy {

void reset() {
  State& s = state();
  s.calls.clear();
  s.counts.clear();
  s.failures.clear();
  s.recording = true;
}

int count(const char* name) {
  auto it = state().counts.find(name);
  return it == state().counts.end() ? 0 : it->second;
}

int total() { return static_cast<int>(state().calls.size()); }

const std::vector<Call>& calls() { return state().calls; }

const Call* last(const char* name) {
  const auto& all = state().calls;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

void fail(const char* name, int times, int status) {
  if (times > 0) state().failures[name] = Failure{times, status};
}

// The earlier setting is saved, so an inner Paused that ends leaves an outer one in force.
Paused::Paused() : was_recording(state().recording) { state().recording = false; }
Paused::~Paused() { state().recording = was_recording; }

}  // namespace core_spy
