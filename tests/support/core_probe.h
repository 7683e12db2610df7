// core_probe.h - asking the core what the object interface leaves hidden,
// without disturbing what the spy records.
//
// Thread safety: none; tests are single-threaded.
#ifndef ZARVO_TESTS_CORE_PROBE_H
#define ZARVO_TESTS_CORE_PROBE_H

// True when the core has the file in define mode: a sync there fails with
// the define-mode status.  (In data mode the probe syncs the file, which
// changes nothing that a test can see.)  The last-error word is kept.
bool core_in_define_mode(int file_id);

#endif  // ZARVO_TESTS_CORE_PROBE_H
