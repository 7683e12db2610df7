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
 * failure and store the status, a negative ZV_E... constant, in zverr.  A
 * refused call changes nothing.  zvstrerror() turns a status into a line of
 * English.  How failures are reported is chosen by the option word zvopts:
 * quiet (0) by default, one line on stderr with ZV_VERBOSE, exit(1) after it
 * with ZV_FATAL.
 *
 * A file is in define mode (after create or zvredef: definitions allowed) or
 * in data mode (after open or zvendef: reads and writes allowed).
 *
 * Thread safety: calls on different files may run on different threads at
 * once.  Reads and inquiries of one file may run concurrently while no thread
 * writes, redefines, syncs or closes it; any other use of one file is one
 * thread at a time.  zvopts and zverr are plain process-wide ints.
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

/* Open and create flags. */
#define ZV_NOWRITE 0   /* open read-only */
#define ZV_WRITE 1     /* open read-write */
#define ZV_CLOBBER 0   /* create over an existing file */
#define ZV_NOCLOBBER 4 /* refuse to create over an existing path */
#define ZV_LARGE 0x200 /* create in the large (64-bit) format */

/* Format codes reported by zv_inq_format (3 and 4 are reserved). */
#define ZV_FORMAT_COMPACT 1
#define ZV_FORMAT_LARGE 2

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

/* Fill values: what an unwritten value reads as while fill mode is on. */
#define ZV_FILL_BYTE 129
#define ZV_FILL_CHAR 0
#define ZV_FILL_SHORT (-32767)
#define ZV_FILL_INT (-2147483647)
#define ZV_FILL_FLOAT 9.969209968386869e36f
#define ZV_FILL_DOUBLE 9.969209968386869e36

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
#define ZV_EBUSY (-31)        /* the file changed too fast for a reader to follow; try again */
#define ZV_ELINKS (-32)       /* the file has several hard links: it cannot be rewritten */

/* The process-wide option and last-error words. */
extern int zvopts;
extern int zverr;

/* One line of English for a status; a generic text for unknown values. */
const char* zvstrerror(int status);

/* Files. */
int zv__open(const char* path, int mode, unsigned int* hint, int* id);
int zv__create(const char* path, int mode, size_t initial_size, unsigned int* hint, int* id);
int zv_inq_format(int id, int* format);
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
int zvendef(int id);
/* On a writable file, makes everything written so far durable.  On a
 * read-only one, takes up what a writer committed since (reopening the path
 * when a writer relocated the file); ZV_EBUSY when the file changed too fast
 * to follow (the earlier view stays; try again). */
int zvsync(int id);
int zvabort(int id);
int zvclose(int id);
int zvsetfill(int id, int fillmode); /* returns the previous mode */
int zvinquire(int id, int* ndims, int* nvars, int* ngatts, int* recdim);

/* Reporting: stores the status in zverr and reports it under zvopts. */
void zv_advise(const char* routine, int status, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

/* Dimensions. */
int zvdimdef(int id, const char* name, long size);
int zvdimid(int id, const char* name);
int zvdiminq(int id, int dimid, char* name, long* size);
int zvdimrename(int id, int dimid, const char* name);

/* Variables. */
int zvvardef(int id, const char* name, int type, int ndims, const int* dimids);
int zvvarid(int id, const char* name);
int zvvarinq(int id, int varid, char* name, int* type, int* ndims, int* dimids, int* natts);
int zvvarrename(int id, int varid, const char* name);
int zvvarput(int id, int varid, const long* start, const long* count, const void* values);
int zvvarget(int id, int varid, const long* start, const long* count, void* values);
/* Int (ZV_INT) variables from and to arrays of C long: the put refuses the
 * whole transfer with ZV_ERANGE if one value does not fit 32 bits. */
int zvvarputlong(int id, int varid, const long* start, const long* count, const long* values);
int zvvargetlong(int id, int varid, const long* start, const long* count, long* values);

/* Attributes (varid -1: the global attributes). */
int zvattput(int id, int varid, const char* name, int type, int count, const void* values);
int zvattputlong(int id, int varid, const char* name, int count, const long* values);
int zvattinq(int id, int varid, const char* name, int* type, int* count);
int zvattget(int id, int varid, const char* name, void* values);
int zvattname(int id, int varid, int attnum, char* name);
int zvattrename(int id, int varid, const char* name, const char* newname);
int zvattdel(int id, int varid, const char* name);

/* Bytes per element of a type code; -1 for a bad code. */
int zvtypelen(int type);

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* ZARVO_H */
