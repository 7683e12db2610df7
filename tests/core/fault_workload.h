// fault_workload.h - the scripted workload of the fault-injection test and
// what a file may hold after it.  The script creates a file, defines it,
// writes fixed data, appends records with syncs between, redefines it with a
// new record variable (which moves the file), appends again and closes.
//
// Every value written is unique to the call that wrote it, so a value read
// back tells which call it came from: the committed one, a later one, or none
// (garbage).  Each call of the script is run whatever happened before; the
// log keeps which calls succeeded, and from it Expectations() says which
// states the file may be found in:
// - schema and record count: those of the last commit point that completed,
//   or those of a commit call that failed after it (a failure in a commit's
//   last steps, e.g. its final sync, can leave that commit's header in
//   place);
// - each value: the value of the last successful write before the state's
//   point of reference (fill if none), or any value written, or attempted,
//   after that write.
//
// Not thread-safe; one workload per trial.
#ifndef ZARVO_TESTS_FAULT_WORKLOAD_H
#define ZARVO_TESTS_FAULT_WORKLOAD_H

#include <zarvo.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zvtest {

// Variables of the workload: fix (int [x]), rec (double [time, x]) and,
// after the redefinition, added (short [time], or short [x] in place).
constexpr int kFix = 0, kRec = 1, kAdded = 2;
constexpr long kX = 600;  // values per record: more than a small buffer holds

enum class CallKind { kOther, kCommit, kSync };

struct Write {
  int call;      // index in the script
  bool ok;       // the call succeeded
  double value;  // the value written (as a double; ints and shorts convert exactly)
};

// One element of one variable.
using ElementKey = std::pair<int, long>;

struct FileState {
  int call = -1;          // the call after which the file was in this state
  int nvars = 0;          // variables committed
  long records_low = 0;   // record count: at least the successful writes' extent...
  long records_high = 0;  // ...at most that of every attempted write
  bool has_units = false;
};

class FaultWorkload {
 public:
  // buffer_hint: the I/O buffer size asked for at create (0: the default);
  // a small one makes the same calls in more, smaller operations.
  // second_session: the script then reopens the closed file, appends,
  // rewrites and closes again (for power cuts only: after a failed close the
  // file on disk may be older than the handle, which this log cannot follow).
  // in_place: the redefinition adds a small fixed variable instead of a
  // record one, which fits before the records: no data moves, no new file.
  // create_flags: the format's flag for zv__create (ZV_EXTENT: the
  // redefinition moves nothing whatever it adds).
  // chunked (with ZV_EXTENT): every variable is chunked and compressed, so
  // chunks are rewritten copy-on-write, and each value must then read as at
  // the state's point of reference exactly (or as a put that failed before it).
  explicit FaultWorkload(unsigned buffer_hint = 0, bool second_session = false,
                         bool in_place = false, int create_flags = ZV_CLOBBER, bool chunked = false)
      : buffer_hint_(buffer_hint),
        second_session_(second_session),
        in_place_(in_place),
        create_flags_(create_flags),
        chunked_(chunked) {}

  // Whether "added" is a fixed variable of kX values (else a record one).
  bool added_is_fixed() const { return in_place_; }

  // Runs every call of the script against path (id kept in *id);
  // operations() tells how many I/O operations have been made so far.
  void Run(const std::string& path, int* id, const std::function<long()>& operations);

  // The call during which operation number op was made, or -1.
  int CallOfOperation(long op) const;

  // The states the file may be in at the end; durable_only: after a power
  // cut (only what a zvsync made durable, or a later commit, may remain).
  std::vector<FileState> Expectations(bool durable_only) const;

  // After a file sync that failed during call failed_call and lost the
  // writes not yet synced: the states the file may be in, none later than
  // that call (the last zvsync that returned before it, or a commit between).
  std::vector<FileState> StatesBeforeFailedSync(int failed_call) const;
  // "" when every commit point after failed_call failed with ZV_EIO (or was
  // refused for the handle's mode), else the first that did not.
  std::string LaterCommitsRefused(int failed_call) const;

  // Whether element key may hold v, given the point of reference for values
  // (see ReferenceCall).
  bool ValueAllowed(const ElementKey& key, double v, int reference_call, bool durable_only) const;

  // The call of the point of reference for values in state s.
  int ReferenceCall(const FileState& s, bool durable_only) const;

  const std::vector<std::string>& call_names() const { return names_; }
  const std::vector<int>& results() const { return results_; }
  const std::vector<int>& statuses() const { return statuses_; }

 private:
  struct Call {
    std::string name;
    CallKind kind;
    std::function<int(int*)> run;
    std::vector<std::pair<ElementKey, double>> writes;
    int defines_vars = 0;  // variables added to the handle's schema
    bool defines_units = false;
    long extends_records = 0;                // record count after the call, if it grows it
    int defining_after = -1;                 // on success: 1 define mode, 0 data mode, -1 unchanged
    bool commits_in_data_mode_only = false;  // a rename: no commit point in define mode
  };
  std::vector<Call> Script(const std::string& path) const;
  bool IsCommitPoint(size_t call) const;

  unsigned buffer_hint_;
  bool second_session_;
  bool in_place_;
  int create_flags_;
  bool chunked_;
  std::vector<std::string> names_;
  std::vector<int> results_;   // 0 ok, -1 failed
  std::vector<int> statuses_;  // zverr after a failure
  std::vector<CallKind> kinds_;
  std::vector<bool> defining_before_;  // the handle was in define mode when the call began
  std::vector<bool> commits_in_data_mode_only_;
  std::vector<long> ops_after_;   // operations made by the end of each call
  std::vector<FileState> after_;  // the handle's state after each call
  std::map<ElementKey, std::vector<Write>> writes_;
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_FAULT_WORKLOAD_H
