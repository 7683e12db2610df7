// refusal_file_cases.h - refusals of open and create: missing paths, files
// that are not ours, damaged or newer files, the single-writer lock,
// NOCLOBBER, null pointers and bad flags; and schemas too large for the
// compact format.
#ifndef ZARVO_TESTS_REFUSAL_FILE_CASES_H
#define ZARVO_TESTS_REFUSAL_FILE_CASES_H

#include <zarvo.h>

#include <string>
#include <vector>

#include "core_testing.h"
#include "format_probe.h"
#include "refusal_fixture.h"

namespace zvtest {

// Tries to become a writer and hands back the status of the open. The id is dropped, since the
// cases that use this expect a refusal: their prepare step already holds the file for writing
// through c.other.
inline int OpenForWriting(Context& c) {
  int id = -1;
  return zv__open(c.path.c_str(), ZV_WRITE, nullptr, &id);
}

// The Start::kNone cases set returns_status, because open and create answer with the status
// itself. It is the last field, so a case without a prepare step must spell out nullptr to reach
// it. The two size cases at the end call zvvardef and leave it false.
inline std::vector<Refusal> FileRefusals() {
  // Builds a prepare step that replaces the whole fixture file. The bytes are captured by value,
  // since the step runs after this function has returned.
  auto overwrite_with = [](std::vector<unsigned char> bytes) {
    return [bytes](Context& c) { WriteFileBytes(c.path, bytes); };
  };
  // Builds a prepare step that reads the fixture file, lets edit change the bytes in place and
  // writes them back. The rest of the file stays as it was, so the edit alone accounts for the
  // refusal.
  auto edit_fixture = [](std::function<void(std::vector<unsigned char>&)> edit) {
    return [edit](Context& c) {
      std::vector<unsigned char> bytes = ReadFileBytes(c.path);
      edit(bytes);
      WriteFileBytes(c.path, bytes);
    };
  };
  // 600 lines of 17 bytes make 10,200 bytes, so this file is refused for its content and not for
  // being short; the empty file below covers that end.
  std::string text;
  for (int i = 0; i < 600; ++i) text += "not a zarvo file\n";
  std::vector<Refusal> out = {
      {"open of a missing path", Start::kNone, ZV_EIO,
       [](Context& c) {
         int id;
         return zv__open((c.dir + "/missing.zv").c_str(), ZV_NOWRITE, nullptr, &id);
       },
       nullptr, true},
      {"create in a missing folder", Start::kNone, ZV_EIO,
       [](Context& c) {
         int id;
         return zv__create((c.dir + "/no/f.zv").c_str(), 0, 0, nullptr, &id);
       },
       nullptr, true},
      {"create with NOCLOBBER over an existing file", Start::kNone, ZV_EEXIST,
       [](Context& c) {
         int id;
         return zv__create(c.path.c_str(), ZV_NOCLOBBER, 0, nullptr, &id);
       },
       nullptr, true},
      {"create with NOCLOBBER | LARGE over an existing file", Start::kNone, ZV_EEXIST,
       [](Context& c) {
         int id;
         return zv__create(c.path.c_str(), ZV_NOCLOBBER | ZV_LARGE, 0, nullptr, &id);
       },
       nullptr, true},
      {"open of a text file", Start::kNone, ZV_ENOTZV,
       [](Context& c) {
         int id;
         return zv__open(c.path.c_str(), ZV_NOWRITE, nullptr, &id);
       },
       overwrite_with(std::vector<unsigned char>(text.begin(), text.end())), true},
      {"open of an empty file", Start::kNone, ZV_ENOTZV,
       [](Context& c) {
         // Opened for writing, so that an empty file is not taken for a new one to be filled in.
         int id;
         return zv__open(c.path.c_str(), ZV_WRITE, nullptr, &id);
       },
       overwrite_with({}), true},
      {"open of a file with both header slots damaged", Start::kNone, ZV_ECORRUPT,
       [](Context& c) {
         // The status must tell a damaged file of this format from a foreign one, which gives
         // ZV_ENOTZV.
         int id;
         return zv__open(c.path.c_str(), ZV_NOWRITE, nullptr, &id);
       },
       edit_fixture(DamageBothHeaderSlots), true},
      {"open of a file of a newer format version", Start::kNone, ZV_EVERSION,
       [](Context& c) {
         int id;
         return zv__open(c.path.c_str(), ZV_NOWRITE, nullptr, &id);
       },
       edit_fixture(MakeVersionNewer), true},
      {"second writer in the same process", Start::kNone, ZV_ELOCKED, OpenForWriting,
       [](Context& c) { zv__open(c.path.c_str(), ZV_WRITE, nullptr, &c.other); }, true},
      {"create with CLOBBER over a file a writer holds", Start::kNone, ZV_ELOCKED,
       [](Context& c) {
         // ZV_CLOBBER permits replacing an existing file, but not one that c.other has open for
         // writing.
         int id;
         return zv__create(c.path.c_str(), ZV_CLOBBER, 0, nullptr, &id);
       },
       [](Context& c) { zv__open(c.path.c_str(), ZV_WRITE, nullptr, &c.other); }, true},
      {"writer while a writer that redefines holds it", Start::kNone, ZV_ELOCKED, OpenForWriting,
       [](Context& c) {
         // Entering define mode must not let go of the writer's lock.
         zv__open(c.path.c_str(), ZV_WRITE, nullptr, &c.other);
         zvredef(c.other);
       },
       true},
      {"open with a null path", Start::kNone, ZV_EINVAL,
       [](Context&) {
         int id;
         return zv__open(nullptr, ZV_NOWRITE, nullptr, &id);
       },
       nullptr, true},
      {"open with a null id", Start::kNone, ZV_EINVAL,
       [](Context& c) { return zv__open(c.path.c_str(), ZV_NOWRITE, nullptr, nullptr); }, nullptr,
       true},
      {"create with a null path", Start::kNone, ZV_EINVAL,
       [](Context&) {
         int id;
         return zv__create(nullptr, 0, 0, nullptr, &id);
       },
       nullptr, true},
      {"create with a null id", Start::kNone, ZV_EINVAL,
       [](Context& c) { return zv__create(c.path.c_str(), 0, 0, nullptr, nullptr); }, nullptr,
       true},
      {"create with unknown flag bits", Start::kNone, ZV_EINVAL,
       [](Context& c) {
         // The fixture file exists at this path, so the flags have to be checked before anything
         // is truncated; a refused call must leave the bytes on disk alone.
         int id;
         return zv__create(c.path.c_str(), 0x10000, 0, nullptr, &id);
       },
       nullptr, true},
      {"open with unknown mode bits", Start::kNone, ZV_EINVAL,
       [](Context& c) {
         int id;
         return zv__open(c.path.c_str(), 0x10000, nullptr, &id);
       },
       nullptr, true},
      {"compact variable of more than 4 GiB", Start::kDefine, ZV_ETOOBIG,
       [](Context& c) {
         // Id 3 is "big", which prepare adds after the fixture's dimensions 0 to 2. Its 2^20
         // entries are fine alone, but 2^20 * 2^20 doubles of 8 bytes come to 2^43 bytes, far over
         // the 2^32 of 4 GiB.
         int d[] = {3, 3};
         return zvvardef(c.id, "huge", ZV_DOUBLE, 2, d);
       },
       [](Context& c) { zvdimdef(c.id, "big", 1L << 20); }},
      {"compact record of more than 4 GiB", Start::kDefine, ZV_ETOOBIG,
       [](Context& c) {
         // The record dimension does not count towards the size of one record: 2^20 * 2^20 ints of
         // 4 bytes make 2^42 bytes for each.
         int d[] = {kTimeDim, 3, 3};
         return zvvardef(c.id, "huge", ZV_INT, 3, d);
       },
       [](Context& c) { zvdimdef(c.id, "big", 1L << 20); }},
  };
  return out;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_REFUSAL_FILE_CASES_H
