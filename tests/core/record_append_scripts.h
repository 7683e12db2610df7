// record_append_scripts.h - the scripts of puts that record_appends_test
// runs: appends of whole records (and a few other puts among them) to two
// chunked record variables of ints, chunked in 3 and 5 records.
#ifndef ZARVO_TESTS_CORE_RECORD_APPEND_SCRIPTS_H
#define ZARVO_TESTS_CORE_RECORD_APPEND_SCRIPTS_H

#include <vector>

namespace zvtest {

constexpr long kWidth = 4;  // ints per record of each variable
constexpr int kFill = -7;

enum class Op { kRecords, kLongs, kPart, kSync, kReopen };

struct Step {
  Op op;
  int var;
  long first;  // record
  long count;  // records; for kPart the values [first_value, first_value + count)
  long first_value = 0;
};

struct Script {
  const char* what;
  std::vector<Step> steps;
  bool tiny_buffers = false;  // ZARVO_CHUNK_CACHE=0: one chunk held at a time
};

// Variable 0 in chunks of 3 records, variable 1 in chunks of 5.
inline const long kChunkRecords[2] = {3, 5};

inline const Script kScripts[] = {
    {"one record at a time across chunk boundaries",
     {{Op::kRecords, 0, 0, 1},
      {Op::kRecords, 0, 1, 1},
      {Op::kRecords, 0, 2, 1},
      {Op::kRecords, 0, 3, 1},
      {Op::kRecords, 0, 4, 1},
      {Op::kRecords, 0, 5, 1},
      {Op::kRecords, 0, 6, 1}}},
    {"runs of records that span several chunks",
     {{Op::kRecords, 0, 0, 2},
      {Op::kRecords, 0, 2, 8},
      {Op::kRecords, 1, 0, 12},
      {Op::kRecords, 0, 10, 1}}},
    {"skipped records, in a chunk begun fresh and in one that an earlier chunk's buffer serves",
     {{Op::kRecords, 0, 0, 3},
      {Op::kRecords, 0, 5, 1},
      {Op::kRecords, 0, 10, 2},
      {Op::kRecords, 1, 7, 1}}},
    {"the other variable adds records past the open chunk's last",
     {{Op::kRecords, 0, 0, 4},
      {Op::kRecords, 1, 0, 9},
      {Op::kRecords, 0, 4, 1},
      {Op::kRecords, 1, 9, 4}}},
    {"two variables in turn with one chunk held at a time",
     {{Op::kRecords, 0, 0, 1},
      {Op::kRecords, 1, 0, 1},
      {Op::kRecords, 0, 1, 1},
      {Op::kRecords, 1, 1, 1},
      {Op::kRecords, 0, 2, 1},
      {Op::kRecords, 1, 2, 1},
      {Op::kRecords, 0, 3, 1},
      {Op::kRecords, 1, 3, 1},
      {Op::kRecords, 0, 4, 1},
      {Op::kRecords, 1, 4, 1},
      {Op::kRecords, 0, 5, 1},
      {Op::kRecords, 1, 5, 1},
      {Op::kRecords, 0, 6, 1}},
     true},
    {"part of a record after whole ones, then whole ones again",
     {{Op::kRecords, 0, 0, 5},
      {Op::kPart, 0, 2, 2, 1},
      {Op::kPart, 0, 5, 2, 0},
      {Op::kRecords, 0, 6, 3},
      {Op::kPart, 0, 7, 1, 3}}},
    {"appends go on in a stored partial chunk after a sync and a reopen",
     {{Op::kRecords, 0, 0, 4},
      {Op::kSync, 0, 0, 0},
      {Op::kRecords, 0, 4, 1},
      {Op::kRecords, 0, 5, 3},
      {Op::kReopen, 0, 0, 0},
      {Op::kRecords, 0, 8, 2},
      {Op::kRecords, 1, 1, 2},
      {Op::kReopen, 0, 0, 0},
      {Op::kRecords, 1, 3, 3}}},
    {"whole chunks written again over stored ones",
     {{Op::kRecords, 0, 0, 7},
      {Op::kSync, 0, 0, 0},
      {Op::kRecords, 0, 3, 3},
      {Op::kRecords, 0, 0, 6},
      {Op::kRecords, 0, 2, 2}}},
    {"longs into the int variable, across a chunk boundary",
     {{Op::kLongs, 0, 0, 2},
      {Op::kLongs, 0, 2, 3},
      {Op::kRecords, 0, 5, 1},
      {Op::kLongs, 1, 3, 4}}},
};

}  // namespace zvtest

#endif  // ZARVO_TESTS_CORE_RECORD_APPEND_SCRIPTS_H
