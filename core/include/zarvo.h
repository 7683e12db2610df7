/*
 * zarvo.h - the core storage library of zarvo.
 *
 * A zarvo file holds named dimensions (at most one of them unlimited: the
 * record dimension), typed variables laid out over those dimensions, and
 * named attributes attached to a variable or to the file as a whole.  This
 * library reads and writes such files; everything is addressed by small
 * integer ids:
 *
 *   file ids       never reused within a process; a stale id is a bad id
 *   dimension ids  dense from 0 per file, in order of definition
 *   variable ids   dense from 0 per file; -1 addresses the global attributes
 *
 * Calls return -1 (or, for zv__open/zv__create, a non-zero status) on
 * failure and store the status, a negative ZV_E... constant, in zverr, the
 * calling thread's own last-error word (like errno).  A
 * refused call changes nothing.  zvstrerror() turns a status into a line of
 * English.  How failures are reported is chosen by the option word zvopts:
 * quiet (0) by default, one line on stderr with ZV_VERBOSE, exit(1) after it
 * with ZV_FATAL.
 *
 * A file is in define mode (after create or zvredef: definitions allowed) or
 * in data mode (after open or zvendef: reads and writes allowed).
 *
 * A writer (a file created, or opened with ZV_WRITE) holds an exclusive lock
 * on the file until zvclose or zvabort; a second writer, in this process or
 * another, is refused with ZV_ELOCKED.  The lock and the right to write
 * belong to the process that opened the file.  In a child forked from it
 * (also a worker of a process pool started by fork), every writing or
 * committing call on the inherited id (puts, definitions, attribute writes,
 * renames, zvredef, zvendef, zvsync) fails with ZV_EFORKED and changes
 * nothing (in a child made by _Fork or a raw fork system call, which run no
 * fork handlers, a small put may succeed into the child's own copy of the
 * write buffer, but every call that would send bytes to the file fails);
 * reads and inquiries work; the child's zvclose or zvabort frees only its
 * own copy: no commit, no removal, and the lock stays with the parent, whose
 * close releases it even while the child lives.
 *
 * Thread safety: calls on different files may run on different threads at
 * once.  Reads and inquiries of one file may run concurrently while no thread
 * writes, redefines, syncs or closes it; any other use of one file is one
 * thread at a time.  zverr is per thread: each thread reads the status of
 * its own last failure, whatever other threads do.  zvopts is one plain
 * process-wide int: set it before starting threads that call the library.
 *
 * The on-disk format is described in docs/format.md.
 */
#ifndef ZARVO_H
#define ZARVO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library is built with hidden symbols; these are its exports. */
#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

/* Element type codes. */
#define ZV_BYTE 1   /* unsigned 8-bit */
#define ZV_CHAR 2   /* 8-bit character */
#define ZV_SHORT 3  /* signed 16-bit */
#define ZV_INT 4    /* signed 32-bit */
#define ZV_FLOAT 5  /* IEEE single */
#define ZV_DOUBLE 6 /* IEEE double */
/* Wider types, in the extent format only (a compact or large file refuses
 * them with ZV_EBADTYPE). */
#define ZV_INT8 7    /* signed 8-bit */
#define ZV_UINT16 8  /* unsigned 16-bit */
#define ZV_UINT32 9  /* unsigned 32-bit */
#define ZV_INT64 10  /* signed 64-bit */
#define ZV_UINT64 11 /* unsigned 64-bit */

/* Open and create flags. */
#define ZV_NOWRITE 0     /* open read-only */
#define ZV_WRITE 1       /* open read-write */
#define ZV_CLOBBER 0     /* create over an existing file */
#define ZV_NOCLOBBER 4   /* refuse to create over an existing path */
#define ZV_LARGE 0x200   /* create in the large (64-bit) format */
#define ZV_EXTENT 0x1000 /* create in the extent format (64-bit, data never moves) */

/* Format codes reported by zv_inq_format (4 is reserved, never produced). */
#define ZV_FORMAT_COMPACT 1
#define ZV_FORMAT_LARGE 2
#define ZV_FORMAT_EXTENT 3

/* Fill modes for zvsetfill. */
#define ZV_FILL 0
#define ZV_NOFILL 1

/* Bits of the option word zvopts. */
#define ZV_VERBOSE 1
#define ZV_FATAL 2

/* The size given to zvdimdef for the record dimension. */
#define ZV_UNLIMITED 0L

/* Limits. */
#define ZV_MAX_NAME 255      /* bytes in a name, without the terminator */
#define ZV_MAX_DIMS 1024     /* dimensions per file */
#define ZV_MAX_VARS 8192     /* variables per file */
#define ZV_MAX_VAR_DIMS 1024 /* dimensions per variable */
#define ZV_MAX_ATTS 8192     /* attributes per variable, and global ones */

/* Fill values: what an unwritten value reads as while fill mode is on,
 * unless the variable has its own: an attribute _FillValue holding exactly
 * one value of the variable's type (another type or count fills nothing, nor
 * does a global _FillValue).  Once the variable has storage (from the
 * zvendef after its definition on), its _FillValue cannot be written,
 * deleted or renamed, nor another attribute renamed to it: ZV_EFILLVALUE. */
#define ZV_FILL_BYTE 129
#define ZV_FILL_CHAR 0
#define ZV_FILL_SHORT (-32767)
#define ZV_FILL_INT (-2147483647)
#define ZV_FILL_FLOAT 9.969209968386869e36f
#define ZV_FILL_DOUBLE 9.969209968386869e36
#define ZV_FILL_INT8 (-127)
#define ZV_FILL_UINT16 65535U
#define ZV_FILL_UINT32 4294967295U
#define ZV_FILL_INT64 (-9223372036854775806LL)
#define ZV_FILL_UINT64 18446744073709551614ULL

/* Statuses.  Every failure has a negative status of its own; these values
 * are stable. */
#define ZV_NOERR 0
#define ZV_EBADID (-1)        /* not the id of an open file */
#define ZV_EBADDIM (-2)       /* no dimension with that id */
#define ZV_ENOTVAR (-3)       /* no variable with that id */
#define ZV_EBADNAME (-4)      /* name empty, too long, not UTF-8, or holds a control character */
#define ZV_ENAMEINUSE (-5)    /* name already in use */
#define ZV_ENONAME (-6)       /* no dimension or variable of that name */
#define ZV_ENOTATT (-7)       /* no such attribute */
#define ZV_EBADTYPE (-8)      /* not a type code */
#define ZV_EBADSIZE (-9)      /* dimension size negative or too large */
#define ZV_EUNLIMIT (-10)     /* a second unlimited dimension */
#define ZV_EUNLIMPOS (-11)    /* the unlimited dimension in a place but first */
#define ZV_EMAXDIMS (-12)     /* too many dimensions in the file */
#define ZV_EMAXVARS (-13)     /* too many variables in the file */
#define ZV_EMAXATTS (-14)     /* too many attributes */
#define ZV_EMAXVARDIMS (-15)  /* too many dimensions for one variable */
#define ZV_EEDGE (-16)        /* corner or edge out of range, negative or overflowing */
#define ZV_EPERM (-17)        /* write to a file opened read-only */
#define ZV_EINDEFINE (-18)    /* operation not allowed in define mode */
#define ZV_ENOTINDEFINE (-19) /* operation allowed only in define mode */
#define ZV_ENOTZV (-20)       /* not a zarvo file, or not a regular file (a FIFO, device...) */
#define ZV_ECORRUPT (-21)     /* damaged file: check value or header contradicts itself */
#define ZV_EVERSION (-22)     /* file written by a newer format version */
#define ZV_ERANGE (-23)       /* value out of range for its type */
#define ZV_ETOOBIG (-24)      /* variable or record too large for the file's format */
#define ZV_ELOCKED (-25)      /* another writer holds the file open */
#define ZV_EIO (-26)          /* operating-system failure (see the verbose message) */
#define ZV_EINVAL (-27)       /* invalid argument (flags, fill mode, null pointer, count) */
#define ZV_EEXIST (-28)       /* path exists and ZV_NOCLOBBER was given */
#define ZV_ENOMEM (-29)       /* out of memory */
#define ZV_EMAXFILES (-30)    /* no more file ids */
#define ZV_EFORKED (-31)      /* write through an id inherited from the process that opened it */
#define ZV_EBUSY (-32)        /* the file changed too fast for a reader to follow; try again */
#define ZV_ELINKS (-33)       /* the file has several hard links: it cannot be rewritten */
#define ZV_EFILLVALUE (-34)   /* a variable's _FillValue cannot change once it has storage */
#define ZV_EMPIDIFF (-35)     /* the processes of an MPI job disagree, or one of them failed */
#define ZV_ESTORAGE (-36)     /* the variable has storage: its chunks and codec are fixed */
#define ZV_ENOTEXTENT (-37)   /* chunks and codecs need a file of the extent format */

/* A file's lengths are checked against the data it really holds before
 * anything that large is allocated: a sparse file claiming a huge header is
 * ZV_ECORRUPT.  Memory that cannot be had is ZV_ENOMEM; no exception ever
 * leaves a call of this interface. */

/* The process-wide option word.  zvopts starts at 0 and is read by every
 * failing call; set it before starting threads. */
extern int zvopts;

/* zverr: the calling thread's last status, an int lvalue like errno (read
 * it after a failure; setting it is allowed).  It is reached through a
 * function that returns the address of the thread's own word, rather than
 * declared as a thread-local variable, because only a function call is the
 * same from C89 to C11, from C++ and from a binding that loads the library
 * at run time: C (_Thread_local) and C++ (thread_local, through a wrapper
 * function) do not reach an exported thread-local variable in the same way,
 * and a foreign-function binding such as Python's ctypes looks a variable up
 * once, so it would keep reading the copy of the thread that loaded it.
 * Such a binding calls zv__zverr_location on the thread that made the
 * failing call, right after it. */
int* zv__zverr_location(void);
#define zverr (*zv__zverr_location())

/* zvstrerror: one line of English for a status, "unknown status" for a value
 * that is none.  Never null; the text is static, owned by the library, never
 * to be freed or changed, and stays valid for the life of the process.  Needs
 * no file; safe on any thread. */
const char* zvstrerror(int status);

/* Files.
 *
 * Every call below that takes a file id fails with ZV_EBADID for an id that
 * is not open (never opened, closed, aborted).  Any call that reads or
 * writes the disk may also fail with ZV_EIO, whose verbose message names the
 * operating system's cause. */

/* zv__open: opens an existing file, in data mode, and stores its id in *id.
 * mode: ZV_NOWRITE (read-only) or ZV_WRITE (read-write; takes the writer's
 * lock for as long as the file is open); ZV_LARGE and ZV_EXTENT are accepted and ignored,
 * the format being the file's.  hint: null, or in: the I/O buffer size wanted
 * (0: 1 MiB; clamped to 4 KiB .. 64 MiB), out: the size chosen.
 * Returns ZV_NOERR or the status (also stored in zverr): ZV_EINVAL (null
 * path or id, another flag), ZV_EIO (the path cannot be opened or read, a
 * missing file included), ZV_ELOCKED (ZV_WRITE while another writer holds
 * the file), ZV_ENOTZV, ZV_EVERSION, ZV_ECORRUPT (no header slot holds a
 * sound header), ZV_EMAXFILES.  *id is written only on success.
 * Access times: the open's reads record the access as the mount decides; a
 * handle that has made many small reads of a file its caller owns goes on
 * without an access-time update per read, recording the access again once
 * every twelve hours it stays open. */
int zv__open(const char* path, int mode, unsigned int* hint, int* id);

/* zv__create: creates a file, in define mode, read-write and locked, and
 * stores its id in *id.  mode: ZV_CLOBBER (0: over an existing file, which is
 * cut) or ZV_NOCLOBBER, combined with ZV_LARGE for the large format or
 * ZV_EXTENT for the extent format (64-bit sizes; ZV_LARGE may be given too):
 * there no redefinition moves data, values never written read as the fill
 * value without being stored (whatever the fill mode), and initial_size is
 * ignored, headers being placed anywhere in the file.
 * initial_size: bytes to reserve for each header slot (0: 16 KiB; rounded up
 * to 4 KiB), so that a growing schema is redefined without moving the data.
 * hint: as for zv__open.  The new file opens as an empty file at once.
 * Returns ZV_NOERR or the status (also in zverr): ZV_EINVAL (null path or
 * id, another flag), ZV_EEXIST (ZV_NOCLOBBER and the path exists, also as a
 * symlink to nothing, as for open with O_CREAT | O_EXCL),
 * ZV_ELOCKED (a writer holds the file at the path, which is left alone),
 * ZV_ETOOBIG (initial_size too large for the slots or the format), ZV_EIO,
 * ZV_EMAXFILES.  *id is written only on success; a refused create leaves an
 * older file at the path as it was.  Through a symlink (or a chain of them)
 * ZV_CLOBBER creates or cuts the final target and keeps the links, also when
 * the target does not exist yet, as open with O_CREAT does. */
int zv__create(const char* path, int mode, size_t initial_size, unsigned int* hint, int* id);

/* zv_inq_format: stores ZV_FORMAT_COMPACT, ZV_FORMAT_LARGE or
 * ZV_FORMAT_EXTENT in *format.
 * Any mode.  -1 with ZV_EBADID, ZV_EINVAL (null format). */
int zv_inq_format(int id, int* format);

/* zvredef: leaves data mode for define mode.  A commit point: the data
 * written so far, then the header, are written (without fdatasync).  Needs a
 * writable file in data mode.  -1 with ZV_EBADID, ZV_EPERM (read-only),
 * ZV_EINDEFINE (already in define mode), ZV_EIO. */

/* zvredef enters define mode; zvendef commits the definitions and enters
 * data mode.  When they move existing data (a new record layout, or a header
 * outgrowing its reserved space), zvendef rewrites the file into a new one
 * beside it, named `.NAME.zvtmp.PID.N` in the file's own directory (as found
 * at open, through any symlinks of the path: the links are kept), that takes
 * the original's permissions, owner and group (where the process may set
 * them) and extended attributes, and renames it over the original.  A file
 * with several hard links is never rewritten, which would split its names:
 * such a zvendef (or a zvclose in define mode) fails with ZV_ELINKS and the
 * file stays in define mode, unchanged on disk; definitions that fit in
 * place still commit. */
int zvredef(int id);

/* zvendef: commits the definitions made since create or zvredef and enters
 * data mode: the new fixed variables are given storage (filled where fill
 * mode is on), then the header is written.  In place when no existing data
 * moves and the header fits its slot; otherwise the file is rewritten beside
 * the original and renamed over it (the original stays whole until then).
 * Needs define mode.  -1 with ZV_EBADID, ZV_ENOTINDEFINE (data mode, and
 * every read-only file), ZV_ETOOBIG (the header outgrows the largest slot, or
 * a variable or record passes the format's offsets), ZV_EIO.  A failed
 * zvendef leaves the file in define mode with its definitions: it may be
 * tried again, or the file aborted. */
int zvendef(int id);

/* zvsync.  On a writable file in data mode: returns only when everything
 * written so far is durable (the data, then the header, each with
 * fdatasync).  -1 with ZV_EBADID, ZV_EINDEFINE (define mode), ZV_EIO.
 * On a read-only file: takes up the newest header a writer has committed
 * (new records and definitions), following the path to the new file when a
 * writer has rewritten it.  -1 with ZV_EBADID, ZV_EIO, ZV_ENOTZV,
 * ZV_EVERSION, ZV_ECORRUPT (no sound header, or one that lost dimensions or
 * variables this reader knows), ZV_EBUSY (the file changed too fast to
 * follow; try again); the reader then keeps what it had.
 * A failed sync is final for the id: the system may have dropped the writes
 * it could not make durable, so a later sync that succeeds would prove
 * nothing.  A failed sync of the file's directory (which makes a new file's
 * name, or a rewritten file's rename, durable) counts the same.  Every later
 * commit of the id (zvsync, zvendef, zvredef, zvclose, a rename in data mode)
 * fails with ZV_EIO and leaves the data already committed as it is; reads
 * still work, and zvclose still gives the file and its id up.  Reopen the
 * file. */
int zvsync(int id);

/* zvabort: closes the file, discarding what was not committed.  In define
 * mode of a writer, the definitions since the last zvredef are dropped (the
 * file stays as that zvredef left it), and a file created and never ended is
 * removed.  Anywhere else it is zvclose.  The id is gone whatever the
 * outcome.  -1 with ZV_EBADID, ZV_EIO (the file could not be removed), or
 * zvclose's statuses. */
int zvabort(int id);

/* zvclose: ends define mode as zvendef would, commits (the data, then the
 * header; made durable only by a zvsync before it) and closes.  The id is gone
 * whatever the outcome; after a failure the file holds its last commit point.
 * -1 with ZV_EBADID, zvendef's statuses in define mode, ZV_EIO. */
int zvclose(int id);

/* zvsetfill: sets the fill mode of this open file (ZV_FILL after every open
 * and create; not stored in the file) and returns the previous one.  Either
 * mode, also read-only (no effect there).  The mode in force at zvendef
 * decides for the new fixed variables, the mode in force at a write that
 * adds records for those records.  -1 with ZV_EBADID, ZV_EINVAL (neither
 * ZV_FILL nor ZV_NOFILL). */
int zvsetfill(int id, int fillmode); /* returns the previous mode */

/* zvinquire: the numbers of dimensions, variables and global attributes, and
 * the record dimension's id (-1: none).  Any pointer may be null.  Any mode.
 * -1 with ZV_EBADID. */
int zvinquire(int id, int* ndims, int* nvars, int* ngatts, int* recdim);

/* zv_advise: what a failing call does, for callers' own failures: stores
 * status in zverr and, under zvopts, prints "zarvo: ROUTINE: TEXT: MESSAGE"
 * (MESSAGE from the printf-style format and arguments; format may be null)
 * and exits under ZV_FATAL. */
void zv_advise(const char* routine, int status, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

/* Dimensions.  Ids count from 0 in order of definition and never change. */

/* zvdimdef: defines a dimension; size ZV_UNLIMITED (0) makes it the record
 * dimension.  Returns its id.  Needs a writable file in define mode.  -1 with,
 * in this order: ZV_EBADID, ZV_EPERM, ZV_ENOTINDEFINE, ZV_EINVAL (null name),
 * ZV_EBADNAME, ZV_ENAMEINUSE, ZV_EBADSIZE (negative, or not below 2^32 in
 * the compact format, 2^62 in the large), ZV_EUNLIMIT (a second record
 * dimension), ZV_EMAXDIMS. */
int zvdimdef(int id, const char* name, long size);

/* zvdimid, zvvarid: the id of the dimension or variable of that name.  Any
 * mode.  -1 with ZV_EBADID, ZV_EINVAL (null name), or ZV_ENONAME: that answer
 * sets zverr but is never reported nor fatal (asking is not an error). */
int zvdimid(int id, const char* name);

/* zvdiminq: a dimension's name (into ZV_MAX_NAME + 1 bytes) and size (for the
 * record dimension, the current number of records).  Either pointer may be
 * null.  Any mode.  -1 with ZV_EBADID, ZV_EBADDIM. */
int zvdiminq(int id, int dimid, char* name, long* size);

/* zvdimrename, zvvarrename: gives a dimension or variable a new name.  Needs
 * a writable file; in data mode only a name no longer (in bytes) than the old
 * one, and the rename is then a commit point (undone if its commit fails).
 * Renaming to the current name succeeds.  -1 with, in this order: ZV_EBADID,
 * ZV_EPERM, ZV_EINVAL (null name), ZV_EBADNAME, ZV_EBADDIM or ZV_ENOTVAR,
 * ZV_ENAMEINUSE, ZV_ENOTINDEFINE (a longer name in data mode), ZV_EIO. */
int zvdimrename(int id, int dimid, const char* name);

/* Variables.  Ids count from 0 in order of definition and never change. */

/* zvvardef: defines a variable of a type over ndims dimensions (dimids: ndims
 * dimension ids, outermost first; may be null when ndims is 0; the record
 * dimension only first; one dimension may come more than once).  Returns its
 * id.  Needs a writable file in define mode.  -1 with, in this order:
 * ZV_EBADID, ZV_EPERM, ZV_ENOTINDEFINE, ZV_EINVAL (null name), ZV_EBADNAME,
 * ZV_EBADTYPE, ZV_EINVAL (ndims negative), ZV_EMAXVARDIMS, ZV_EINVAL (null
 * dimids), ZV_EBADDIM, ZV_EUNLIMPOS, ZV_ENAMEINUSE, ZV_EMAXVARS, ZV_ETOOBIG
 * (larger than the format can hold). */
int zvvardef(int id, const char* name, int type, int ndims, const int* dimids);
int zvvarid(int id, const char* name);

/* zvvarinq: a variable's name (into ZV_MAX_NAME + 1 bytes), type, number of
 * dimensions, their ids (into one int per dimension: ask ndims first, or give
 * ZV_MAX_VAR_DIMS) and number of attributes.  Any pointer may be null.  Any
 * mode.  -1 with ZV_EBADID, ZV_ENOTVAR (also for -1). */
int zvvarinq(int id, int varid, char* name, int* type, int* ndims, int* dimids, int* natts);
int zvvarrename(int id, int varid, const char* name);

/* zvvarput, zvvarget: a hyperslab of a variable, from or into values.  start
 * and count hold one entry per dimension of the variable (either may be null
 * for a variable without dimensions); values holds the product of count
 * values of the variable's type (zvtypelen bytes each) in row-major order
 * (last dimension fastest) and host byte order.  A count of 0 anywhere
 * transfers nothing and succeeds once start is in range.  In the record
 * dimension a get reaches the current number of records; a put may go past
 * it, which adds records to every record variable (filled first where fill
 * mode is on).  Data mode; a put needs a writable file.  Gets of one file may
 * run on several threads while nothing else runs on it.  -1 with, in this
 * order: ZV_EBADID, ZV_EPERM (put on a read-only file), ZV_EINDEFINE,
 * ZV_ENOTVAR, ZV_EINVAL (null start or count), ZV_EEDGE (start or start +
 * count outside a dimension, negative, or a product that overflows),
 * ZV_EINVAL (null values), ZV_EIO.  A refused put writes nothing.  A get of
 * a chunked variable may also fail with ZV_ECORRUPT (see below) and, on a
 * read-only file whose writer replaces the chunks read faster than the get
 * can follow its commits, with ZV_EBUSY (try again, or zvsync first). */
int zvvarput(int id, int varid, const long* start, const long* count, const void* values);
int zvvarget(int id, int varid, const long* start, const long* count, void* values);
/* Int (ZV_INT) variables from and to arrays of C long: the put refuses the
 * whole transfer with ZV_ERANGE if one value does not fit 32 bits.  values
 * holds the product of count longs.  As zvvarput and zvvarget, and -1 with
 * ZV_EBADTYPE (after ZV_ENOTVAR) for a variable of another type. */
int zvvarputlong(int id, int varid, const long* start, const long* count, const long* values);
int zvvargetlong(int id, int varid, const long* start, const long* count, long* values);

/* Chunks and codecs (files of the extent format, ZV_EXTENT).  A chunked
 * variable's values are stored in chunks of the given lengths (one per
 * dimension, outermost first; along the record dimension a number of
 * records), each compressed on its own, checksummed, and rewritten to new
 * space when changed, so that after a crash it reads exactly as at the last
 * commit.  A chunk never written reads as the fill value and takes no space;
 * a stored chunk whose check value does not match fails the read with
 * ZV_ECORRUPT (the verbose report names the variable and the chunk's
 * corner).  Default: no codec; contiguous for a fixed variable; for a record
 * variable chunks of as many whole records as fill 1 MiB (at least one, every
 * other dimension whole), contiguous only for a record above 256 MiB or in a
 * file written by an MPI group.  A chunk along the record dimension stores
 * only its records below the record count, so a growing variable's last
 * chunk costs what it holds.
 *
 * zvvardefchunk: makes the variable chunked with lengths[0..ndims) (each >= 1;
 * a length may exceed its dimension), or, for null lengths, gives it its
 * default layout again (which also drops its codec).  zvvardefcodec: codec ZV_CODEC_*, level in
 * the codec's range (zstd 1-22, lz4 1-12 where above 1 is its
 * high-compression mode, deflate 1-9) or 0 for the codec's default, shuffle
 * 0 or 1 (bytes of each element grouped by significance before the codec).
 * Both need a writable file in define mode and a variable without storage
 * yet (defined since the last zvendef).  -1 with, in this order: ZV_EBADID,
 * ZV_EPERM, ZV_ENOTINDEFINE, ZV_ENOTVAR, ZV_ENOTEXTENT (a file of format 1
 * or 2), ZV_ESTORAGE (the variable has storage), then ZV_EINVAL: for
 * zvvardefchunk a scalar, a length below 1 or a chunk above 256 MiB
 * uncompressed; for zvvardefcodec an unknown codec, a level outside its
 * range, a shuffle other than 0 or 1, or a codec or shuffle on a contiguous
 * variable (ZV_CODEC_NONE without shuffle is always accepted).
 *
 * zvvarinqchunk: *chunked = 1 and the lengths (into one long per dimension;
 * lengths may be null) for a chunked variable, *chunked = 0 and lengths left
 * as they are otherwise.  zvvarinqcodec: the codec, the level in effect and
 * the shuffle flag (ZV_CODEC_NONE, 0, 0 for a contiguous variable and in
 * formats 1 and 2).  Any pointer may be null.  Any mode.  -1 with ZV_EBADID,
 * ZV_ENOTVAR. */
#define ZV_CODEC_NONE 0
#define ZV_CODEC_ZSTD 1
#define ZV_CODEC_LZ4 2
#define ZV_CODEC_DEFLATE 3
int zvvardefchunk(int id, int varid, const long* lengths);
int zvvarinqchunk(int id, int varid, int* chunked, long* lengths);
int zvvardefcodec(int id, int varid, int codec, int level, int shuffle);
int zvvarinqcodec(int id, int varid, int* codec, int* level, int* shuffle);

/* Attributes (varid -1: the global attributes).  Each variable's attributes,
 * and the global ones, keep the order in which they were first written;
 * names are their own namespace per variable. */

/* zvattput: writes an attribute of count values (count x zvtypelen(type)
 * bytes, copied; values may be null when count is 0; ZV_CHAR text is stored
 * as given, without a terminator unless it is counted).  An attribute of that
 * name is replaced in its place.  zvattputlong writes a ZV_INT attribute
 * from count longs, refusing all of them with ZV_ERANGE if one does not fit
 * 32 bits.  Needs a writable file in define mode.  A variable's _FillValue
 * sets its fill value (see the fill values above).  -1 with, in this order:
 * ZV_EBADID, ZV_EPERM, ZV_ENOTINDEFINE, ZV_EINVAL (null name), ZV_EBADNAME,
 * ZV_ENOTVAR, ZV_EFILLVALUE (_FillValue of a variable that has storage),
 * ZV_EBADTYPE, ZV_EINVAL (count negative, or null values), ZV_ETOOBIG
 * (values over 1 GiB), ZV_ERANGE, ZV_EMAXATTS. */
int zvattput(int id, int varid, const char* name, int type, int count, const void* values);
int zvattputlong(int id, int varid, const char* name, int count, const long* values);

/* zvattinq: an attribute's type and number of values; either pointer may be
 * null.  Any mode.  -1 with ZV_EBADID, ZV_ENOTVAR, ZV_EINVAL (null name), or
 * ZV_ENOTATT: that answer sets zverr but is never reported nor fatal. */
int zvattinq(int id, int varid, const char* name, int* type, int* count);

/* zvattget: copies an attribute's values into values, which must hold
 * count x zvtypelen(type) bytes (see zvattinq; no terminator is added to
 * text).  Any mode.  -1 with ZV_EBADID, ZV_ENOTVAR, ZV_EINVAL (null name),
 * ZV_ENOTATT, ZV_EINVAL (null values for an attribute with values). */
int zvattget(int id, int varid, const char* name, void* values);

/* zvattname: the name of attribute number attnum (0 .. natts - 1, in order of
 * first writing) into ZV_MAX_NAME + 1 bytes.  Any mode.  -1 with ZV_EBADID,
 * ZV_ENOTVAR, ZV_ENOTATT (attnum out of range), ZV_EINVAL (null name). */
int zvattname(int id, int varid, int attnum, char* name);

/* zvattrename: gives an attribute a new name, in its place.  As zvvarrename:
 * a writable file; in data mode only a name no longer than the old one, as a
 * commit point.  -1 with, in this order: ZV_EBADID, ZV_EPERM, ZV_EINVAL (null
 * name or newname), ZV_EBADNAME (newname), ZV_ENOTVAR, ZV_ENOTATT,
 * ZV_ENAMEINUSE, ZV_EFILLVALUE (name or newname is _FillValue and the
 * variable has storage; so in data mode always, for a variable),
 * ZV_ENOTINDEFINE, ZV_EIO. */
int zvattrename(int id, int varid, const char* name, const char* newname);

/* zvattdel: deletes an attribute; the ones after it move down by one number.
 * Needs a writable file in define mode.  -1 with, in this order: ZV_EBADID,
 * ZV_EPERM, ZV_ENOTINDEFINE, ZV_EINVAL (null name), ZV_ENOTVAR, ZV_ENOTATT,
 * ZV_EFILLVALUE (the _FillValue of a variable that has storage). */
int zvattdel(int id, int varid, const char* name);

/* zvtypelen: bytes per element of a type code (1, 1, 2, 4, 4, 8 for codes 1
 * to 6; 1, 2, 4, 8, 8 for codes 7 to 11, whatever the format); -1 for
 * another code, with ZV_EBADTYPE in zverr, unreported.  Needs no file. */
int zvtypelen(int type);

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* ZARVO_H */
