// What the fault-injection workload allows a file to hold after a trial,
// judged from the log of its calls.
#include <string>
#include <vector>

#include "fault_workload.h"

namespace zvtest {

namespace {

double FillOf(int var) {
  switch (var) {
    case kFix:
      return ZV_FILL_INT;
    case kRec:
      return ZV_FILL_DOUBLE;
    default:
      return ZV_FILL_SHORT;
  }
}

}  // namespace

bool FaultWorkload::IsCommitPoint(size_t call) const {
  // A rename in define mode changes only the definitions to be committed.
  return kinds_[call] != CallKind::kOther &&
         !(defining_before_[call] && commits_in_data_mode_only_[call]);
}

std::vector<FileState> FaultWorkload::Expectations(bool durable_only) const {
  int last = -1;
  for (size_t i = 0; i < kinds_.size(); ++i) {
    bool counts = durable_only ? kinds_[i] == CallKind::kSync : IsCommitPoint(i);
    if (counts && results_[i] == 0) last = static_cast<int>(i);
  }
  std::vector<FileState> out;
  if (last >= 0)
    out.push_back(after_[static_cast<size_t>(last)]);
  else
    out.push_back(FileState{});  // nothing committed: an empty file, if any
  for (size_t i = static_cast<size_t>(last + 1); i < kinds_.size(); ++i)
    if (IsCommitPoint(i) && (durable_only || results_[i] != 0)) out.push_back(after_[i]);
  return out;
}

std::vector<FileState> FaultWorkload::StatesBeforeFailedSync(int failed_call) const {
  int last_sync = -1;
  for (int i = 0; i < failed_call; ++i)
    if (kinds_[static_cast<size_t>(i)] == CallKind::kSync && results_[static_cast<size_t>(i)] == 0)
      last_sync = i;
  std::vector<FileState> out;
  out.push_back(last_sync >= 0 ? after_[static_cast<size_t>(last_sync)] : FileState{});
  for (int i = last_sync + 1; i < failed_call; ++i)
    if (IsCommitPoint(static_cast<size_t>(i))) out.push_back(after_[static_cast<size_t>(i)]);
  return out;
}

std::string FaultWorkload::LaterCommitsRefused(int failed_call) const {
  for (size_t i = static_cast<size_t>(failed_call) + 1; i < kinds_.size(); ++i) {
    if (!IsCommitPoint(i)) continue;
    // Or a call the mode refuses (a sync or zvredef in define mode, a
    // zvendef in data mode): no commit point either.
    const int mode_refusal = defining_before_[i] ? ZV_EINDEFINE : ZV_ENOTINDEFINE;
    if (results_[i] == -1 && (statuses_[i] == ZV_EIO || statuses_[i] == mode_refusal)) continue;
    return names_[i] + " after the failed sync gave " + std::to_string(results_[i]) +
           " with status " + std::to_string(statuses_[i]) + "; ";
  }
  return "";
}

int FaultWorkload::ReferenceCall(const FileState& s, bool durable_only) const {
  // Chunks are durable before a root names them: a chunked variable is
  // exactly as at whichever commit the file holds.
  if (!durable_only || chunked_) return s.call;
  int last_sync = -1;
  for (size_t i = 0; i < kinds_.size() && static_cast<int>(i) <= s.call; ++i)
    if (kinds_[i] == CallKind::kSync && results_[i] == 0) last_sync = static_cast<int>(i);
  return last_sync;
}

bool FaultWorkload::ValueAllowed(const ElementKey& key, double v, int reference_call,
                                 bool durable_only) const {
  auto found = writes_.find(key);
  static const std::vector<Write> none;
  const std::vector<Write>& writes = found == writes_.end() ? none : found->second;
  int base = -1;
  for (size_t i = 0; i < writes.size(); ++i)
    if (writes[i].ok && writes[i].call < reference_call) base = static_cast<int>(i);
  if (chunked_) {
    // Copy-on-write: nothing written after the point of reference shows.
    if (base < 0 && v == FillOf(key.first)) return true;
    if (base >= 0 && std::memcmp(&writes[static_cast<size_t>(base)].value, &v, sizeof v) == 0)
      return true;
    for (size_t i = static_cast<size_t>(base + 1); i < writes.size(); ++i)
      if (!writes[i].ok && writes[i].call < reference_call && writes[i].value == v) return true;
    return false;
  }
  if (base < 0 && (v == FillOf(key.first) || (durable_only && v == 0.0))) return true;
  if (base >= 0 && std::memcmp(&writes[static_cast<size_t>(base)].value, &v, sizeof v) == 0)
    return true;
  for (size_t i = static_cast<size_t>(base + 1); i < writes.size(); ++i)
    if (writes[i].value == v) return true;
  return false;
}

}  // namespace zvtest
