// value_classes.cpp - the eight concrete buffer classes.  Each is a thin
// named face of ZvValuesOf<T>: all behaviour lives in the template, and the
// members below are generated from the same class table as their
// declarations.  Thread rules are the template's: one buffer, one thread
// at a time.
#include <zarvo.hpp>

#define ZV_DEFINE_VALUES_CLASS(NAME, T)                       \
  NAME::NAME() : ZvValuesOf<T>() {}                           \
  NAME::NAME(long n) : ZvValuesOf<T>(n) {}                    \
  NAME::NAME(long n, const T* src) : ZvValuesOf<T>(n, src) {} \
  NAME::NAME(const NAME& other) : ZvValuesOf<T>(other) {}     \
  NAME::~NAME() = default;                                    \
  NAME& NAME::operator=(const NAME& other) {                  \
    assign(other);                                            \
    return *this;                                             \
  }                                                           \
  int NAME::invalid() const { return holds_fill(); }
ZV_VALUES_CLASSES(ZV_DEFINE_VALUES_CLASS)
#undef ZV_DEFINE_VALUES_CLASS
