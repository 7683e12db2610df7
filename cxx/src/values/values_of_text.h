// values_of_text.h - member definitions of ZvValuesOf<T> that produce
// text: as_string of one element and render of the whole buffer.  Included
// only by values_of.cpp.
//
// render changes the precision of the caller's stream (float and double
// buffers) for the length of the call; a stream must not be shared with
// another thread meanwhile.  as_string uses a stream of its own per call.
#ifndef ZARVO_SRC_VALUES_VALUES_OF_TEXT_H
#define ZARVO_SRC_VALUES_VALUES_OF_TEXT_H

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

#include <zarvo.hpp>

namespace zarvo::cxx {

// The 8-bit buffers read as text; the others as numbers.
template <class T>
constexpr bool is_text_element = std::is_same_v<T, char> || std::is_same_v<T, zvbyte>;

// Digits shown while a floating buffer renders; 0: the stream's own.
template <class T>
constexpr std::streamsize render_precision = std::is_same_v<T, float>    ? 7
                                             : std::is_same_v<T, double> ? 15
                                                                         : 0;

// Sets a stream's precision and puts the old one back, also when the
// stream throws.
class PrecisionScope {
 public:
  PrecisionScope(std::ostream& os, std::streamsize digits)
      : os(os), saved(os.precision()), active(digits > 0) {
    if (active) os.precision(digits);
  }
  ~PrecisionScope() {
    if (active) os.precision(saved);
  }
  PrecisionScope(const PrecisionScope&) = delete;
  PrecisionScope& operator=(const PrecisionScope&) = delete;

 private:
  std::ostream& os;
  std::streamsize saved;
  bool active;
};

// Number texts always fit: no default-format number needs 31 characters.
constexpr std::size_t number_text_size = 32;

}  // namespace zarvo::cxx

template <class T>
char* ZvValuesOf<T>::as_string(long n) const {
  if constexpr (zarvo::cxx::is_text_element<T>) {
    char* text = new char[count + 1]();
    for (long i = n; i < count && data[i] != 0; ++i) {
      text[i - n] = static_cast<char>(data[i]);
    }
    return text;
  } else {
    std::ostringstream os;
    os << data[n];
    const std::string digits = os.str();
    char* text = new char[zarvo::cxx::number_text_size]();
    std::memcpy(text, digits.data(), std::min(digits.size(), zarvo::cxx::number_text_size - 1));
    return text;
  }
}

template <class T>
std::ostream& ZvValuesOf<T>::render(std::ostream& os) {
  if constexpr (std::is_same_v<T, char>) {
    // A text buffer usually carries its terminator and padding: trailing
    // NULs are dropped, inner ones kept.
    long end = count;
    while (end > 0 && data[end - 1] == 0) --end;
    os << '"';
    for (long i = 0; i < end; ++i) os << data[i];
    os << '"';
  } else {
    zarvo::cxx::PrecisionScope digits(os, zarvo::cxx::render_precision<T>);
    for (long i = 0; i < count; ++i) {
      if (i > 0) os << ", ";
      os << data[i];
    }
  }
  return os;
}

#endif  // ZARVO_SRC_VALUES_VALUES_OF_TEXT_H
