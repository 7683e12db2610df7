// mpi_main.h - how every MPI test program starts: `PROGRAM MODE DIR`, MPI
// started, the process's rank and the group's size known, DIR made by
// process 0 before anyone uses it, then the mode run by every process.
#ifndef ZARVO_TESTS_MPI_MPI_MAIN_H
#define ZARVO_TESTS_MPI_MPI_MAIN_H

#include <mpi.h>
#include <sys/stat.h>
#include <zarvo.h>

#include <initializer_list>
#include <string>

namespace zvmpitest {

struct Mode {
  const char* name;
  void (*run)(const std::string& dir);
};

// 0 once the mode ran (exit status 1 is the mode's own failure), 2 for a
// wrong command line or an unknown mode.  before_finalize (may be null)
// runs last, while MPI is still up.
inline int RunMode(int argc, char** argv, std::initializer_list<Mode> modes, int* rank, int* ranks,
                   void (*before_finalize)() = nullptr) {
  if (argc != 3) return 2;
  const std::string mode = argv[1], dir = argv[2];
  zvopts = ZV_VERBOSE;  // failures say why, on the test's output
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, rank);
  MPI_Comm_size(MPI_COMM_WORLD, ranks);
  if (*rank == 0) mkdir(dir.c_str(), 0755);
  MPI_Barrier(MPI_COMM_WORLD);
  const Mode* chosen = nullptr;
  for (const Mode& m : modes)
    if (mode == m.name) chosen = &m;
  if (chosen == nullptr) return 2;
  chosen->run(dir);
  if (before_finalize != nullptr) before_finalize();
  MPI_Finalize();
  return 0;
}

}  // namespace zvmpitest

#endif  // ZARVO_TESTS_MPI_MPI_MAIN_H
