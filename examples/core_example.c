/*
 * core_example.c - writes a small dataset through the core C API, closes it,
 * opens it again and prints its schema and values.
 *
 *   usage: core_example FILE
 *
 * The dataset: three weather stations (a fixed dimension) observed at a
 * growing number of times (the record dimension), with a fixed variable of
 * station heights, two record variables and a few attributes.
 */
#include <zarvo.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STATIONS 3
#define TIMES 4

/* Passes any result but -1 straight through, so the ids that the definition calls return can be
   used in place. On -1 it prints the core's text for zverr and ends the program with status 1, so
   no caller handles a failure itself. */
static int check(int result, const char* what) {
  if (result == -1) {
    fprintf(stderr, "core_example: %s failed: %s\n", what, zvstrerror(zverr));
    exit(1);
  }
  return result;
}

static void write_dataset(const char* path) {
  /* This call hands back a status and delivers the id through its last argument, so it is compared
     with ZV_NOERR instead of going through check. */
  int id, status = zv__create(path, ZV_CLOBBER, 0, NULL, &id);
  if (status != ZV_NOERR) {
    fprintf(stderr, "core_example: cannot create %s: %s\n", path, zvstrerror(status));
    exit(1);
  }
  int time = check(zvdimdef(id, "time", ZV_UNLIMITED), "zvdimdef time");
  int station = check(zvdimdef(id, "station", STATIONS), "zvdimdef station");
  int height_dims[1] = {station};
  /* The record dimension comes first, so one record of temperature is a row of STATIONS values. */
  int temp_dims[2] = {time, station};
  int time_dims[1] = {time};
  int height = check(zvvardef(id, "height", ZV_FLOAT, 1, height_dims), "zvvardef height");
  int temp = check(zvvardef(id, "temperature", ZV_DOUBLE, 2, temp_dims), "zvvardef temperature");
  int hour = check(zvvardef(id, "hour", ZV_INT, 1, time_dims), "zvvardef hour");

  const char* title = "three stations, four observations";
  /* Variable id -1 addresses the file's global attributes. The length leaves out the terminating
     zero, which print_attributes has to add again when it reads the text. */
  check(zvattput(id, -1, "title", ZV_CHAR, (int)strlen(title), title), "zvattput title");
  check(zvattput(id, temp, "units", ZV_CHAR, 7, "celsius"), "zvattput units");
  float range[2] = {-60.0f, 60.0f};
  check(zvattput(id, temp, "valid_range", ZV_FLOAT, 2, range), "zvattput valid_range");
  check(zvattput(id, height, "units", ZV_CHAR, 1, "m"), "zvattput units");
  /* Definitions end here; the calls that write values follow. */
  check(zvendef(id), "zvendef");

  float heights[STATIONS] = {12.5f, 340.0f, 1021.0f};
  /* height has one dimension, so only the first entries count: 3 values from index 0. */
  long start[2] = {0, 0};
  long count[2] = {STATIONS, 0};
  check(zvvarput(id, height, start, count, heights), "zvvarput height");
  /* One record per call, as an instrument would deliver them. */
  for (long t = 0; t < TIMES; ++t) {
    double row[STATIONS];
    /* For example, t = 2 and s = 1 give 10.0 + 1.0 - 3.25 = 7.75. */
    for (int s = 0; s < STATIONS; ++s) row[s] = 10.0 + (double)t * 0.5 - (double)s * 3.25;
    int h = (int)(6 * t);
    /* One record at index t, across all stations. As t starts at 0 and rises by one, each write
       lands just past the last record and extends the time dimension. */
    long rec_start[2] = {t, 0}, rec_count[2] = {1, STATIONS};
    check(zvvarput(id, temp, rec_start, rec_count, row), "zvvarput temperature");
    long one[1] = {1};
    /* hour has only the time dimension, so the first entry of rec_start serves as its whole start;
       the hours written are 0, 6, 12 and 18. */
    check(zvvarput(id, hour, &rec_start[0], one, &h), "zvvarput hour");
  }
  check(zvclose(id), "zvclose");
}

static void print_attributes(int id, int var, int natts, const char* indent) {
  for (int a = 0; a < natts; ++a) {
    char name[ZV_MAX_NAME + 1];
    int type, n;
    check(zvattname(id, var, a, name), "zvattname");
    check(zvattinq(id, var, name, &type, &n), "zvattinq");
    printf("%s%-12s ", indent, name);
    if (type == ZV_CHAR) {
      /* One byte more than the stored length makes room for the terminator set below, and keeps
         the request above zero for an empty text. */
      char* text = malloc((size_t)n + 1);
      check(zvattget(id, var, name, text), "zvattget");
      text[n] = '\0';
      printf("\"%s\"\n", text);
      free(text);
    } else if (type == ZV_FLOAT) {
      /* An empty attribute still asks for one element, because malloc(0) may return NULL. */
      float* v = malloc(sizeof(float) * (size_t)(n > 0 ? n : 1));
      check(zvattget(id, var, name, v), "zvattget");
      for (int i = 0; i < n; ++i) printf("%s%g", i ? ", " : "", v[i]);
      printf("\n");
      free(v);
    } else {
      printf("(type %d, %d values)\n", type, n);
    }
  }
}

static void print_dataset(const char* path) {
  int id, status = zv__open(path, ZV_NOWRITE, NULL, &id);
  if (status != ZV_NOERR) {
    fprintf(stderr, "core_example: cannot open %s: %s\n", path, zvstrerror(status));
    exit(1);
  }
  int ndims, nvars, ngatts, recdim, format;
  check(zvinquire(id, &ndims, &nvars, &ngatts, &recdim), "zvinquire");
  check(zv_inq_format(id, &format), "zv_inq_format");
  printf("file %s, %s format\ndimensions\n", path, format == ZV_FORMAT_LARGE ? "large" : "compact");
  for (int d = 0; d < ndims; ++d) {
    char name[ZV_MAX_NAME + 1];
    long size;
    check(zvdiminq(id, d, name, &size), "zvdiminq");
    printf("  %-10s %ld%s\n", name, size, d == recdim ? "  (record dimension)" : "");
  }
  /* Indexed by type code, so the order of the names must follow the codes. */
  static const char* type_names[] = {"?", "byte", "char", "short", "int", "float", "double"};
  printf("variables\n");
  for (int v = 0; v < nvars; ++v) {
    char name[ZV_MAX_NAME + 1];
    int type, nd, dims[ZV_MAX_VAR_DIMS], natts;
    check(zvvarinq(id, v, name, &type, &nd, dims, &natts), "zvvarinq");
    printf("  %-12s %-7s [", name, type_names[type]);
    /* Two entries suffice for the dataset main has just written, whose variables have one or two
       dimensions. The loop below replaces each count with the dimension's current length, so the
       read covers the whole variable. */
    long count[2] = {1, 1}, start[2] = {0, 0};
    long total = 1;
    for (int i = 0; i < nd; ++i) {
      char dim_name[ZV_MAX_NAME + 1];
      check(zvdiminq(id, dims[i], dim_name, &count[i]), "zvdiminq");
      /* temperature comes to 4 * 3 = 12 values, height to 3. */
      total *= count[i];
      printf("%s%s", i ? ", " : "", dim_name);
    }
    printf("]\n");
    print_attributes(id, v, natts, "    ");
    /* Sized for double, the widest type in this dataset; the values arrive in the variable's own
       type, hence the casts when printing. */
    double* values = malloc(sizeof(double) * (size_t)(total > 0 ? total : 1));
    check(zvvarget(id, v, start, count, values), "zvvarget");
    printf("    %-12s", "values");
    for (long i = 0; i < total; ++i) {
      if (type == ZV_FLOAT)
        printf(" %g", ((float*)values)[i]);
      else if (type == ZV_INT)
        printf(" %d", ((int*)values)[i]);
      else
        printf(" %g", values[i]);
    }
    printf("\n");
    free(values);
  }
  printf("global attributes\n");
  print_attributes(id, -1, ngatts, "  ");
  check(zvclose(id), "zvclose");
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: core_example FILE\n");
    return 2;
  }
  /* The writer closes the file before the reader opens it, so what is printed comes from the
     finished file. */
  write_dataset(argv[1]);
  print_dataset(argv[1]);
  return 0;
}
