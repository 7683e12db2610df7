// value_classes.cpp - the eight concrete buffer classes.  Each is a thin
// named face of ZvValuesOf<T>: all behaviour lives in the template, and the
// members below are generated from one class table.  Thread rules are the
// template's: one buffer, one thread at a time.
#include <zarvo.hpp>

// The class table: name and element type.
#define ZV_VALUES_CLASSES(X) \
  X(ZvValues_zvbyte, zvbyte) \
  X(ZvValues_char, char)     \
  X(ZvValues_short, short)   \
  X(ZvValues_int, int)       \
  X(ZvValues_zvlong, zvlong) \
  X(ZvValues_long, long)     \
  X(ZvValues_float, float)   \
  X(ZvValues_double, double)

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
#undef ZV_VALUES_CLASSES
