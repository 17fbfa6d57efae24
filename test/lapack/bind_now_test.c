/* A program linked against the reference BLAS, LAPACK and LAPACKE with
 * immediate binding (-z now), run with the library alone in their place: it
 * takes the address of every function those libraries define (the table
 * reference_names.py writes), so it loads only if the library defines them
 * all, checks that each one is the library's, and solves with a few of the
 * single-complex routines. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

extern void (*const reference_functions[])(void);
extern const int reference_function_count;

typedef struct { float re, im; } cf;
void cgesv_(const int *n, const int *nrhs, cf *a, const int *lda, int *ipiv, cf *b,
            const int *ldb, int *info);
void ctrmm_(const char *side, const char *uplo, const char *transa, const char *diag,
            const int *m, const int *n, const cf *alpha, const cf *a, const int *lda, cf *b,
            const int *ldb);
int LAPACKE_cpotrf(int layout, char uplo, int n, cf *a, int lda);
void cblas_ctrsm(int layout, int side, int uplo, int transa, int diag, int m, int n,
                 const void *alpha, const void *a, int lda, void *b, int ldb);

static int failures;
static void check(int ok, const char *what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    failures++;
  }
}
static int same(const cf *x, const cf *want, int n) {
  for (int i = 0; i < n; ++i)
    if (fabsf(x[i].re - want[i].re) > 1e-5f || fabsf(x[i].im - want[i].im) > 1e-5f) return 0;
  return 1;
}

int main(void) {
  Dl_info first;
  char path[4096];
  if (!dladdr((void *)reference_functions[0], &first) || !realpath(first.dli_fname, path) ||
      !strstr(path, "libtesmira")) {
    printf("FAILED: the first name is not the library's\n");
    return 1;
  }
  int foreign = 0;
  for (int i = 0; i < reference_function_count; ++i) {
    Dl_info d;
    if (!dladdr((void *)reference_functions[i], &d) || strcmp(d.dli_fname, first.dli_fname)) {
      if (foreign++ < 10) printf("FAILED: name %d is not defined by %s\n", i, first.dli_fname);
    }
  }
  check(foreign == 0, "every reference name bound to the library");

  /* A x = b with A = [[2, i], [1, 1]] (column-major), x = (1, 1 - i). */
  cf a[4] = {{2, 0}, {1, 0}, {0, 1}, {1, 0}}, b[2] = {{3, 1}, {2, -1}};
  const cf x[2] = {{1, 0}, {1, -1}};
  int n = 2, one = 1, ipiv[2], info = -1;
  cgesv_(&n, &one, a, &n, ipiv, b, &n, &info);
  check(info == 0 && same(b, x, 2), "cgesv_");

  /* B := U B with U = [[1, i], [0, 2]], B = (1, 1 - i)^T, then back with
   * cblas_ctrsm. */
  const cf u[4] = {{1, 0}, {0, 0}, {0, 1}, {2, 0}}, alpha = {1, 0};
  cf v[2] = {{1, 0}, {1, -1}};
  const cf uv[2] = {{2, 1}, {2, -2}};
  ctrmm_("L", "U", "N", "N", &n, &one, &alpha, u, &n, v, &n);
  check(same(v, uv, 2), "ctrmm_");
  cblas_ctrsm(102, 141, 121, 111, 131, 2, 1, &alpha, u, 2, v, 2);
  check(same(v, x, 2), "cblas_ctrsm");

  /* Cholesky factor of [[4, 2i], [-2i, 5]] (upper, column-major): [[2, i], [0, 2]]. */
  cf h[4] = {{4, 0}, {0, -2}, {0, 2}, {5, 0}};
  const cf r[4] = {{2, 0}, {0, -2}, {0, 1}, {2, 0}};
  check(LAPACKE_cpotrf(102, 'U', 2, h, 2) == 0 && same(h, r, 4), "LAPACKE_cpotrf");

  if (failures) return 1;
  printf("%d reference functions bound at load to %s; single-complex solves right\n",
         reference_function_count, path);
  return 0;
}
