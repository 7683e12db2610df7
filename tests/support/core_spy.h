// core_spy.h - counts, records and fails the calls made into the core.
//
// Concept.  core_spy.cpp defines every function of zarvo.h with C linkage.
// Test programs are linked with exported symbols, so once that object is
// part of a program the dynamic linker binds the calls that libzarvocxx
// makes into libzarvo to these definitions instead.  Each one records the
// call (its name, its scalar and pointer arguments, its text arguments) and
// forwards it to the real function, found with dlsym(RTLD_NEXT).  Calls the
// core makes to its own exported functions are forwarded without being
// recorded, so the counts are those of the object interface (and of the
// test itself, if it calls the core directly while recording).
//
// The object is linked into a test program only when the program uses
// something declared here; programs that do not are untouched.
//
// Use:
//   core_spy::reset();
//   file.data_mode();
//   EXPECT_EQ(core_spy::count("zvendef"), 1);
//   core_spy::fail("zvredef");   // the next zvredef returns -1, core not called
//   { core_spy::Paused quiet; zvinquire(...); }   // look without recording
//
// Arguments are recorded in the order of the C declaration: ints and longs
// as their value, pointers as their address (0 for null), and the strings
// (names, paths, formats) separately in `texts`, "(null)" for a null one.
// zv_advise records its routine and format as texts and the formatted
// message as a third text.
//
// Thread safety: none.  Use from one thread; a forked child inherits the
// counts as they were at the fork.
#ifndef ZARVO_TESTS_CORE_SPY_H
#define ZARVO_TESTS_CORE_SPY_H

#include <string>
#include <vector>

namespace core_spy {

struct Call {
  std::string name;
  std::vector<long> args;
  std::vector<std::string> texts;
};

// Forgets every recorded call and every pending failure; recording resumes.
void reset();

// Calls of one function since the last reset.
int count(const char* name);

// Calls of every function since the last reset.
int total();

// Every recorded call, oldest first.
const std::vector<Call>& calls();

// The most recent call of one function, or null.
const Call* last(const char* name);

// The next `times` calls of `name` return its failure value without reaching
// the core: -1, or `status` for zv__open and zv__create (a failing zv__open
// or zv__create leaves the id argument untouched).  zv_advise and
// zvstrerror cannot be failed.
void fail(const char* name, int times = 1, int status = -1);

// While one of these lives, calls are forwarded without being recorded or
// failed.
class Paused {
 public:
  Paused();
  ~Paused();
  Paused(const Paused&) = delete;
  Paused& operator=(const Paused&) = delete;

 private:
  bool was_recording;
};

}  // namespace core_spy

#endif  // ZARVO_TESTS_CORE_SPY_H
