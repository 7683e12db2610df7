// follow_file - follows a file while another process appends records to it.
//
//   follow_file [PATH] [RECORDS]     (default follow.zv, 10 records)
//
// The writer here is a child process, standing in for any other program
// that appends: it opens PATH for writing, appends one record at a time and
// calls sync() after each, which makes the record durable and visible.  The
// reader (this process) opens PATH read-only and calls sync() now and then:
// for a reader, sync() reads the file's header again, so the record
// dimension grows and the new records can be read.  The reader stops when
// it has seen every record, or after a time limit, so it always ends.
#include <sys/wait.h>
#include <unistd.h>
#include <zarvo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <zarvo.hpp>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPause = std::chrono::milliseconds(20);
constexpr auto kTimeLimit = std::chrono::seconds(20);

// Creates the file with a record dimension and one record variable.
bool create(const char* path) {
  ZvFile file(path, ZvFile::zvCreateWithFormat);
  ZvVar* level = file.add_var("level", zvTypeDouble, file.add_dim("time"));
  return level && level->is_valid() && level->add_att("units", "m") && file.close();
}

// The writer: appends records 0, 1, ... with a sync after each.
int append(const char* path, long records) {
  ZvFile file(path, ZvFile::zvOpenMode1);  // read and write
  ZvVar* level = file.get_var("level");
  if (!level) return 1;
  for (long r = 0; r < records; ++r) {
    double value = 10.0 + 0.5 * r;
    if (!level->put_rec(&value, r) || !file.sync()) return 1;
    std::this_thread::sleep_for(2 * kPause);
  }
  return file.close() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "follow.zv";
  const long records = argc > 2 ? std::atol(argv[2]) : 10;
  if (!create(path)) {
    std::fprintf(stderr, "follow_file: cannot create %s\n", path);
    return 1;
  }

  std::fflush(stdout);  // the child must not print our buffered output
  pid_t writer = fork();
  if (writer < 0) return 1;
  if (writer == 0) _exit(append(path, records));

  // The reader: open read-only, then sync and read whatever is new.
  ZvFile file(path);
  ZvVar* level = file.is_valid() ? file.get_var("level") : nullptr;
  long seen = 0;
  auto deadline = Clock::now() + kTimeLimit;
  while (level && seen < records && Clock::now() < deadline) {
    std::this_thread::sleep_for(kPause);
    if (!file.sync()) break;
    long now = level->get_dim(0)->size();  // the current number of records
    for (; seen < now; ++seen) {
      ZvValues* record = level->get_rec(seen);  // a new buffer: delete it
      if (!record) break;
      std::printf("record %ld: level %g m\n", seen, record->as_double(0));
      delete record;
    }
  }

  int status = 0;
  waitpid(writer, &status, 0);
  bool writer_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::printf("follow_file: saw %ld of %ld records; writer %s\n", seen, records,
              writer_ok ? "done" : "failed");
  return seen == records && writer_ok ? 0 : 1;
}
