// core_probe.cpp - asking the core what the object interface leaves hidden.
#include "core_probe.h"

#include <zarvo.h>

#include "core_spy.h"

bool core_in_define_mode(int file_id) {
  core_spy::Paused quiet;
  const int saved = zverr;
  const bool defining = zvsync(file_id) == -1 && zverr == ZV_EINDEFINE;
  zverr = saved;
  return defining;
}
