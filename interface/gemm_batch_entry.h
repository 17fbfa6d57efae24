// The batched GEMM entry points cblas_?gemm_batch: many independent products
// C_i := alpha op(A_i) op(B_i) + beta C_i in groups that share options,
// sizes, leading dimensions and scalars. Every group is checked first; a bad
// argument in any group is reported (with its position in the argument list
// of cblas_?gemm, under the name "?GEMM_BATCH ") and nothing is computed.
// Then one driver_args record per matrix names a small-matrix kernel (m n k
// up to one million) or a serial GEMM driver, and the executor of the
// precision runs them, whole matrices on the configured threads.
//
// Group sizes are counted in 64-bit; a group of negative size is taken as
// empty: it has no matrix and takes no position in the pointer arrays. When
// the record array cannot be allocated, the matrices run in chunks through a
// record array on the stack instead, so every product is still computed.
#pragma once
#include <cstdint>
#include <type_traits>

#include "driver/level3/level3_thread.h"
#include "interface/frame.h"
#include "interface/gemm_entry.h"
#include "interface/level3_tables.h"

namespace tesmira {

template <class Pr>
inline constexpr auto gemm_batch_name_text =
    precision_name(Pr::upper, "GEMM_BATCH ");
template <class Pr>
inline constexpr routine_name gemm_batch_name{
    gemm_batch_name_text<Pr>.text, sizeof(gemm_batch_name_text<Pr>.text)};

// One group after the row-major mapping and the option decoding.
struct batch_group {
  int transa, transb;
  std::int64_t m, n, k, lda, ldb, ldc;
};

template <class Pr, class Trans> batch_group map_batch_group(
    bool row_major, const Trans* transa, const Trans* transb, const int* m,
    const int* n, const int* k, const int* lda, const int* ldb,
    const int* ldc, int g) {
  auto decode = [](Trans t) {
    const int v = static_cast<int>(t);
    return Pr::is_complex ? decode_cblas_trans(v) : decode_cblas_trans_real(v);
  };
  batch_group r;
  if (!row_major) {
    r.transa = decode(transa[g]), r.transb = decode(transb[g]);
    r.m = m[g], r.n = n[g], r.lda = lda[g], r.ldb = ldb[g];
  } else {
    r.transa = decode(transb[g]), r.transb = decode(transa[g]);
    r.m = n[g], r.n = m[g], r.lda = ldb[g], r.ldb = lda[g];
  }
  r.k = k[g];
  r.ldc = ldc[g];
  return r;
}

// The lowest bad position of a group, or -1.
inline int batch_group_error(const batch_group& s) {
  return gemm_arg_info(-1, s.transa, s.transb, s.m, s.n, s.k, s.lda, s.ldb,
                       s.ldc);
}

template <class Pr>
inline int run_gemm_batch(driver_args* records, std::int64_t count) {
  if constexpr (std::is_same_v<Pr, prec_s>) return sgemm_batch_thread(records, count);
  else if constexpr (std::is_same_v<Pr, prec_d>) return dgemm_batch_thread(records, count);
  else if constexpr (std::is_same_v<Pr, prec_c>) return cgemm_batch_thread(records, count);
  else return zgemm_batch_thread(records, count);
}

// Records for the matrices of a batch: one heap array for all of them, or,
// when that cannot be had, chunks of a stack array run as they fill.
template <class Pr> class batch_records {
 public:
  explicit batch_records(std::int64_t total) {
    heap_ = static_cast<driver_args*>(
        batch_alloc(sizeof(driver_args) * static_cast<std::size_t>(total)));
    data_ = heap_ ? heap_ : stack_;
    capacity_ = heap_ ? total : stack_records;
  }
  ~batch_records() {
    if (heap_) batch_free(heap_);
  }
  batch_records(const batch_records&) = delete;
  batch_records& operator=(const batch_records&) = delete;

  driver_args& next() {
    if (used_ == capacity_) flush();
    return data_[used_++];
  }
  // Runs the records filled so far.
  void flush() {
    if (used_ > 0) run_gemm_batch<Pr>(data_, used_);
    used_ = 0;
  }

 private:
  static constexpr std::int64_t stack_records = 64;
  driver_args stack_[stack_records];
  driver_args* heap_;
  driver_args* data_;
  std::int64_t capacity_;
  std::int64_t used_ = 0;
};

template <class Pr, class Trans>
void gemm_batch_cblas(int layout, const Trans* transa, const Trans* transb,
                      const int* m, const int* n, const int* k,
                      const typename Pr::real* alpha,
                      const typename Pr::real* const* a, const int* lda,
                      const typename Pr::real* const* b, const int* ldb,
                      const typename Pr::real* beta,
                      typename Pr::real* const* c, const int* ldc,
                      int group_count, const int* group_size) {
  using R = typename Pr::real;
  constexpr int cs = Pr::comp;
  if (group_count < 1) return;
  const int order = layout_code(layout);
  if (order < 0) {
    report_bad_argument(gemm_batch_name<Pr>, 0);
    return;
  }
  const bool row_major = order == 1;

  // Every group is checked before anything is computed.
  std::int64_t total = 0;
  for (int g = 0; g < group_count; ++g) {
    const batch_group s =
        map_batch_group<Pr>(row_major, transa, transb, m, n, k, lda, ldb, ldc, g);
    const int info = batch_group_error(s);
    if (info >= 0) {
      report_bad_argument(gemm_batch_name<Pr>, info);
      return;
    }
    if (s.m > 0 && s.n > 0 && group_size[g] > 0) total += group_size[g];
  }
  if (total == 0) return;

  const target_table* t = current_table();
  using small = gemm_small_kernels<Pr>;
  batch_records<Pr> records(total);
  std::int64_t position = 0;
  for (int g = 0; g < group_count; ++g) {
    const std::int64_t size = group_size[g] > 0 ? group_size[g] : 0;
    const batch_group s =
        map_batch_group<Pr>(row_major, transa, transb, m, n, k, lda, ldb, ldc, g);
    if (s.m == 0 || s.n == 0) {
      position += size;
      continue;
    }
    const int index = s.transa | (s.transb << 2);
    const double mnk = static_cast<double>(s.m) * static_cast<double>(s.n) *
                       static_cast<double>(s.k);
    const R* al = alpha + cs * g;
    const R* be = beta + cs * g;
    void* routine;
    std::int32_t mode = Pr::mode;
    // The small kernels read A and B whatever alpha is: alpha 0 goes to the
    // blocked driver, which then only scales C by beta.
    if (mnk <= 1000000.0 && !scalar_is_zero<Pr>(al)) {
      if (scalar_is_zero<Pr>(be)) {
        routine = reinterpret_cast<void*>(t->*small::table_b0[index]);
        mode |= mode_small_kernel | mode_small_beta0;
      } else {
        routine = reinterpret_cast<void*>(t->*small::table[index]);
        mode |= mode_small_kernel;
      }
    } else {
      routine = reinterpret_cast<void*>(gemm_drivers<Pr>::table[index]);
    }
    for (std::int64_t i = 0; i < size; ++i, ++position) {
      driver_args& r = records.next();
      r = driver_args{};
      const R* ai = a[position];
      const R* bi = b[position];
      r.a = const_cast<R*>(row_major ? bi : ai);
      r.b = const_cast<R*>(row_major ? ai : bi);
      r.c = c[position];
      r.alpha = const_cast<R*>(al);
      r.beta = const_cast<R*>(be);
      r.m = s.m, r.n = s.n, r.k = s.k;
      r.lda = s.lda, r.ldb = s.ldb, r.ldc = s.ldc;
      r.batch_routine = routine;
      r.batch_mode = mode;
    }
  }
  records.flush();
}

}  // namespace tesmira
