// The calls of zarvo_mpi.h: the ordinary open and create, made on every
// process through the MPI env, then the group attached.
#include <zarvo_mpi.h>

#include "api/call.h"
#include "engine/collective.h"
#include "mpi/mpi_env.h"
#include "mpi/mpi_group.h"

using namespace zarvo::internal;

namespace {

bool MpiReady() {
  int started = 0, ended = 0;
  MPI_Initialized(&started);
  MPI_Finalized(&ended);
  return started && !ended;
}

// Every process arrives with its own outcome of the same steps; they leave
// with one, so that none goes on with a file the others gave up.
int Finish(const char* routine, const char* path, MpiEnv* env, MPI_Comm comm,
           std::unique_ptr<OpenFile> file, int status, int* id) {
  if (status == ZV_NOERR) {
    env->opened()->EndSetup();
    status = StatusOf([&] {
      MPI_File handle = env->opened()->handle();
      return file->AttachCollective(std::unique_ptr<Collective>(new MpiGroup(comm, handle)));
    });
  }
  int added = -1;
  if (status == ZV_NOERR)
    status = StatusOf([&] { return Registry::Instance().Add(&file, &added); });
  int failed = status != ZV_NOERR;
  MPI_Allreduce(MPI_IN_PLACE, &failed, 1, MPI_INT, MPI_MAX, comm);
  if (failed) {
    if (status == ZV_NOERR) status = ZV_EMPIDIFF;
    if (added > 0) file = Registry::Instance().Take(added);
    // Every process that got this far holds a file and gives it up alike.
    if (file) StatusOf([&] { return file->Abort(); });
    Fail(routine, status, path);
    return status;
  }
  *id = added;
  return ZV_NOERR;
}

}  // namespace

extern "C" {

int zvmpicreate(const char* path, int mode, MPI_Comm comm, MPI_Info info, int* id) {
  if (path == nullptr || id == nullptr || !MpiReady() || (mode & ZV_EXTENT) == 0 ||
      (mode & ~(ZV_WRITE | ZV_NOCLOBBER | ZV_LARGE | ZV_EXTENT)) != 0) {
    Fail("zvmpicreate", ZV_EINVAL, path);
    return ZV_EINVAL;
  }
  CreateOptions options;
  options.no_clobber = (mode & ZV_NOCLOBBER) != 0;
  options.large = true;
  options.extent = true;
  MpiEnv env(comm, info);
  options.env = &env;
  std::unique_ptr<OpenFile> file;
  int status = StatusOf([&] { return OpenFile::Create(path, options, &file); });
  return Finish("zvmpicreate", path, &env, comm, std::move(file), status, id);
}

int zvmpiopen(const char* path, int mode, MPI_Comm comm, MPI_Info info, int* id) {
  if (path == nullptr || id == nullptr || !MpiReady() ||
      (mode & ~(ZV_WRITE | ZV_LARGE | ZV_EXTENT)) != 0) {
    Fail("zvmpiopen", ZV_EINVAL, path);
    return ZV_EINVAL;
  }
  OpenOptions options;
  options.writable = (mode & ZV_WRITE) != 0;
  MpiEnv env(comm, info);
  options.env = &env;
  std::unique_ptr<OpenFile> file;
  int status = StatusOf([&] { return OpenFile::Open(path, options, &file); });
  // Formats 1 and 2 place data by the schema alone and rewrite the file
  // to grow it: not something a group could do in step.
  if (status == ZV_NOERR && file->schema().format != ZV_FORMAT_EXTENT) status = ZV_EINVAL;
  if (status != ZV_NOERR && file) {
    StatusOf([&] { return file->Close(); });
    file.reset();
  }
  return Finish("zvmpiopen", path, &env, comm, std::move(file), status, id);
}

int zvmpicollective(int id, int varid, int collective) {
  return WithFile("zvmpicollective", id, [&](OpenFile& f) {
    if (f.collective() == nullptr || (collective != 0 && collective != 1)) return ZV_EINVAL;
    if (!f.schema().HasVar(varid)) return ZV_ENOTVAR;
    f.collective()->SetCollective(varid, collective == 1);
    return ZV_NOERR;
  });
}

}  // extern "C"
