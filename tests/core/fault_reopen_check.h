// fault_reopen_check.h - after a fault-injection trial: does the file,
// reopened read-only through the POSIX environment, hold one of the states
// the workload allows?
//
// Not thread-safe (it reads zverr); one trial at a time.
#ifndef ZARVO_TESTS_FAULT_REOPEN_CHECK_H
#define ZARVO_TESTS_FAULT_REOPEN_CHECK_H

#include <string>
#include <vector>

#include "fault_workload.h"

namespace zvtest {

// "" when the file at path is in one of states (tried in order), else why
// it is in none.  A path that does not open is fine only when the first
// state is "nothing committed".  durable_only: values are judged as after a
// power cut (see FaultWorkload::ValueAllowed).
std::string CheckReopened(const std::string& path, const FaultWorkload& w,
                          const std::vector<FileState>& states, bool durable_only);

}  // namespace zvtest

#endif  // ZARVO_TESTS_FAULT_REOPEN_CHECK_H
