// file_modes.cpp - define and data mode, fill mode and format.
//
// `defining` is the library's one record of the core's mode for the file.
// It relies on the core leaving a created file in define mode and an opened
// one in data mode; nothing else changes it, and the file never leaves
// define mode by itself.
#include <zarvo.h>
#include <zarvo.hpp>

unsigned int ZvFile::define_mode() {
  if (file_id == -1) return 0;
  if (defining == 1) return 1;
  if (zvredef(file_id) == -1) return 0;
  defining = 1;
  return 1;
}

unsigned int ZvFile::data_mode() {
  if (file_id == -1) return 0;
  if (defining == 1) {
    if (zvendef(file_id) == -1) return 0;
    defining = 0;
  }
  return 1;
}

unsigned int ZvFile::set_fill(FillMode mode) {
  if (zvsetfill(file_id, mode) == -1) return 0;
  fill_mode = mode;
  return 1;
}

ZvFile::FillMode ZvFile::get_fill() const { return fill_mode; }

ZvFile::FileFormat ZvFile::get_format() const {
  int code = 0;  // no format code: a call that delivers none gives Other
  zv_inq_format(file_id, &code);
  switch (code) {
    case 1:
      return zvFormatCode1;
    case 2:
      return zvFormatCode2;
    case 3:
      return zvFormatCode3;
    case 4:
      return zvFormatCode4;
    default:
      return zvFormatOther;
  }
}
