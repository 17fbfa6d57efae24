/* A C program using the LAPACK inside the library, through LAPACKE (both
 * layouts) and through the Fortran-style names. Routines whose BLAS is not all
 * built yet are not exported; they are looked up at run time, and run when
 * they are there. Exit status 0: every routine found gave the right result;
 * 77: fewer than all of them were found (the rest passed). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#define ROW 101 /* LAPACK_ROW_MAJOR */
#define COL 102 /* LAPACK_COL_MAJOR */

static int failures = 0, missing = 0;

static void *need(const char *name) {
  void *f = dlsym(RTLD_DEFAULT, name);
  if (!f) {
    printf("not exported yet: %s\n", name);
    missing++;
  }
  return f;
}

static void check(int ok, const char *what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    failures++;
  }
}

/* A = [[4,1,2],[1,5,3],[2,3,6]] (symmetric, so both layouts store it alike
 * except where a test makes it unsymmetric) */
static void norms(void) {
  double (*dlange)(int, char, int, int, const double *, int) = need("LAPACKE_dlange");
  double (*dlange_f)(const char *, const int *, const int *, const double *, const int *,
                     double *) = need("dlange_");
  if (!dlange || !dlange_f) return;
  /* 2 x 3 matrix [[1,-7,2],[3,4,-5]]: one-norm 11, infinity-norm 12, max 7 */
  const double col[] = {1, 3, -7, 4, 2, -5}, row[] = {1, -7, 2, 3, 4, -5};
  check(dlange(COL, '1', 2, 3, col, 2) == 11.0, "LAPACKE_dlange column-major one-norm");
  check(dlange(ROW, '1', 2, 3, row, 3) == 11.0, "LAPACKE_dlange row-major one-norm");
  check(dlange(ROW, 'I', 2, 3, row, 3) == 12.0, "LAPACKE_dlange row-major infinity-norm");
  check(dlange(COL, 'M', 2, 3, col, 2) == 7.0, "LAPACKE_dlange max");
  int m = 2, n = 3, lda = 2;
  double work[2];
  check(dlange_f("I", &m, &n, col, &lda, work) == 12.0, "dlange_ infinity-norm");
}

/* dlarfg reaches the library's dnrm2 and dscal: x = (3, 4) below alpha = 0
 * gives beta = -5 and v = x / (alpha - beta) = (0.6, 0.8). */
static void reflector(void) {
  int (*dlarfg)(int, double *, double *, int, double *) = need("LAPACKE_dlarfg");
  if (!dlarfg) return;
  double alpha = 0, x[] = {3, 4}, tau = 0;
  check(dlarfg(2 + 1, &alpha, x, 1, &tau) == 0, "LAPACKE_dlarfg info");
  check(alpha == -5.0 && fabs(x[0] - 0.6) < 1e-15 && fabs(x[1] - 0.8) < 1e-15 && tau == 1.0,
        "LAPACKE_dlarfg result");
}

/* A x = b with A = [[2,1],[1,3]] stored as given, b = (3, 5) and (1, 2):
 * solutions (0.8, 1.4) and (0.2, 0.6); row-major stores b by rows. */
static void solve(void) {
  int (*dgesv)(int, int, int, double *, int, int *, double *, int) = need("LAPACKE_dgesv");
  void (*dgesv_f)(const int *, const int *, double *, const int *, int *, double *,
                  const int *, int *) = need("dgesv_");
  const double want[2][2] = {{0.8, 1.4}, {0.2, 0.6}};
  if (dgesv) {
    double a[] = {2, 1, 1, 3}, b_col[] = {3, 5, 1, 2}, b_row[] = {3, 1, 5, 2};
    int ipiv[2];
    check(dgesv(COL, 2, 2, a, 2, ipiv, b_col, 2) == 0, "LAPACKE_dgesv column-major info");
    double a2[] = {2, 1, 1, 3};
    check(dgesv(ROW, 2, 2, a2, 2, ipiv, b_row, 2) == 0, "LAPACKE_dgesv row-major info");
    for (int r = 0; r < 2; r++)
      for (int i = 0; i < 2; i++) {
        check(fabs(b_col[r * 2 + i] - want[r][i]) < 1e-14, "LAPACKE_dgesv column-major x");
        check(fabs(b_row[i * 2 + r] - want[r][i]) < 1e-14, "LAPACKE_dgesv row-major x");
      }
  }
  if (dgesv_f) {
    double a[] = {2, 1, 1, 3}, b[] = {3, 5, 1, 2};
    int n = 2, nrhs = 2, ld = 2, ipiv[2], info = -1;
    dgesv_f(&n, &nrhs, a, &ld, ipiv, b, &ld, &info);
    check(info == 0, "dgesv_ info");
    for (int r = 0; r < 2; r++)
      for (int i = 0; i < 2; i++) check(fabs(b[r * 2 + i] - want[r][i]) < 1e-14, "dgesv_ x");
  }
}

/* Eigenvalues of an upper triangular matrix are its diagonal; of
 * [[0,1],[-2,-3]] they are -1 and -2 (row-major as written). */
static void eigen(void) {
  int (*dgeev)(int, char, char, int, double *, int, double *, double *, double *, int,
               double *, int) = need("LAPACKE_dgeev");
  if (!dgeev) return;
  for (int layout = ROW; layout <= COL; layout++) {
    double a_row[] = {0, 1, -2, -3}, a_col[] = {0, -2, 1, -3};
    double *a = layout == ROW ? a_row : a_col;
    double wr[2], wi[2], vl[4], vr[4];
    check(dgeev(layout, 'N', 'N', 2, a, 2, wr, wi, vl, 2, vr, 2) == 0, "LAPACKE_dgeev info");
    double lo = wr[0] < wr[1] ? wr[0] : wr[1], hi = wr[0] < wr[1] ? wr[1] : wr[0];
    check(fabs(lo + 2) < 1e-13 && fabs(hi + 1) < 1e-13 && wi[0] == 0 && wi[1] == 0,
          layout == ROW ? "LAPACKE_dgeev row-major eigenvalues"
                        : "LAPACKE_dgeev column-major eigenvalues");
  }
}

int main(void) {
  norms();
  reflector();
  solve();
  eigen();
  if (failures) return 1;
  printf(missing ? "all routines found passed; %d not exported yet\n" : "all passed\n", missing);
  return missing ? 77 : 0;
}
