// The scaled matrix copy entry points of every precision:
//   ?omatcopy  B := alpha op(A), out of place;
//   ?imatcopy  A := alpha op(A) within one array, the result stored with
//              leading dimension ldb.
// op is the identity or the transposition, and for complex data also the
// conjugation (R) or the conjugate transposition (C); the real precisions
// read R as N and C as T. The order (column-major C / 102, row-major R /
// 101) is an ordinary argument at position 1: a row-major call runs on the
// row-major kernels as given, and a bad order is reported as parameter 1 in
// both conventions. Each call runs on the calling thread and takes no pool
// buffer; the whole matrix goes to the slot chosen by order and operation.
//
// imatcopy works in place when it can: with lda == ldb, through the in-place
// slot (a transposition only for a square matrix). Otherwise it copies
// alpha op(A) into a temporary with the out-of-place slot and copies that
// back: with the plain slot of the same order (alpha 1) for real data, as
// it stands for complex data. The temporary holds just the result,
// rows * cols elements at the result's own spacing, sized in size_t with an
// overflow check. When it cannot be had, the call never ends the
// application:
//   - a matrix that is not transposed, or is square, needs no temporary:
//     it is scaled (and transposed) where it stands by the in-place slot,
//     and its lines are then moved to the spacing ldb;
//   - a transposed matrix that is not square cannot be rearranged that way:
//     the failure is reported on standard error through the library's
//     message outlet (tesmira_warning, always printed) and the call returns
//     with the array untouched.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interface/frame.h"

namespace tesmira {

using mc_int = std::int64_t;

// Order codes; -1 is a bad order.
enum matcopy_order_code : int { matcopy_col = 0, matcopy_row = 1 };

// `letter` is the upper-cased first byte (option_letter).
inline int decode_matcopy_order(char letter) {
  return letter == 'C' ? matcopy_col : letter == 'R' ? matcopy_row : -1;
}
inline int decode_cblas_matcopy_order(int v) {
  return v == cblas_col_major ? matcopy_col
         : v == cblas_row_major ? matcopy_row
                                : -1;
}
// Operation codes n 0, t 1, r 2, c 3 (real: 0 and 1 only); -1 is bad.
template <class Pr> inline int matcopy_op_letter(char letter) {
  return Pr::is_complex ? decode_trans(letter) : decode_trans_real(letter);
}
template <class Pr> inline int matcopy_op_cblas(int v) {
  return Pr::is_complex ? decode_cblas_trans(v) : decode_cblas_trans_real(v);
}

// The slots by [order][operation]. Positions the real codes never reach
// repeat the plain and transposing slots.
template <class Pr> struct matcopy_slots;

#define TT_MATCOPY_ROW(p, op, o, fn, ft, fr, fc)                              \
  {&target_table::p##op##_k_##o##fn, &target_table::p##op##_k_##o##ft,        \
   &target_table::p##op##_k_##o##fr, &target_table::p##op##_k_##o##fc}
#define TT_MATCOPY_TABLE(p, op, fn, ft, fr, fc)                               \
  {TT_MATCOPY_ROW(p, op, c, fn, ft, fr, fc),                                  \
   TT_MATCOPY_ROW(p, op, r, fn, ft, fr, fc)}
// fr, fc: the forms of the operations R and C (nc, tc when conjugating).
#define TT_MATCOPY_SLOTS(p, Pr, fr, fc)                                        \
  template <> struct matcopy_slots<Pr> {                                       \
    static constexpr decltype(&target_table::p##omatcopy_k_cn)                 \
        out_of_place[2][4] = TT_MATCOPY_TABLE(p, omatcopy, n, t, fr, fc);      \
    static constexpr decltype(&target_table::p##imatcopy_k_cn)                 \
        in_place[2][4] = TT_MATCOPY_TABLE(p, imatcopy, n, t, fr, fc);          \
  };

TT_MATCOPY_SLOTS(s, prec_s, n, t)
TT_MATCOPY_SLOTS(d, prec_d, n, t)
TT_MATCOPY_SLOTS(c, prec_c, nc, tc)
TT_MATCOPY_SLOTS(z, prec_z, nc, tc)

#undef TT_MATCOPY_ROW
#undef TT_MATCOPY_TABLE
#undef TT_MATCOPY_SLOTS

template <class Pr>
inline constexpr auto omatcopy_name_text = precision_name(Pr::upper, "OMATCOPY");
template <class Pr>
inline constexpr auto imatcopy_name_text = precision_name(Pr::upper, "IMATCOPY");
// "DOMATCOPY" and "DIMATCOPY", length 10 (the terminating zero counted).
template <class Pr>
inline constexpr routine_name omatcopy_name{omatcopy_name_text<Pr>.text,
                                            sizeof(omatcopy_name_text<Pr>.text)};
template <class Pr>
inline constexpr routine_name imatcopy_name{imatcopy_name_text<Pr>.text,
                                            sizeof(imatcopy_name_text<Pr>.text)};

// The span ldb must cover: the rows of the stored op(A) in column-major
// order, its columns in row-major order. It is also the temporary's leading
// dimension.
inline mc_int matcopy_result_span(int order, int op, mc_int rows, mc_int cols) {
  const bool transposes = (op & 1) != 0;
  return ((order == matcopy_col) != transposes) ? rows : cols;
}

// The checks of both families, from the last position to the first; the
// lowest failing position stays, -1 means all good. ldb is tested only with
// a valid order and operation, lda with a valid order.
inline int matcopy_check(int order, int op, mc_int rows, mc_int cols,
                         mc_int lda, mc_int ldb, int ldb_position) {
  arg_check check{-1};
  if (order >= 0 && op >= 0)
    check.fail_if(
        ldb < std::max<mc_int>(1, matcopy_result_span(order, op, rows, cols)),
        ldb_position);
  if (order >= 0)
    check.fail_if(lda < std::max<mc_int>(1, order == matcopy_col ? rows : cols),
                  7);
  check.fail_if(cols < 0, 4);
  check.fail_if(rows < 0, 3);
  check.fail_if(op < 0, 2);
  check.fail_if(order < 0, 1);
  return check.info;
}

// Slot calls; a complex alpha travels as its two parts by value.
template <class Pr, class Slot>
inline void matcopy_out_of_place(const target_table* t, Slot slot, mc_int rows,
                                 mc_int cols, const typename Pr::real* alpha,
                                 const typename Pr::real* a, mc_int lda,
                                 typename Pr::real* b, mc_int ldb) {
  if constexpr (Pr::is_complex)
    (t->*slot)(rows, cols, alpha[0], alpha[1], a, lda, b, ldb);
  else
    (t->*slot)(rows, cols, alpha[0], a, lda, b, ldb);
}
template <class Pr, class Slot>
inline void matcopy_in_place(const target_table* t, Slot slot, mc_int rows,
                             mc_int cols, const typename Pr::real* alpha,
                             typename Pr::real* ab, mc_int lda) {
  if constexpr (Pr::is_complex)
    (t->*slot)(rows, cols, alpha[0], alpha[1], ab, lda);
  else
    (t->*slot)(rows, cols, alpha[0], ab, lda);
}

// The temporary of imatcopy: malloc and free, unless a test has put other
// calls in their place (null restores them; set only while no call runs).
struct matcopy_temp_system {
  void* (*alloc)(std::size_t bytes);
  void (*release)(void* p);
};
void matcopy_set_temp_system(const matcopy_temp_system* sys);
void* matcopy_temp_alloc(std::size_t bytes);
void matcopy_temp_release(void* p);
// Reports on standard error that routine `name` found no room for a
// temporary of `bytes` bytes (0: a size beyond size_t) and left its matrix
// as it was.
void matcopy_temp_unavailable(const char* name, std::size_t bytes);

// Bytes of rows * cols elements of `elem` bytes; false when the product does
// not fit a size_t. rows and cols are positive here.
inline bool matcopy_temp_bytes(mc_int rows, mc_int cols, std::size_t elem,
                               std::size_t* bytes) {
  std::size_t count;
  return !__builtin_mul_overflow(static_cast<std::size_t>(rows),
                                 static_cast<std::size_t>(cols), &count) &&
         !__builtin_mul_overflow(count, elem, bytes);
}

template <class Pr>
void omatcopy_run(int order, int op, mc_int rows, mc_int cols,
                  const typename Pr::real* alpha, const typename Pr::real* a,
                  mc_int lda, typename Pr::real* b, mc_int ldb) {
  const int info = matcopy_check(order, op, rows, cols, lda, ldb, 9);
  if (info >= 1) {
    report_bad_argument(omatcopy_name<Pr>, info);
    return;
  }
  if (rows == 0 || cols == 0) return;
  matcopy_out_of_place<Pr>(current_table(),
                           matcopy_slots<Pr>::out_of_place[order][op], rows,
                           cols, alpha, a, lda, b, ldb);
}

// Without a temporary, for a matrix that is not transposed or is square:
// alpha op(A) is formed where A stands (leading dimension lda) by the
// in-place slot, then its lines (columns in column-major order, rows in
// row-major order) move to the spacing ldb. Lines are walked in the
// direction they move, so a line is never overwritten before it has moved
// (lda and ldb both cover a line), and memmove copes with a line that
// overlaps its own new place. The in-place slots give the values the
// out-of-place ones would.
template <class Pr>
void imatcopy_restride(const target_table* t, int order, int op, mc_int rows,
                       mc_int cols, const typename Pr::real* alpha,
                       typename Pr::real* ab, mc_int lda, mc_int ldb) {
  matcopy_in_place<Pr>(t, matcopy_slots<Pr>::in_place[order][op], rows, cols,
                       alpha, ab, lda);
  const mc_int lines = order == matcopy_col ? cols : rows;
  const mc_int len = order == matcopy_col ? rows : cols;
  const std::size_t line_bytes =
      static_cast<std::size_t>(len) * static_cast<std::size_t>(elem_bytes<Pr>);
  const mc_int comp = Pr::comp;
  if (ldb < lda) {
    for (mc_int l = 1; l < lines; ++l)
      std::memmove(ab + l * ldb * comp, ab + l * lda * comp, line_bytes);
  } else {
    for (mc_int l = lines - 1; l >= 1; --l)
      std::memmove(ab + l * ldb * comp, ab + l * lda * comp, line_bytes);
  }
}

template <class Pr>
void imatcopy_run(int order, int op, mc_int rows, mc_int cols,
                  const typename Pr::real* alpha, typename Pr::real* ab,
                  mc_int lda, mc_int ldb) {
  using R = typename Pr::real;
  using slots = matcopy_slots<Pr>;
  const int info = matcopy_check(order, op, rows, cols, lda, ldb, 8);
  if (info >= 1) {
    report_bad_argument(imatcopy_name<Pr>, info);
    return;
  }
  if (rows == 0 || cols == 0) return;

  const target_table* t = current_table();
  const bool transposes = (op & 1) != 0;
  if (lda == ldb && (!transposes || rows == cols)) {
    matcopy_in_place<Pr>(t, slots::in_place[order][op], rows,
                         transposes ? rows : cols, alpha, ab, lda);
    return;
  }

  std::size_t bytes = 0;
  void* temp = nullptr;
  if (matcopy_temp_bytes(rows, cols, elem_bytes<Pr>, &bytes))
    temp = matcopy_temp_alloc(bytes);
  else
    bytes = 0;  // beyond size_t
  if (temp == nullptr) {
    if (!transposes || rows == cols)
      imatcopy_restride<Pr>(t, order, op, rows, cols, alpha, ab, lda, ldb);
    else
      matcopy_temp_unavailable(imatcopy_name<Pr>.text, bytes);
    return;
  }

  R* tmp = static_cast<R*>(temp);
  const mc_int ldt = matcopy_result_span(order, op, rows, cols);
  const mc_int out_rows = transposes ? cols : rows, out_cols = transposes ? rows : cols;
  matcopy_out_of_place<Pr>(t, slots::out_of_place[order][op], rows, cols,
                           alpha, ab, lda, tmp, ldt);
  if constexpr (Pr::is_complex) {
    // Moved back as they stand: the plain complex copy multiplies by
    // (1, 0), which would turn an infinite part into NaN in the other part
    // and a -0 real part into +0.
    const mc_int lines = order == matcopy_col ? out_cols : out_rows;
    const std::size_t line_bytes =
        static_cast<std::size_t>(order == matcopy_col ? out_rows : out_cols) *
        static_cast<std::size_t>(elem_bytes<Pr>);
    for (mc_int l = 0; l < lines; ++l)
      std::memcpy(ab + l * ldb * Pr::comp, tmp + l * ldt * Pr::comp, line_bytes);
  } else {
    const R one[1] = {R(1)};
    matcopy_out_of_place<Pr>(t, slots::out_of_place[order][0], out_rows, out_cols,
                             one, tmp, ldt, ab, ldb);
  }
  matcopy_temp_release(temp);
}

// The two calling conventions.
template <class Pr>
void omatcopy_fortran(const char* order, const char* trans, const int* rows,
                      const int* cols, const typename Pr::real* alpha,
                      const typename Pr::real* a, const int* lda,
                      typename Pr::real* b, const int* ldb) {
  omatcopy_run<Pr>(decode_matcopy_order(option_letter(order)),
                   matcopy_op_letter<Pr>(option_letter(trans)), *rows, *cols,
                   alpha, a, *lda, b, *ldb);
}
template <class Pr>
void omatcopy_cblas(int order, int trans, int rows, int cols,
                    const typename Pr::real* alpha, const typename Pr::real* a,
                    int lda, typename Pr::real* b, int ldb) {
  omatcopy_run<Pr>(decode_cblas_matcopy_order(order), matcopy_op_cblas<Pr>(trans),
                   rows, cols, alpha, a, lda, b, ldb);
}
template <class Pr>
void imatcopy_fortran(const char* order, const char* trans, const int* rows,
                      const int* cols, const typename Pr::real* alpha,
                      typename Pr::real* ab, const int* lda, const int* ldb) {
  imatcopy_run<Pr>(decode_matcopy_order(option_letter(order)),
                   matcopy_op_letter<Pr>(option_letter(trans)), *rows, *cols,
                   alpha, ab, *lda, *ldb);
}
template <class Pr>
void imatcopy_cblas(int order, int trans, int rows, int cols,
                    const typename Pr::real* alpha, typename Pr::real* ab,
                    int lda, int ldb) {
  imatcopy_run<Pr>(decode_cblas_matcopy_order(order), matcopy_op_cblas<Pr>(trans),
                   rows, cols, alpha, ab, lda, ldb);
}

}  // namespace tesmira
