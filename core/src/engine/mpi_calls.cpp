// Which collective call each process makes.  Every collective call of a
// group (zvendef, zvredef, zvsync, zvclose, zvabort, a rename that commits, a
// collective put) starts with the same step, one gather of (call, local
// outcome): so processes that make different calls meet in that step, all
// learn it, and all fail it with ZV_EMPIDIFF before any goes on into steps
// the others do not make (such as the close's MPI_File_close, where they
// would wait for each other forever).
#include <zarvo.h>

#include "engine/collective.h"
#include "engine/open_file.h"

namespace zarvo {
namespace internal {

int OpenFile::AgreeCall(uint64_t call, int status) {
  std::vector<uint64_t> all;
  int agreed = collective_->Gather({call, status == ZV_NOERR ? 0u : 1u}, &all);
  if (agreed != ZV_NOERR) return status != ZV_NOERR ? status : agreed;
  bool same = true, failed = false;
  for (size_t i = 0; i + 1 < all.size(); i += 2) {
    same = same && all[i] == call;
    failed = failed || all[i + 1] != 0;
  }
  if (status != ZV_NOERR) return status;
  return same && !failed ? ZV_NOERR : ZV_EMPIDIFF;
}

int OpenFile::AgreeToLeave(bool abort) {
  if (!collective_) return ZV_NOERR;
  return AgreeCall(abort ? kCallAbort : kCallClose, ZV_NOERR);
}

}  // namespace internal
}  // namespace zarvo
