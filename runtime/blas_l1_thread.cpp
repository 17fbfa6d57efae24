// Level-1 thread splitter: near-equal consecutive pieces of one vector
// operation, one record and one entry per piece, run as one job.
#include "runtime/l1_thread.h"

#include <cstring>

#include "include/tesmira_records.h"
#include "runtime/partition.h"
#include "runtime/thread_server.h"

namespace tesmira {
namespace {

// Cuts m elements into consecutive pieces whose starts in a and b are found by running pointers,
// while n, k, alpha and the strides go to each piece unchanged. The records and queue entries live
// in this stack frame, so their addresses are valid only until it returns.
int split_vector(int mode, std::int64_t m, std::int64_t n, std::int64_t k,
                 void* alpha, void* a, std::int64_t lda, void* b,
                 std::int64_t ldb, void* c, std::int64_t ldc, void* work_fn,
                 int num_threads, bool with_result) {
  const elem_widths w = mode_elem_widths(mode);
  if (with_result || !(mode & mode_thread_call)) mode |= mode_legacy;
  // Clamped to 1..max_threads because the arrays below are sized by max_threads; bounds needs one
  // more for the end of the last piece.
  const int parts_wanted =
      num_threads < 1 ? 1 : num_threads > max_threads ? max_threads : num_threads;
  std::int64_t bounds[max_threads + 1];
  const int parts = m > 0 ? split_range(0, m, parts_wanted, bounds) : 0;
  driver_args args[max_threads];
  queue_entry q[max_threads];
  char* pa = static_cast<char*>(a);
  char* pb = static_cast<char*>(b);
  for (int i = 0; i < parts; ++i) {
    const std::int64_t len = bounds[i + 1] - bounds[i];
    driver_args& r = args[i];
    std::memset(&r, 0, sizeof(r));
    r.a = pa;
    r.b = pb;
    // Result slots lie 16 bytes apart whatever the element width, so piece 3 writes at c + 48 and
    // no two pieces share one.
    r.c = with_result ? static_cast<char*>(c) + 16 * i : c;
    r.alpha = alpha;
    r.m = len;
    r.n = n;
    r.k = k;
    r.lda = lda;
    r.ldb = ldb;
    r.ldc = ldc;
    std::memset(&q[i], 0, sizeof(queue_entry));
    q[i].work_fn = work_fn;
    q[i].args = &r;
    q[i].mode = mode;
    q[i].next = i + 1 < parts ? &q[i + 1] : nullptr;
    // lda is the step between elements, not a matrix dimension: 250 elements with lda 2 and 8-byte
    // elements move pa by 4000 bytes.
    pa += len * lda * w.a;
    // With mode_trans_b set, b advances by the piece length alone and ldb plays no part in the
    // offset.
    pb += (mode & mode_trans_b) ? len * w.b : len * ldb * w.b;
  }
  // Slots of parts that do not exist (a length below the part count) read
  // as zero, so a caller that sums num_threads slots gets the right total.
  if (with_result)
    for (int i = parts; i < parts_wanted; ++i)
      std::memset(static_cast<char*>(c) + 16 * i, 0, 16);
  // With m zero or negative q was never filled, so nothing is submitted.
  if (parts > 0) exec_blas(parts, q);
  return 0;
}

}  // namespace
}  // namespace tesmira

TESMIRA_API int blas_level1_thread(int mode, std::int64_t m, std::int64_t n,
                                   std::int64_t k, void* alpha, void* a,
                                   std::int64_t lda, void* b, std::int64_t ldb,
                                   void* c, std::int64_t ldc, void* work_fn,
                                   int num_threads) {
  return tesmira::split_vector(mode, m, n, k, alpha, a, lda, b, ldb, c, ldc,
                               work_fn, num_threads, false);
}

// The results come back through c, which needs 16 bytes for each thread of the clamped count;
// combining them is left to the caller.
TESMIRA_API int blas_level1_thread_with_return_value(
    int mode, std::int64_t m, std::int64_t n, std::int64_t k, void* alpha,
    void* a, std::int64_t lda, void* b, std::int64_t ldb, void* c,
    std::int64_t ldc, void* work_fn, int num_threads) {
  return tesmira::split_vector(mode, m, n, k, alpha, a, lda, b, ldb, c, ldc,
                               work_fn, num_threads, true);
}
