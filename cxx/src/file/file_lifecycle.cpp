// file_lifecycle.cpp - opening or creating a file, closing and aborting it.
#include <zarvo.h>
#include <zarvo.hpp>

#include "file/file_internals.h"

using zarvo::cxx::FileInternals;

ZvFile::ZvFile(const char* path, FileMode mode, unsigned int* hint, unsigned int initial_size,
               FileFormat format)
    : file_id(-1),
      defining(0),
      fill_mode(zvFillModeInitial),
      dim_table(nullptr),
      var_table(nullptr),
      global_var(nullptr),
      status(0) {
  // Quiet while opening: a failed open shows as an invalid file, and the
  // caller's option and last-error words are as they were afterwards.
  ZvError scope(ZvError::zvBehaviorClear);
  const int format_flag = format == zvFormatCode2 ? ZV_LARGE : 0;
  const char* routine = nullptr;
  switch (mode) {
    case zvOpenWithFormat:
      status = zv__open(path, format_flag, hint, &file_id);
      routine = "zvopen";
      break;
    case zvOpenMode1:
      status = zv__open(path, ZV_WRITE, hint, &file_id);
      routine = "zvopen";
      break;
    case zvCreateWithFormat:
      status = zv__create(path, format_flag, initial_size, hint, &file_id);
      routine = "zvcreate";
      defining = 1;
      break;
    case zvCreateMode4:
      status = zv__create(path, ZV_NOCLOBBER, initial_size, hint, &file_id);
      routine = "zvcreate";
      defining = 1;
      break;
    default:
      // No core call: the core's invalid-argument status says why.
      status = ZV_EINVAL;
      file_id = -1;
      return;
  }
  if (status != 0) {
    zv_advise(routine, status, "filename \"%s\"", path ? path : "");
    file_id = -1;
    return;
  }
  try {
    FileInternals::populate(*this);
  } catch (...) {
    // No object survives a constructor that throws: release what was made
    // and let go of the core's file.
    FileInternals::release_objects(*this, 0, 0);
    zvclose(file_id);
    file_id = -1;
    throw;
  }
}

ZvFile::~ZvFile() { close(); }

unsigned int ZvFile::is_valid() const { return file_id != -1 ? 1 : 0; }

int ZvFile::id() const { return file_id; }

int ZvFile::open_status() const { return status; }

unsigned int ZvFile::close() {
  if (file_id == -1) {
    // Not open.  After an abort the objects are still here; the core no
    // longer has the file, so they go without a core call.
    FileInternals::release_objects(*this, 0, 0);
    return 0;
  }
  const int live_dims = FileInternals::count(*this, FileInternals::kDims);
  const int live_vars = FileInternals::count(*this, FileInternals::kVars);
  FileInternals::release_objects(*this, live_dims, live_vars);
  const int id = file_id;
  file_id = -1;
  return zvclose(id) == -1 ? 0 : 1;
}

unsigned int ZvFile::abort() {
  if (zvabort(file_id) == -1) return 0;
  // The core has let go of the file: forget its id at once, so that no later
  // call can reach the file under it.
  file_id = -1;
  return 1;
}
