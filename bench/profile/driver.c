/* Calls one routine of a BLAS/LAPACK library over and over on the same
 * operands, restored before each call, for a sampling profiler: with
 * PROFILE_CTL and PROFILE_ACK set (perf record --control fifo:CTL,ACK) it
 * turns the profiler on just before each call and off right after, so
 * that only the calls are sampled, not the copies between them.
 *   driver ROUTINE N CALLS      ROUTINE: dgemm sgemm dgetrf sgetrf
 *                               dpotrf_u dpotrf_l spotrf_u spotrf_l
 *                               dsyrk_un ssyrk_un dsyr2k_lt dgemmt_ltn
 *                               dgemmt_unn dsymm_lu dsymm_rl
 *                               dtrsm_XYZD strsm_XYZD dtrmm_XYZD strmm_XYZD
 *                               (side, uplo, transa, diag letters, e.g.
 *                               dtrsm_lunn)
 * The rank-k, triangle and symmetric products take the options of the
 * routine's name (dgemmt_ltn: uplo L, transa T, transb N) and, as the
 * benchmark's, alpha -1 and beta 1, on N x N operands (k = N).
 * Prints the best time of a call, its GFLOPS and the flops of a call. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

void dgemm_(const char*, const char*, const int*, const int*, const int*, const double*,
            const double*, const int*, const double*, const int*, const double*, double*,
            const int*);
void sgemm_(const char*, const char*, const int*, const int*, const int*, const float*,
            const float*, const int*, const float*, const int*, const float*, float*,
            const int*);
void dtrsm_(const char*, const char*, const char*, const char*, const int*, const int*,
            const double*, const double*, const int*, double*, const int*);
void strsm_(const char*, const char*, const char*, const char*, const int*, const int*,
            const float*, const float*, const int*, float*, const int*);
void dtrmm_(const char*, const char*, const char*, const char*, const int*, const int*,
            const double*, const double*, const int*, double*, const int*);
void strmm_(const char*, const char*, const char*, const char*, const int*, const int*,
            const float*, const float*, const int*, float*, const int*);
void dgetrf_(const int*, const int*, double*, const int*, int*, int*);
void sgetrf_(const int*, const int*, float*, const int*, int*, int*);
void dpotrf_(const char*, const int*, double*, const int*, int*);
void spotrf_(const char*, const int*, float*, const int*, int*);
void dsyrk_(const char*, const char*, const int*, const int*, const double*, const double*,
            const int*, const double*, double*, const int*);
void ssyrk_(const char*, const char*, const int*, const int*, const float*, const float*,
            const int*, const float*, float*, const int*);
void dsyr2k_(const char*, const char*, const int*, const int*, const double*, const double*,
             const int*, const double*, const int*, const double*, double*, const int*);
void dgemmt_(const char*, const char*, const char*, const int*, const int*, const double*,
             const double*, const int*, const double*, const int*, const double*, double*,
             const int*);
void dsymm_(const char*, const char*, const int*, const int*, const double*, const double*,
            const int*, const double*, const int*, const double*, double*, const int*);

static int ctl = -1, ack = -1;
static void profiler(const char* command) {
  if (ctl < 0) return;
  char reply[16];
  if (write(ctl, command, strlen(command)) < 0 || read(ack, reply, sizeof reply) < 0) ctl = -1;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: driver ROUTINE N CALLS\n");
    return 2;
  }
  const char* r = argv[1];
  const int n = atoi(argv[2]), calls = atoi(argv[3]);
  const int single = r[0] == 's', chol = strstr(r, "potrf") != NULL;
  /* The products beside GEMM: their option letters follow the underscore. */
  const char* opt = strchr(r, '_');
  char o[3] = {'N', 'N', 'N'};
  for (int i = 0; opt && i < 3 && opt[1 + i]; ++i) o[i] = (char)(opt[1 + i] - 'a' + 'A');
  const int syrk = strstr(r, "syrk") != NULL, syr2k = strstr(r, "syr2k") != NULL,
            gemmt = strstr(r, "gemmt") != NULL, symm = strstr(r, "symm") != NULL;
  const int gemm = strstr(r, "gemm") != NULL && !gemmt, product = syrk || syr2k || gemmt || symm;
  const int trmm = strstr(r, "trmm_") != NULL;
  const int trsm = strstr(r, "trsm_") != NULL || trmm;
  char so[4] = {'L', 'U', 'N', 'N'};  /* side, uplo, transa, diag of a solve */
  if (trsm && strlen(r) == 10)
    for (int i = 0; i < 4; ++i) so[i] = (char)(r[6 + i] & ~0x20);
  const char uplo = chol && r[strlen(r) - 1] == 'l' ? 'L' : 'U';
  const size_t count = (size_t)n * n, size = single ? sizeof(float) : sizeof(double);
  char* a0 = malloc(count * size);
  char* a = malloc(count * size);
  /* The GEMM's left operand, the second operand of the other products, or
   * the solve's triangle. */
  char* b = gemm || product || trsm ? malloc(count * size) : a0;
  int* ipiv = malloc(sizeof(int) * (size_t)n);
  if (!a0 || !a || !b || !ipiv) return 1;
  srand(1);
  for (size_t i = 0; i < count; ++i) {
    const double v = rand() / (double)RAND_MAX - 0.5;
    if (single) ((float*)a0)[i] = (float)v;
    else ((double*)a0)[i] = v;
    if ((gemm || product) && single) ((float*)b)[i] = (float)(v / 2);
    else if (gemm || product) ((double*)b)[i] = v / 2;
  }
  if (chol)  /* symmetric, with a large diagonal */
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) {
        const size_t ij = i + (size_t)j * n, ji = j + (size_t)i * n;
        if (single) ((float*)a0)[ji] = ((float*)a0)[ij], ((float*)a0)[ij] += i == j ? 2.0f * n : 0;
        else ((double*)a0)[ji] = ((double*)a0)[ij], ((double*)a0)[ij] += i == j ? 2.0 * n : 0;
      }
  if (trsm) /* well conditioned: small off-diagonal entries, diagonal 1 .. 2 */
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const size_t ij = i + (size_t)j * n;
        const double x = single ? ((float*)a0)[ij] : ((double*)a0)[ij];
        const double v = i == j ? 1.5 + x : x / (2.0 * n);
        if (single) ((float*)b)[ij] = (float)v;
        else ((double*)b)[ij] = v;
      }
  if (getenv("PROFILE_CTL") && getenv("PROFILE_ACK")) {
    ctl = open(getenv("PROFILE_CTL"), O_WRONLY);
    ack = open(getenv("PROFILE_ACK"), O_RDONLY);
  }
  double best = 1e30;
  int info = 0;
  const double one = 1, minus = -1;
  const float onef = 1, minusf = -1;
  for (int c = 0; c < calls; ++c) {
    memcpy(a, a0, count * size);
    profiler("enable\n");
    const double t0 = now();
    if (gemm && single) sgemm_("N", "N", &n, &n, &n, &minusf, (float*)b, &n, (float*)a0, &n, &onef, (float*)a, &n);
    else if (gemm) dgemm_("N", "N", &n, &n, &n, &minus, (double*)b, &n, (double*)a0, &n, &one, (double*)a, &n);
    else if (syrk && single) ssyrk_(&o[0], &o[1], &n, &n, &minusf, (float*)b, &n, &onef, (float*)a, &n);
    else if (syrk) dsyrk_(&o[0], &o[1], &n, &n, &minus, (double*)b, &n, &one, (double*)a, &n);
    else if (syr2k)
      dsyr2k_(&o[0], &o[1], &n, &n, &minus, (double*)b, &n, (double*)a0, &n, &one, (double*)a, &n);
    else if (gemmt)
      dgemmt_(&o[0], &o[1], &o[2], &n, &n, &minus, (double*)b, &n, (double*)a0, &n, &one,
              (double*)a, &n);
    else if (symm)
      dsymm_(&o[0], &o[1], &n, &n, &minus, (double*)a0, &n, (double*)b, &n, &one, (double*)a, &n);
    else if (trmm && single) strmm_(&so[0], &so[1], &so[2], &so[3], &n, &n, &onef, (float*)b, &n, (float*)a, &n);
    else if (trmm) dtrmm_(&so[0], &so[1], &so[2], &so[3], &n, &n, &one, (double*)b, &n, (double*)a, &n);
    else if (trsm && single) strsm_(&so[0], &so[1], &so[2], &so[3], &n, &n, &onef, (float*)b, &n, (float*)a, &n);
    else if (trsm) dtrsm_(&so[0], &so[1], &so[2], &so[3], &n, &n, &one, (double*)b, &n, (double*)a, &n);
    else if (chol && single) spotrf_(&uplo, &n, (float*)a, &n, &info);
    else if (chol) dpotrf_(&uplo, &n, (double*)a, &n, &info);
    else if (single) sgetrf_(&n, &n, (float*)a, &n, ipiv, &info);
    else dgetrf_(&n, &n, (double*)a, &n, ipiv, &info);
    const double t = now() - t0;
    profiler("disable\n");
    if (t < best) best = t;
  }
  const double flops = (gemm || syr2k || symm ? 2.0 : syrk || gemmt || trsm ? 1.0 : chol ? 1.0 / 3 : 2.0 / 3) *
                       n * (double)n * n;
  printf("%s n=%d: best of %d calls %.3f ms, %.0f GFLOPS, info %d, %.0f flops a call\n", r, n,
         calls, best * 1e3, flops / best * 1e-9, info, flops);
  return info != 0;
}
