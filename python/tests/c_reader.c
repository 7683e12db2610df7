/* c_reader - reads a file through the C API alone and prints, per line:
 *   dim NAME SIZE
 *   var NAME TYPE NDIMS DIMID... HEX-OF-ALL-VALUES
 *   att VARID NAME TYPE COUNT HEX-OF-VALUES
 * so that a test can compare what C sees with what Python sees. */
#include <stdio.h>
#include <stdlib.h>

#include "zarvo.h"

static void print_hex(const unsigned char* bytes, size_t n) {
  putchar(' ');
  for (size_t i = 0; i < n; ++i) printf("%02x", bytes[i]);
  if (n == 0) putchar('-');
}

static int print_atts(int id, int varid, int natts) {
  char name[ZV_MAX_NAME + 1];
  for (int a = 0; a < natts; ++a) {
    int type, count;
    if (zvattname(id, varid, a, name) == -1) return -1;
    if (zvattinq(id, varid, name, &type, &count) == -1) return -1;
    size_t n = (size_t)count * (size_t)zvtypelen(type);
    unsigned char* values = malloc(n + 1);
    if (!values || zvattget(id, varid, name, values) == -1) return free(values), -1;
    printf("att %d %s %d %d", varid, name, type, count);
    print_hex(values, n);
    putchar('\n');
    free(values);
  }
  return 0;
}

int main(int argc, char** argv) {
  int id, ndims, nvars, ngatts, recdim;
  if (argc != 2) return 2;
  if (zv__open(argv[1], ZV_NOWRITE, NULL, &id) != 0) return 1;
  if (zvinquire(id, &ndims, &nvars, &ngatts, &recdim) == -1) return 1;
  char name[ZV_MAX_NAME + 1];
  long sizes[ZV_MAX_DIMS];
  for (int d = 0; d < ndims; ++d) {
    if (zvdiminq(id, d, name, &sizes[d]) == -1) return 1;
    printf("dim %s %ld\n", name, sizes[d]);
  }
  for (int v = 0; v < nvars; ++v) {
    int type, nd, natts, dimids[ZV_MAX_VAR_DIMS];
    long start[ZV_MAX_VAR_DIMS] = {0}, count[ZV_MAX_VAR_DIMS];
    if (zvvarinq(id, v, name, &type, &nd, dimids, &natts) == -1) return 1;
    size_t n = (size_t)zvtypelen(type);
    printf("var %s %d %d", name, type, nd);
    for (int i = 0; i < nd; ++i) {
      count[i] = sizes[dimids[i]];
      n *= (size_t)count[i];
      printf(" %d", dimids[i]);
    }
    unsigned char* values = malloc(n + 1);
    if (!values || zvvarget(id, v, start, count, values) == -1) return free(values), 1;
    print_hex(values, n);
    putchar('\n');
    free(values);
    if (print_atts(id, v, natts) == -1) return 1;
  }
  if (print_atts(id, -1, ngatts) == -1) return 1;
  return zvclose(id) == -1;
}
