// Threaded general matrix-vector products y += alpha op(A) x: ?gemv_thread_L.
// The work is cut into at most num_threads parts by the even split, and
// every part makes one call of the gemv slot of its letter on its share.
//
// Column shape (op(A) transposes: t c u d): the columns of A, and with them
// the elements of y, are cut; parts write disjoint elements of y.
// Row shape (n r o s): the rows of A and y are cut. When that leaves threads
// idle on a product of more than 9216 elements whose partial vectors fit the
// driver's thread-local scratch (1024 reals), the columns are cut instead:
// part k writes its columns' product into slice k of the scratch, and the
// calling thread adds the slices into y in part order.
#include <cstdlib>
#include <cstring>

#include "driver/level2/level2.h"
#include "driver/level2/level2_thread.h"

namespace tesmira {
namespace {

// The thread-local scratch of the column cut, one for every driver (a thread
// runs one at a time): 8192 bytes from the heap on the thread's first column
// cut, kept until the thread ends; null when no memory could be had. Arrays
// of static thread-local storage would take their size out of every
// thread's stack, and keep threads with small stacks from starting.
void* column_cut_scratch() {
  struct scratch {
    void* p = nullptr;
    ~scratch() { std::free(p); }
  };
  static thread_local scratch s;
  if (s.p == nullptr) s.p = std::malloc(1024 * sizeof(double));
  return s.p;
}

template <class Pr, int Code> struct gemv_thread {
  using R = typename Pr::real;
  static constexpr int comp = Pr::comp;
  static constexpr bool row_shape = (Code & 1) == 0;
  static constexpr l2_int scratch_reals = 1024;

  static int call_slot(l2_int rows, l2_int cols, const R* alpha, const R* a,
                       l2_int lda, const R* x, l2_int incx, R* y, l2_int incy,
                       void* work) {
    const auto slot = current_table()->*l2_kernels<Pr>::gemv[Code];
    if constexpr (Pr::is_complex)
      return slot(rows, cols, 0, alpha[0], alpha[1], a, lda, x, incx, y, incy,
                  static_cast<R*>(work));
    else
      return slot(rows, cols, 0, alpha[0], a, lda, x, incx, y, incy,
                  static_cast<R*>(work));
  }

  static int worker(driver_args* args, index_range* range_m,
                    index_range* range_n, void*, void* pack_b,
                    l2_int part_index) {
    const R* a = static_cast<const R*>(args->a);
    const R* x = static_cast<const R*>(args->b);
    R* y = static_cast<R*>(args->c);
    const l2_int lda = args->lda, incx = args->ldb, incy = args->ldc;
    l2_int rows = args->m, cols = args->n;
    if (range_m != nullptr) {
      a += range_m->begin * comp;
      y += range_m->begin * incy * comp;
      rows = range_m->end - range_m->begin;
    }
    if (range_n != nullptr) {
      a += range_n->begin * lda * comp;
      if constexpr (row_shape) {
        x += range_n->begin * incx * comp;
        // A column cut of the row shape: part k owns slice k of the scratch.
        if (range_m == nullptr) y += part_index * rows * comp;
      } else {
        y += range_n->begin * incy * comp;
      }
      cols = range_n->end - range_n->begin;
    }
    return call_slot(rows, cols, static_cast<const R*>(args->alpha), a, lda,
                     x, incx, y, incy, pack_b);
  }

  static int run(l2_int m, l2_int n, const R* alpha, const R* a, l2_int lda,
                 const R* x, l2_int incx, R* y, l2_int incy, R* buffer,
                 int num_threads) {
    const int threads = level2_parts_cap(num_threads);
    driver_args args{};
    args.a = const_cast<R*>(a);
    args.b = const_cast<R*>(x);
    args.c = y;
    args.alpha = const_cast<R*>(alpha);
    args.m = m;
    args.n = n;
    args.lda = lda;
    args.ldb = incx;
    args.ldc = incy;
    level2_job job;
    if constexpr (!row_shape) {
      if (n <= 0) return 0;
      const int parts = level2_even_split(n, threads, job.bounds);
      job.run(parts, &worker, &args, false, Pr::mode, buffer);
      return 0;
    } else {
      if (m <= 0) return 0;
      const int parts = level2_even_split(m, threads, job.bounds);
      const bool cut_columns =
          parts < threads &&
          static_cast<double>(m) * static_cast<double>(n) > 9216.0 &&
          static_cast<l2_int>(threads) * m * comp <= scratch_reals;
      R* const y_dummy = cut_columns ? static_cast<R*>(column_cut_scratch()) : nullptr;
      if (y_dummy == nullptr) {
        job.run(parts, &worker, &args, true, Pr::mode, buffer);
        return 0;
      }
      std::memset(y_dummy, 0, sizeof(R) * threads * m * comp);
      args.c = y_dummy;
      args.ldc = 1;
      const int col_parts = level2_even_split(n, threads, job.bounds);
      job.run(col_parts, &worker, &args, false, Pr::mode, buffer);
      for (int k = 0; k < col_parts; ++k) {
        const R* slice = y_dummy + k * m * comp;
        for (l2_int j = 0; j < m; ++j)
          for (int c = 0; c < comp; ++c)
            y[j * incy * comp + c] += slice[j * comp + c];
      }
      return 0;
    }
  }
};

}  // namespace
}  // namespace tesmira

using namespace tesmira;

#define TT_GEMV_THREAD_REAL(p, l, c)                                          \
  TESMIRA_API int p##gemv_thread_##l TESMIRA_GEMV_THREAD_PARAMS(REAL, TT_L2_T) { \
    const TT_L2_T alpha_copy = alpha;                                         \
    return gemv_thread<prec_##p, c>::run(m, n, &alpha_copy, a, lda, x, incx,  \
                                         y, incy, buffer, num_threads);       \
  }
#define TT_GEMV_THREAD_COMPLEX(p, l, c)                                  \
  TESMIRA_API int p##gemv_thread_##l                                     \
      TESMIRA_GEMV_THREAD_PARAMS(COMPLEX, TT_L2_T) {                      \
    return gemv_thread<prec_##p, c>::run(m, n, alpha, a, lda, x, incx, y, \
                                         incy, buffer, num_threads);     \
  }

#define TT_L2_T float
TESMIRA_GEMV_REAL_VARIANTS(TT_GEMV_THREAD_REAL, s)
TESMIRA_GEMV_COMPLEX_VARIANTS(TT_GEMV_THREAD_COMPLEX, c)
#undef TT_L2_T
#define TT_L2_T double
TESMIRA_GEMV_REAL_VARIANTS(TT_GEMV_THREAD_REAL, d)
TESMIRA_GEMV_COMPLEX_VARIANTS(TT_GEMV_THREAD_COMPLEX, z)
#undef TT_L2_T
