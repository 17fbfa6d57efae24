/* A BLAS with deliberate faults of the kinds that real kernels have, for the
   benchmark's own tests: a result that is wrong must be reported wrong and
   its time must not count, while a right one from the same library counts. */
#include <math.h>
#include <stddef.h>
#include <time.h>

/* Ignores beta: C = alpha * A * B (no transposes supported: the test only
   runs the NN variant). */
void dgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b,
            const int* ldb, const double* beta, double* c, const int* ldc, size_t la,
            size_t lb) {
  (void)ta, (void)tb, (void)beta, (void)la, (void)lb;
  for (int j = 0; j < *n; ++j)
    for (int i = 0; i < *m; ++i) {
      double s = 0;
      for (int p = 0; p < *k; ++p) s += a[i + (size_t)p * *lda] * b[p + (size_t)j * *ldb];
      c[i + (size_t)j * *ldc] = *alpha * s;
    }
}

/* Loses the last element when n is odd (a vector loop without its tail). */
void daxpy_(const int* n, const double* alpha, const double* x, const int* incx, double* y,
            const int* incy) {
  (void)incx, (void)incy;
  for (int i = 0; i < (*n & ~1); ++i) y[i] += *alpha * x[i];
}

/* Right. */
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy) {
  (void)incx, (void)incy;
  double s = 0;
  for (int i = 0; i < *n; ++i) s += x[i] * y[i];
  return s;
}

/* Returns the last of several largest entries instead of the first. */
int idamax_(const int* n, const double* x, const int* incx) {
  (void)incx;
  int best = *n > 0 ? 1 : 0;
  for (int i = 1; i < *n; ++i)
    if (fabs(x[i]) >= fabs(x[best - 1])) best = i + 1;
  return best;
}

/* Right, but from n = 1000 on each call takes half a minute: a library that
   collapses (as a threaded one can on a crowded machine). The benchmark must
   stop it and go on. */
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy) {
  for (int i = 0; i < *n; ++i) y[(size_t)i * *incy] = x[(size_t)i * *incx];
  if (*n >= 1000) {
    struct timespec t = {30, 0};
    while (nanosleep(&t, &t) != 0) {
    }
  }
}
