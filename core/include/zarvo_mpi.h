/* zarvo_mpi.h - one format-3 file written by all processes of an MPI
 * communicator (library zarvo_mpi, built with ZARVO_WITH_MPI).
 *
 * zarvo_mpi is the whole core library with these calls added: a program
 * links it instead of zarvo (not both), and every other call of zarvo.h
 * works on the ids made here.
 *
 * Collective calls: zvmpicreate, zvmpiopen, and on their ids every
 * definition (zvvardefchunk and zvvardefcodec included), zvendef, zvredef,
 * zvsync, zvclose, zvabort, a rename in data mode, and collective puts.
 * Every process of the communicator makes them, with the same arguments, in
 * the same order.  Each such call first compares which call every process
 * makes: processes that make different ones (zvredef here, zvclose there)
 * all fail it with ZV_EMPIDIFF and stay as they were; a zvclose or zvabort
 * refused so leaves the id open, to be closed again by everyone.
 * Definitions, layouts and codecs are compared at each commit: processes
 * whose schemas differ all fail it with ZV_EMPIDIFF and stay as they were
 * (zvendef stays in define mode).  A process whose own commit fails
 * (ZV_EIO...) reports its status; the others report ZV_EMPIDIFF.
 *
 * Chunked and compressed variables: each process encodes the chunks it
 * writes (on its own codec threads) and holds them, encoded, until the next
 * commit, in both transfer modes; the commit places every process's chunks
 * in one collective step, in variable and chunk order, and the file then
 * equals the one a single writer makes when its commit stores the same
 * chunks.  Several processes may write parts of one chunk between two
 * commits (each its own part of every record of a variable chunked a record
 * at a time, say): the commit merges, into the chunk as the last commit left
 * it (its stored values, or fill), the values each process wrote, in rank
 * order, so that the chunk then equals the one a single writer makes by
 * making every process's puts in rank order.  Where two processes wrote the
 * same value since the last commit, the higher rank's is kept; where a
 * commit failed in between, which of such overlapping writes is kept is
 * unspecified.  The merge costs one exchange of the written values of such
 * chunks, with each chunk's lowest-ranked writer; chunks written by one
 * process only cost nothing more.  A merge that fails fails the commit as
 * any step does, and the next commit merges again.
 * Variables stay contiguous unless zvvardefchunk asks for chunks.
 *
 * Transfers are independent by default: each process puts and gets its own
 * slabs whenever it likes.  Values written since the last commit are the
 * file's only once the next commit (zvsync, zvclose...) returns; until then
 * a process's reads of them are unspecified.  Records added by any process
 * count for all at that commit.  The fill value goes where no process wrote
 * below the highest written byte of a block.
 *
 * Only the extent format (ZV_EXTENT, format 3) is supported: zvmpicreate
 * without ZV_EXTENT, and zvmpiopen of a format 1 or 2 file, fail with
 * ZV_EINVAL.  zvsync on a file opened read-only this way fails with
 * ZV_EINVAL (reopen to follow a writer).  Under ZV_FATAL a failing process
 * exits alone; the others wait in the next collective call, as MPI does.
 * MPI must be initialized before these calls and finalized only after the
 * file is closed. */
#ifndef ZARVO_MPI_H
#define ZARVO_MPI_H

#include <mpi.h>
#include <zarvo.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

/* Creates path on every process of comm (collective).  mode: ZV_EXTENT,
 * optionally with ZV_NOCLOBBER and ZV_LARGE.  info goes to MPI_File_open
 * (MPI_INFO_NULL for none).  Process 0 takes the writer's lock for the
 * whole group: a writer outside the group is refused with ZV_ELOCKED, and
 * a create over a file another writer holds fails with it on every process.
 * Returns 0 and the id in *id (ids may differ between processes), or a
 * status, the same on every process. */
int zvmpicreate(const char* path, int mode, MPI_Comm comm, MPI_Info info, int* id);

/* Opens an existing format-3 file on every process of comm (collective);
 * mode ZV_WRITE or ZV_NOWRITE.  A writable open maps every fixed variable's
 * storage that is still missing, so that all processes agree on it. */
int zvmpiopen(const char* path, int mode, MPI_Comm comm, MPI_Info info, int* id);

/* Makes the puts of variable varid collective (1) or independent (0), on
 * this process: every process should set the same.  A collective put is
 * made by every process, each with its own slab or a zero count; for a
 * contiguous variable it is one MPI_File_write_at_all, for a chunked one the
 * chunks wait for the commit as independent puts' do.  Not collective
 * itself.  -1 and zverr on failure:
 * ZV_EBADID, ZV_EINVAL (not an MPI file, or collective not 0 or 1),
 * ZV_ENOTVAR. */
int zvmpicollective(int id, int varid, int collective);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif /* ZARVO_MPI_H */
