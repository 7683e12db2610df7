// Processes of one MPI job writing parts of the same chunks between two
// commits, run by ctest under mpirun with 1, 2 and 4 processes: every
// process writes its box of every record of a record variable chunked one
// record at a time, and its box of every chunk of a fixed variable, over
// several commits and a reopen; later steps rewrite parts of chunks stored
// before, so that merging must start from the stored values.  After each
// session the file holds the values of the puts made in rank order (where
// boxes overlap, the higher rank's), and equals byte for byte the file of a
// serial program making all of them in that order with the same commits.
//   shared DIR   every job below.
#include <mpi.h>
#include <sys/stat.h>
#include <zarvo_mpi.h>

#include "mpi_main.h"
#include "serial_twin.h"
#include "shared_chunk_job.h"

using namespace zvmpitest;

namespace {

int rank = 0, ranks = 1;

// Sessions of steps: the first creates the file, each later one opens it
// again; each step is committed by zvsync, a session's last by zvclose.
struct Job {
  const char* name;
  Split split;
  std::vector<std::vector<Step>> sessions;
};

const Step kFirst{0, 3, Part::kWhole, 0}, kTopRewrite{3, 2, Part::kTop, 1},
    kRecordsOnly{5, 2, Part::kWhole, -1}, kBottomRewrite{7, 2, Part::kBottom, 2};

void RunSession(const std::string& path, const Job& job, size_t session) {
  int id = -1;
  if (session == 0) {
    ZVT_CHECK(zvmpicreate(path.c_str(), ZV_EXTENT, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0);
    DefineShared(id);
    ZVT_CHECK(zvendef(id) == 0);
  } else {
    ZVT_CHECK(zvmpiopen(path.c_str(), ZV_WRITE, MPI_COMM_WORLD, MPI_INFO_NULL, &id) == 0);
  }
  ZVT_CHECK(zvmpicollective(id, kFrames, 1) == 0);
  const std::vector<Step>& steps = job.sessions[session];
  for (size_t i = 0; i < steps.size(); ++i) {
    for (const Put& p : PutsOf(steps[i], job.split, rank, ranks)) MakePut(id, p);
    ZVT_CHECK((i + 1 < steps.size() ? zvsync(id) : zvclose(id)) == 0);
  }
}

// The same steps made by one process alone, every rank's puts in turn.
void RunSerially(const std::string& path, const Job& job, size_t session, Model* model) {
  int id = -1;
  if (session == 0) {
    ZVT_CHECK(zv__create(path.c_str(), ZV_EXTENT, 0, nullptr, &id) == 0);
    DefineShared(id);
    ZVT_CHECK(zvendef(id) == 0);
  } else {
    ZVT_CHECK(zv__open(path.c_str(), ZV_WRITE, nullptr, &id) == 0);
  }
  const std::vector<Step>& steps = job.sessions[session];
  for (size_t i = 0; i < steps.size(); ++i) {
    ForEveryRank(steps[i], job.split, ranks, [&](const Put& p) {
      if (p.values.empty()) return;
      MakePut(id, p);
      model->Apply(p);
    });
    ZVT_CHECK((i + 1 < steps.size() ? zvsync(id) : zvclose(id)) == 0);
  }
}

void Shared(const std::string& dir) {
  const Job jobs[] = {
      {"quarters", Quarters, {{kFirst, kTopRewrite, kRecordsOnly}, {kBottomRewrite}}},
      {"uneven", Uneven, {{kFirst, kTopRewrite, kRecordsOnly}, {kBottomRewrite}}},
      {"idle", OneIdle, {{kFirst, kTopRewrite}, {kBottomRewrite}}},
      {"overlap", Overlapping, {{kFirst, kTopRewrite}, {kBottomRewrite}}},
  };
  for (const Job& job : jobs) {
    const std::string path = dir + "/" + job.name + ".zv";
    const std::string serial = dir + "/" + job.name + "_serial.zv";
    Model model;
    for (size_t session = 0; session < job.sessions.size(); ++session) {
      RunSession(path, job, session);
      MPI_Barrier(MPI_COMM_WORLD);
      if (rank == 0) {
        std::fprintf(stderr, "%s, session %zu\n", job.name, session);
        RunSerially(serial, job, session, &model);
        model.Check(path);
        ExpectSameBytes(path, serial);
      }
      MPI_Barrier(MPI_COMM_WORLD);
    }
  }
}

}  // namespace

int main(int argc, char** argv) { return RunMode(argc, argv, {{"shared", Shared}}, &rank, &ranks); }
