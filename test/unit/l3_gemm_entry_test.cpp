// The entry-point frame and the GEMM/SYMM/HEMM entry points: option
// letters, the thread rule, rebasing, the stack work vector, the packing
// placement of every target table, the error positions of both calling
// conventions and layouts, results against the naive reference in both
// layouts, the small-matrix path and an exhausted pool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "interface/gemm_entry.h"
#include "interface/symm_entry.h"
#include "l3_gemm_support.h"
#include "runtime/memory.h"
#include "runtime/setparam.h"
#include "support/table_runs.h"

extern "C" {
// Declared by hand in the Fortran convention, with options, sizes and scalars all passed as
// pointers. C linkage carries no parameter types, so a mismatch with the definition would still
// link and must be kept out by hand.
void dgemm_(const char*, const char*, const int*, const int*, const int*,
            const double*, const double*, const int*, const double*,
            const int*, const double*, double*, const int*);
void dsymm_(const char*, const char*, const int*, const int*, const double*,
            const double*, const int*, const double*, const int*,
            const double*, double*, const int*);
}

using namespace l3test;

namespace {

// ----------------------------------------------------------------- frame

TEST(L3Frame, OptionLetters) {
  // Folding goes by byte range and not by alphabet: 0x61 to 0x7f drop by 0x20, so '{' (0x7b)
  // becomes '[' (0x5b), while 0x60 and bytes from 0x80 up stay. An unsigned comparison with no
  // upper bound would turn 0xe1 into 0xc1.
  const struct {
    unsigned char byte;
    char letter;
  } cases[] = {{'a', 'A'}, {'n', 'N'}, {'N', 'N'}, {'`', '`'},
               {'{', '['}, {0x7f, 0x5f}, {0x80, char(0x80)}, {0xe1, char(0xe1)}};
  for (auto c : cases) {
    // There is no terminating zero, so the argument is not a C string; the result has to depend on
    // the first character alone.
    const char arg[2] = {char(c.byte), 'x'};
    EXPECT_EQ(option_letter(arg), c.letter) << int(c.byte);
  }
  // Real GEMM folds conjugation away; complex keeps all four codes.
  EXPECT_EQ(gemm_trans_letter<prec_d>(option_letter("r")), 0);
  // The codes are N 0, T 1, R 2 and C 3. Real types drop the conjugation bit, so R becomes 0 and C
  // becomes 1.
  EXPECT_EQ(gemm_trans_letter<prec_d>(option_letter("c")), 1);
  EXPECT_EQ(gemm_trans_letter<prec_z>(option_letter("r")), 2);
  EXPECT_EQ(gemm_trans_letter<prec_z>(option_letter("c")), 3);
  EXPECT_EQ(gemm_trans_letter<prec_z>(option_letter("x")), -1);
  // The CBLAS numbers do not run in code order: 113 is CblasConjTrans and 114 is CblasConjNoTrans.
  // Subtracting 111 would give 3 for 114, where complex expects 2.
  EXPECT_EQ(gemm_trans_cblas<prec_d>(114), 0);
  EXPECT_EQ(gemm_trans_cblas<prec_d>(113), 1);
  EXPECT_EQ(gemm_trans_cblas<prec_z>(114), 2);
  EXPECT_EQ(gemm_trans_cblas<prec_z>(110), -1);
}

TEST(L3Frame, ThreadRule) {
  // With 262144 as the real threshold, the rows fit measure / threshold rounded down and held
  // between 1 and cpus: 3.5 thresholds give 3 threads, and 2097152 (8 thresholds) gives 8, or 4 on
  // four cpus. For 1e18 the quotient is about 3.8e12, which no 32-bit int holds, so the cap has to
  // act before any narrowing.
  const struct {
    double measure, threshold;
    int cpus, threads;
  } cases[] = {
      {262144, level3_threshold_real, 8, 1},
      {262145, level3_threshold_real, 8, 1},
      {2 * 262144, level3_threshold_real, 8, 2},
      {3.5 * 262144, level3_threshold_real, 8, 3},
      {2097152, level3_threshold_real, 8, 8},
      {2097152, level3_threshold_real, 4, 4},
      {1e18, level3_threshold_real, 16, 16},
      {1e18, level3_threshold_real, 1, 1},
      {32768, level3_threshold_complex, 8, 1},
      {65536, level3_threshold_complex, 8, 2},
      {0, level3_threshold_real, 8, 1},
  };
  for (auto c : cases)
    EXPECT_EQ(level3_thread_count(c.measure, c.threshold, c.cpus), c.threads)
        << c.measure << " on " << c.cpus;
}

TEST(L3Frame, NegativeIncrementRebase) {
  double x[16];
  EXPECT_EQ(rebase(x, 1, -5), x);
  // For a negative increment the start moves forward by (n - 1) * |inc|, here 2 * 2 = 4. The
  // optional last argument is the number of scalars per element, so two of them double the shift
  // to 8.
  EXPECT_EQ(rebase(x, 3, -2), x + 4);
  EXPECT_EQ(rebase(x, 3, -2, 2), x + 8);
  EXPECT_EQ(rebase(x, 3, 2), x);
  // With n = 0 the plain formula would give x - 3, ahead of the array, so an empty vector has to
  // keep its pointer.
  EXPECT_EQ(rebase(x, 0, -3), x);
}

TEST(L3Frame, StackWorkVectorAndItsGuard) {
  current_table();
  // Slots are counted against this baseline and not against zero, as other code in the process may
  // already hold some.
  const int held = pool_slots_in_use();
  {
    // The stack limit is in bytes: 256 doubles and the 512 floats further down are both 2048 bytes
    // and stay on the stack, while 257 doubles (2056 bytes) go to the pool.
    stack_work_vector<double> w(256, "gemv", "dgemv_");
    EXPECT_TRUE(w.on_stack());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w.data()) % 32, 0u);
    // The last element belongs to the caller, so writing it must leave the guard intact when the
    // block ends and the destructor runs.
    w.data()[255] = 1;
  }
  {
    stack_work_vector<double> w(257, "gemv", "dgemv_");
    EXPECT_FALSE(w.on_stack());
    EXPECT_EQ(pool_slots_in_use(), held + 1);
  }
  // Leaving the block has to give the slot back; otherwise each long vector would use up one pool
  // slot for good.
  EXPECT_EQ(pool_slots_in_use(), held);
  {
    stack_work_vector<float> w(512, "gemv", "sgemv_");
    EXPECT_TRUE(w.on_stack());
  }
  // The write is the last statement, so only the destructor is left to notice it. The pointer
  // variable is volatile so that the compiler cannot tie it to the buffer and drop the
  // out-of-range store. The death happens in a child process, and its error output is matched
  // against the text.
  EXPECT_DEATH(
      {
        stack_work_vector<double> w(256, "gemv", "dgemv_");
        double* volatile p = w.data();
        p[256] = 0;  // one past the vector: the guard word
      },
      "stack_check == 0x7fc01234");
}

// Both packing areas fit one pool buffer for every table's block sizes,
// over the L2 sizes that shape the blocking; the placement is 64-bit.
TEST(L3Frame, PackingAreasFitEveryTable) {
  for (int target = 0; target < filled_target_count; ++target) {
    for (int l2 : {128, 256, 512, 1024, 2048, 4096, 16384, 65536, 300000}) {
      // Work on a copy: the instance is shared, and only its block sizes are replaced. The pack
      // offset and alignment mask stay the target's own, the same values that are handed to
      // target_block_sizes.
      target_table t = *target_instance(target);
      const block_sizes s =
          target_block_sizes(target, l2, t.pack_a_offset, t.pack_align_mask);
      // In the table's terms p is the m block, q the k block and r the n block. Mixing them up
      // would test a layout that no call uses.
      t.sgemm_block_m = s.b[block_s].p, t.sgemm_block_k = s.b[block_s].q;
      t.sgemm_block_n = s.b[block_s].r;
      t.dgemm_block_m = s.b[block_d].p, t.dgemm_block_k = s.b[block_d].q;
      t.dgemm_block_n = s.b[block_d].r;
      t.cgemm_block_m = s.b[block_c].p, t.cgemm_block_k = s.b[block_c].q;
      t.cgemm_block_n = s.b[block_c].r;
      t.zgemm_block_m = s.b[block_z].p, t.zgemm_block_k = s.b[block_z].q;
      t.zgemm_block_n = s.b[block_z].r;
      EXPECT_TRUE(level3_areas_fit(t)) << target_name(target) << " L2 " << l2;
    }
  }
  // Block sizes whose P * Q * E wraps a 32-bit size place pack_b beyond the
  // buffer (not over pack_a), and do not fit.
  target_table t = *kolvane;
  // 65536 * 65536 doubles take 2^35 bytes. In 32 bits that product is 0, which would put pack_b
  // right where pack_a begins and let the layout seem to fit.
  t.dgemm_block_m = 65536, t.dgemm_block_k = 65536, t.dgemm_block_n = 16;
  const pack_layout l = level3_pack_layout<prec_d>(t);
  EXPECT_GE(l.b_offset, std::int64_t(1) << 35);
  EXPECT_FALSE(level3_layout_fits<prec_d>(t));
}

// ------------------------------------------------------ error positions


int cblas_trans_of(char letter) {
  // Both cases of each letter are accepted. Anything else becomes 110, one below CblasNoTrans
  // (111), so that a bad letter in a case table is also a bad CBLAS option.
  switch (letter) {
    case 'N': case 'n': return CblasNoTrans;
    case 'T': case 't': return CblasTrans;
    case 'C': case 'c': return CblasConjTrans;
    case 'R': case 'r': return CblasConjNoTrans;
    default: return 110;
  }
}

// One row serves both calling conventions. The position counts the arguments of the Fortran call
// from 1: the letters are 1 and 2, m, n and k are 3 to 5, lda is 8, ldb 10 and ldc 13.
struct gemm_error_case {
  char ta, tb;
  int m, n, k, lda, ldb, ldc;
  int position;  // 0: no report
};

// Layout 0 selects the Fortran call, and any other value goes to CBLAS as its layout. The reports
// raised during the call are collected as pairs of routine name and position.
void expect_gemm_report(int layout, const gemm_error_case& e) {
  std::vector<double> a(64, 1), b(64, 1);
  naive::guarded_matrix<double> c(8, 8, 8);
  c.fill_int(1);
  const double alpha = 1, beta = 1;
  auto got = reports([&] {
    if (layout == 0)
      dgemm_(&e.ta, &e.tb, &e.m, &e.n, &e.k, &alpha, a.data(), &e.lda,
             b.data(), &e.ldb, &beta, c.data(), &e.ldc);
    else
      cblas_dgemm(CBLAS_LAYOUT(layout), CBLAS_TRANSPOSE(cblas_trans_of(e.ta)),
                  CBLAS_TRANSPOSE(cblas_trans_of(e.tb)), e.m, e.n, e.k, alpha,
                  a.data(), e.lda, b.data(), e.ldb, beta, c.data(), e.ldc);
  });
  const std::string what = std::string("layout ") + std::to_string(layout) +
                           " " + e.ta + e.tb + " m " + std::to_string(e.m) +
                           " n " + std::to_string(e.n) + " k " +
                           std::to_string(e.k);
  // Rows with position 0 run a real multiplication, so C may change and the check for an untouched
  // C must not be reached. Their sizes have to fit the 64 elements of A and B and the 8 x 8 C.
  if (e.position == 0) {
    EXPECT_TRUE(got.empty()) << what;
    return;
  }
  // Exactly one report is allowed even when several arguments are bad. This is an ASSERT because
  // the lines below index got[0].
  ASSERT_EQ(got.size(), 1u) << what;
  // The name is padded with a blank to six characters, so the blank is part of the expected text.
  EXPECT_EQ(got[0].first, "DGEMM ") << what;
  EXPECT_EQ(got[0].second, e.position) << what;
  EXPECT_TRUE(c.unchanged()) << what;
}

TEST(L3GemmEntry, ErrorPositionsColumnMajor) {
  // The lowest bad position wins: the row with bad letters, sizes and leading dimensions expects
  // 1. Leading dimensions are held against the stored row count: with 'T', m = 2 and k = 4, A is 4
  // x 2, so lda = 3 gives 8. That bound is the count itself, not at least 1, so m = 0 accepts lda
  // = 0 and ldc = 0.
  const gemm_error_case cases[] = {
      {'N', 'N', 2, 3, 4, 2, 4, 2, 0},   {'X', 'N', -1, 3, 4, 2, 4, 2, 1},
      {'N', 'q', 2, 3, 4, 2, 4, 2, 2},   {'N', 'N', -1, 3, 4, 2, 4, 2, 3},
      {'N', 'N', 2, -1, 4, 2, 4, 2, 4},  {'N', 'N', 2, 3, -1, 2, 4, 2, 5},
      {'N', 'N', 2, 3, 4, 1, 4, 2, 8},   {'T', 'N', 2, 3, 4, 3, 4, 2, 8},
      {'N', 'N', 2, 3, 4, 2, 3, 2, 10},  {'N', 'T', 2, 3, 4, 2, 2, 2, 10},
      {'N', 'N', 2, 3, 4, 2, 4, 1, 13},  {'N', 'N', -1, 3, 4, 2, 4, 0, 3},
      {'X', 'X', -1, -1, -1, 0, 0, 0, 1}, {'N', 'N', 0, 3, 4, 0, 4, 0, 0},
      {'T', 'N', 2, 3, 0, 0, 0, 2, 0},   {'C', 'R', 2, 3, 4, 4, 4, 2, 0},
      {'C', 'N', 2, 3, 4, 2, 4, 2, 8},
  };
  // CBLAS has the layout as an extra first argument, yet its column-major reports use the Fortran
  // numbers unshifted, so the same rows hold for both.
  for (const auto& e : cases) {
    expect_gemm_report(0, e);
    expect_gemm_report(CblasColMajor, e);
  }
  // Lower-case letters in the Fortran-style call.
  expect_gemm_report(0, {'t', 'n', 2, 3, 4, 4, 4, 2, 0});
  // A report at 8 and not at 1 shows that 'c' was understood as a transpose: A is then 4 x 2 and
  // lda = 2 is too short.
  expect_gemm_report(0, {'c', 'r', 2, 3, 4, 2, 4, 2, 8});
}

// A row-major call is computed as the transposed product, which swaps A with B and m with n. So
// the letter of B reports 1 and that of A 2, m reports 4 and n 3, lda 10 and ldb 8. Row-major
// leading dimensions bound the columns: for 'N' with k = 3, lda = 2 gives 10. With both letters
// bad, B's is found first.
TEST(L3GemmEntry, ErrorPositionsRowMajor) {
  // The caller's arguments; positions of the mapped column-major call.
  const gemm_error_case cases[] = {
      {'N', 'N', 2, 3, 4, 4, 3, 3, 0},   {'X', 'N', 2, 3, 4, 4, 3, 3, 2},
      {'N', 'X', 2, 3, 4, 4, 3, 3, 1},   {'X', 'X', 2, 3, 4, 4, 3, 3, 1},
      {'N', 'N', -1, 3, 4, 4, 3, 3, 4},  {'N', 'N', 2, -1, 4, 4, 3, 3, 3},
      {'N', 'N', 2, 3, -1, 4, 3, 3, 5},  {'N', 'N', 2, 3, 3, 2, 3, 3, 10},
      {'T', 'N', 2, 3, 4, 1, 3, 3, 10},  {'N', 'N', 2, 3, 4, 4, 2, 3, 8},
      {'N', 'T', 2, 3, 4, 4, 3, 3, 8},   {'N', 'N', 2, 3, 4, 4, 3, 2, 13},
      {'N', 'N', 2, 3, 4, 4, 3, 0, 13},
  };
  for (const auto& e : cases) expect_gemm_report(CblasRowMajor, e);
  // CBLAS knows only 101 and 102. Any other layout has to be reported before the remaining
  // arguments are interpreted.
  for (int layout : {0, 100, 103}) {
    auto got = reports([&] {
      double x = 0;
      cblas_dgemm(CBLAS_LAYOUT(layout), CblasNoTrans, CblasNoTrans, 1, 1, 1, 1,
                  &x, 1, &x, 1, 1, &x, 1);
    });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "DGEMM ");
    // Here 0 is the position of an actual report, unlike in the case tables, where 0 stands for no
    // report.
    EXPECT_EQ(got[0].second, 0);
  }
}

// Positions again count the Fortran arguments, and without a k they differ from GEMM: side 1, uplo
// 2, m 3, n 4, lda 7, ldb 9 and ldc 12.
struct symm_error_case {
  char side, uplo;
  int m, n, lda, ldb, ldc;
  int position;
};

// Unknown letters become 0, which is no CBLAS value. Only capitals are mapped, so rows with
// lower-case letters can be used with the Fortran call only.
int cblas_side_of(char s) { return s == 'L' ? CblasLeft : s == 'R' ? CblasRight : 0; }
int cblas_uplo_of(char u) { return u == 'U' ? CblasUpper : u == 'L' ? CblasLower : 0; }

// Works as expect_gemm_report does: layout 0 is the Fortran call, valid rows stop after the check
// for no report, and rejected ones must leave C as it was.
void expect_symm_report(int layout, const symm_error_case& e) {
  std::vector<double> a(64, 1), b(64, 1);
  naive::guarded_matrix<double> c(8, 8, 8);
  c.fill_int(2);
  const double alpha = 1, beta = 1;
  auto got = reports([&] {
    if (layout == 0)
      dsymm_(&e.side, &e.uplo, &e.m, &e.n, &alpha, a.data(), &e.lda, b.data(),
             &e.ldb, &beta, c.data(), &e.ldc);
    else
      cblas_dsymm(CBLAS_LAYOUT(layout), CBLAS_SIDE(cblas_side_of(e.side)),
                  CBLAS_UPLO(cblas_uplo_of(e.uplo)), e.m, e.n, alpha, a.data(),
                  e.lda, b.data(), e.ldb, beta, c.data(), e.ldc);
  });
  const std::string what = std::string("layout ") + std::to_string(layout) +
                           " " + e.side + e.uplo + " m " + std::to_string(e.m) +
                           " n " + std::to_string(e.n) + " lda " +
                           std::to_string(e.lda);
  if (e.position == 0) {
    EXPECT_TRUE(got.empty()) << what;
    return;
  }
  ASSERT_EQ(got.size(), 1u) << what;
  EXPECT_EQ(got[0].first, "DSYMM ") << what;
  EXPECT_EQ(got[0].second, e.position) << what;
  EXPECT_TRUE(c.unchanged()) << what;
}

TEST(L3SymmEntry, ErrorPositions) {
  // A has order m on the left and n on the right, so 'R' with m = 1 and n = 3 rejects lda = 2.
  // Unlike in the GEMM table, a leading dimension of 0 is refused even for an empty A: the row
  // with m = 0 and lda = 0 expects 7.
  const symm_error_case column_major[] = {
      {'L', 'U', 3, 2, 3, 3, 3, 0},   {'X', 'U', -1, 2, 3, 3, 3, 1},
      {'L', 'X', 3, 2, 3, 3, 3, 2},   {'L', 'U', -1, 2, 3, 3, 3, 3},
      {'L', 'U', 3, -1, 3, 3, 3, 4},  {'L', 'U', 3, 2, 2, 3, 3, 7},
      {'R', 'U', 1, 3, 2, 1, 1, 7},   {'R', 'L', 3, 2, 2, 3, 3, 0},
      {'R', 'L', 3, 2, 2, 2, 3, 9},   {'L', 'U', 3, 2, 3, 3, 2, 12},
      {'L', 'U', 0, 2, 0, 1, 1, 7},   {'L', 'L', 3, 2, 3, 2, 2, 9},
  };
  for (const auto& e : column_major) {
    expect_symm_report(0, e);
    expect_symm_report(CblasColMajor, e);
  }
  expect_symm_report(0, {'r', 'l', 3, 2, 2, 3, 3, 0});
  // Row-major: side and triangle flip, m and n trade places.
  const symm_error_case row_major[] = {
      {'L', 'U', 3, 2, 3, 2, 2, 0},  {'L', 'U', -1, 2, 3, 2, 2, 4},
      {'L', 'U', 3, -1, 3, 2, 2, 3}, {'L', 'U', 3, 2, 2, 2, 2, 7},
      {'L', 'U', 3, 2, 3, 1, 2, 9},  {'L', 'U', 3, 2, 3, 2, 1, 12},
      {'R', 'U', 3, 2, 1, 2, 2, 7},  {'R', 'L', 3, 2, 2, 2, 2, 0},
      {'X', 'U', 3, 2, 3, 2, 2, 1},  {'L', 'X', 3, 2, 3, 2, 2, 2},
  };
  // A and B keep their places here, so lda stays 7 and ldb stays 9, whereas GEMM swaps them. Only
  // the sizes trade numbers: m = -1 reports 4. The bound on ldb is the row length n, so with n = 2
  // a value of 1 reports 9.
  for (const auto& e : row_major) expect_symm_report(CblasRowMajor, e);
  auto got = reports([] {
    double x = 0;
    cblas_dsymm(CBLAS_LAYOUT(103), CblasLeft, CblasUpper, 1, 1, 1, &x, 1, &x, 1,
                1, &x, 1);
  });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].second, 0);
}

// ----------------------------------------------------- results, both layouts

// A row-major r x c matrix as the column-major copy of the same elements.
template <class E>
std::vector<E> to_column_major(const std::vector<E>& x, i64 rows, i64 cols,
                               i64 ld) {
  // The copy is packed, with a leading dimension equal to rows, and the padding of x is dropped.
  // For 2 x 3 with ld 4, element (1, 2) moves from x[6] to y[5].
  std::vector<E> y(std::size_t(rows * cols));
  for (i64 i = 0; i < rows; ++i)
    for (i64 j = 0; j < cols; ++j) y[i + j * rows] = x[i * ld + j];
  return y;
}

// One GEMM call through `call(layout, ta, tb, ...)` in either layout,
// checked against the naive column-major product of the same logical
// matrices. Letters are the CBLAS ones (N T R C).
template <class Pr, class Call>
::testing::AssertionResult check_gemm_entry(bool row_major, char ta, char tb,
                                            i64 m, i64 n, i64 k, Call call) {
  using E = elem<Pr>;
  // R conjugates without transposing, so only T and C swap the stored shape. With ta = 'T', m = 37
  // and k = 41, A is stored as 41 x 37.
  const bool at = ta == 'T' || ta == 'C', bt = tb == 'T' || tb == 'C';
  const i64 ra = at ? k : m, ca = at ? m : k, rb = bt ? n : k, cb = bt ? k : n;
  // Storage: column-major ld >= rows, row-major ld >= cols.
  const i64 lda = (row_major ? ca : ra) + 2, ldb = (row_major ? cb : rb) + 1;
  // All three leading dimensions exceed their minimum, each by a different amount, so that code
  // which mixes them up or takes the minimum gives a wrong result.
  const i64 ldc = (row_major ? n : m) + 3;
  // The generator takes a column-major shape. For row-major storage the two sizes are swapped, so
  // that the contiguous run is one row of ca elements.
  auto a = naive::int_matrix<E>(row_major ? ca : ra, row_major ? ra : ca, lda, 41);
  auto b = naive::int_matrix<E>(row_major ? cb : rb, row_major ? rb : cb, ldb, 42);
  naive::guarded_matrix<E> c(row_major ? n : m, row_major ? m : n, ldc);
  c.fill_int(43);
  // Complex scalars get a nonzero imaginary part, so that a dropped or conjugated part of alpha or
  // beta changes the result.
  const E alpha = scalar<Pr>(2, Pr::is_complex ? -1 : 0);
  const E beta = scalar<Pr>(-3, Pr::is_complex ? 2 : 0);

  // Taken before the call, since the reference needs the old C for the beta term and the call
  // overwrites it.
  std::vector<E> want = c.storage();
  if (!row_major) {
    naive::gemm<E>(ta, tb, m, n, k, alpha, a.data(), lda, b.data(), ldb, beta,
                   want.data(), ldc);
  } else {
    auto acm = to_column_major(a, ra, ca, lda);
    auto bcm = to_column_major(b, rb, cb, ldb);
    auto ccm = to_column_major(want, m, n, ldc);
    naive::gemm<E>(ta, tb, m, n, k, alpha, acm.data(), ra, bcm.data(), rb, beta,
                   ccm.data(), m);
    // Bring the packed column-major result back to the row-major positions of C, so that want and
    // C can be compared index by index.
    for (i64 i = 0; i < m; ++i)
      for (i64 j = 0; j < n; ++j) want[i * ldc + j] = ccm[i + j * m];
  }
  // The scalars go out as pointers so that one signature serves real and complex. Callers for real
  // CBLAS routines dereference them.
  call(row_major ? CblasRowMajor : CblasColMajor, cblas_trans_of(ta),
       cblas_trans_of(tb), int(m), int(n), int(k), &alpha, a.data(), int(lda),
       b.data(), int(ldb), &beta, c.data(), int(ldc));
  return c.matches(want);
}

TEST(L3GemmEntry, DoubleResultsBothConventionsAndLayouts) {
  const char letters[] = {'N', 'T', 'R', 'C'};
  // Each row is m, n, k. The products are 1, 43993 and 5460000; the last is beyond the 10^6 given
  // for the small-matrix permits in the pool test below, so that shape takes the blocked path.
  const i64 shapes[][3] = {{1, 1, 1}, {37, 29, 41}, {300, 70, 260}};
  for (char ta : letters)
    for (char tb : letters)
      for (auto s : shapes) {
        for (bool row : {false, true})
          EXPECT_TRUE(check_gemm_entry<prec_d>(
              row, ta, tb, s[0], s[1], s[2],
              [](int layout, int ta_, int tb_, int m, int n, int k,
                 const double* alpha, const double* a, int lda,
                 const double* b, int ldb, const double* beta, double* c,
                 int ldc) {
                cblas_dgemm(CBLAS_LAYOUT(layout), CBLAS_TRANSPOSE(ta_),
                            CBLAS_TRANSPOSE(tb_), m, n, k, *alpha, a, lda, b,
                            ldb, *beta, c, ldc);
              }))
              << "cblas " << (row ? "row " : "col ") << ta << tb << " " << s[0];
        // Setting bit 0x20 lowers an ASCII letter ('N' 0x4e becomes 'n' 0x6e). B keeps its
        // capital, so one call mixes both cases.
        const char fa = char(ta | 0x20), fb = tb;  // lower case for A
        // The Fortran call has no layout, hence column-major only. The lambda ignores the three
        // CBLAS codes it is given and uses the captured letters.
        EXPECT_TRUE(check_gemm_entry<prec_d>(
            false, ta, tb, s[0], s[1], s[2],
            [&](int, int, int, int m, int n, int k, const double* alpha,
                const double* a, int lda, const double* b, int ldb,
                const double* beta, double* c, int ldc) {
              dgemm_(&fa, &fb, &m, &n, &k, alpha, a, &lda, b, &ldb, beta, c,
                     &ldc);
            }))
            << "fortran " << fa << fb << " " << s[0];
      }
}

// The single and complex entry points (not exported yet) on reference
// kernels: conjugation (R, C / 114, 113) and the row-major mapping.
TEST(L3GemmEntry, OtherPrecisionsOnReferenceKernels) {
  current_table();
  target_table ref = reference_table();
  // The table is passed by address, so ref has to outlive the guard. It is declared first and
  // therefore destroyed last.
  ref3::scoped_table use(&ref);
  const char letters[] = {'N', 'T', 'R', 'C'};
  for (char ta : letters)
    for (char tb : letters)
      for (bool row : {false, true}) {
        // The three sizes differ from one another, so a mapping that swaps the wrong pair cannot
        // pass by symmetry.
        EXPECT_TRUE(check_gemm_entry<prec_z>(
            row, ta, tb, 13, 17, 9,
            [](int layout, int ta_, int tb_, int m, int n, int k,
               const std::complex<double>* alpha, const std::complex<double>* a,
               int lda, const std::complex<double>* b, int ldb,
               const std::complex<double>* beta, std::complex<double>* c,
               int ldc) {
              // The complex entry points take plain real pointers. This relies on std::complex
              // storing its real and imaginary parts as two adjacent scalars.
              gemm_cblas<prec_z>(layout, ta_, tb_, m, n, k, raw<prec_z>(alpha),
                                 raw<prec_z>(a), lda, raw<prec_z>(b), ldb,
                                 raw<prec_z>(beta), raw<prec_z>(c), ldc, "t");
            }))
            << "z " << (row ? "row " : "col ") << ta << tb;
        EXPECT_TRUE(check_gemm_entry<prec_s>(
            row, ta, tb, 14, 11, 13,
            [](int layout, int ta_, int tb_, int m, int n, int k,
               const float* alpha, const float* a, int lda, const float* b,
               int ldb, const float* beta, float* c, int ldc) {
              gemm_cblas<prec_s>(layout, ta_, tb_, m, n, k, alpha, a, lda, b,
                                 ldb, beta, c, ldc, "t");
            }))
            << "s " << (row ? "row " : "col ") << ta << tb;
      }
  for (char ta : letters)
    for (char tb : letters)
      EXPECT_TRUE(check_gemm_entry<prec_c>(
          false, ta, tb, 10, 9, 12,
          [&](int, int, int, int m, int n, int k,
              const std::complex<float>* alpha, const std::complex<float>* a,
              int lda, const std::complex<float>* b, int ldb,
              const std::complex<float>* beta, std::complex<float>* c,
              int ldc) {
            const char fa = char(ta | 0x20), fb = tb;
            gemm_fortran<prec_c>(&fa, &fb, &m, &n, &k, raw<prec_c>(alpha),
                                 raw<prec_c>(a), &lda, raw<prec_c>(b), &ldb,
                                 raw<prec_c>(beta), raw<prec_c>(c), &ldc, "t");
          }))
          << "c fortran " << ta << tb;
}

// A copy of the HASWELL table whose single blocks are small enough that the
// shapes below cross every block edge and every panel tail.
inline target_table haswell_small_single_blocks() {
  // Taken by value, so the shared HASWELL table keeps its own block sizes for other tests.
  target_table t = kolvane_HASWELL;
  ref3::set_dims<prec_s>(t, {24, 20, 48, 8, 4});
  return t;
}

// The single entry points on the HASWELL single kernels, both layouts.
TEST(L3GemmEntry, SingleOnHaswellKernels) {
  // This check has to come before the table is installed: the kernels use instructions that not
  // every x86 processor has, and running them there would end the whole test process.
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_HASWELL, "HASWELL");
  target_table t = haswell_small_single_blocks();
  ref3::scoped_table use(&t);
  const i64 shapes[][3] = {{1, 1, 1}, {37, 29, 41}, {64, 23, 7}, {9, 50, 45}};
  // 'C' for B also covers the folding of conjugation, since a real matrix has to treat it as 'T'.
  for (char ta : {'N', 'T'})
    for (char tb : {'N', 'C'})
      for (auto sh : shapes)
        for (bool row : {false, true})
          EXPECT_TRUE(check_gemm_entry<prec_s>(
              row, ta, tb, sh[0], sh[1], sh[2],
              [](int layout, int ta_, int tb_, int m, int n, int k, const float* alpha,
                 const float* a, int lda, const float* b, int ldb, const float* beta,
                 float* c, int ldc) {
                gemm_cblas<prec_s>(layout, ta_, tb_, m, n, k, alpha, a, lda, b, ldb, beta,
                                   c, ldc, "t");
              }))
              << (row ? "row " : "col ") << ta << tb << " " << sh[0] << 'x' << sh[1] << 'x'
              << sh[2];
}

// m = 0 or n = 0 leaves C untouched whatever beta is; k = 0 scales C by
// beta, and beta = 0 clears it without reading it.
TEST(L3GemmEntry, QuickReturnAndZeroDepth) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  naive::guarded_matrix<double> c(4, 3, 5);
  for (i64 j = 0; j < 3; ++j)
    for (i64 i = 0; i < 4; ++i) c(i, j) = nan;
  // The elements were written directly, so the state that unchanged() compares with has to be
  // taken again here.
  c.snapshot();
  const double a[16] = {}, b[16] = {}, zero = 0, two = 2;
  const int m0 = 0, m = 4, n = 3, k0 = 0, lda = 4, ldb = 1, ldc = 5;
  // Beta is zero on purpose: without the early return for m = 0, C would be cleared and its NaN
  // lost.
  dgemm_("N", "N", &m0, &n, &k0, &two, a, &lda, b, &ldb, &zero, c.data(), &ldc);
  // The same for n = 0 in row-major, where the caller's n becomes the m of the mapped call.
  cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 3, 0, 2, 1, a, 2, b, 1,
              0, c.data(), 5);
  EXPECT_TRUE(c.unchanged());
  // Zero times NaN is NaN, so only storing zeros gives the expected result; scaling C by beta
  // would keep the NaN. With k = 0, B has no rows and ldb = 1 is enough.
  dgemm_("N", "N", &m, &n, &k0, &two, a, &lda, b, &ldb, &zero, c.data(), &ldc);
  EXPECT_TRUE(c.matches(std::vector<double>(15, 0.0)));

  c.fill_int(9);
  auto want = c.storage();
  for (double& w : want) w *= 2;
  // Alpha is NaN here, so the result is right only if alpha stays out of it when k = 0. A
  // transposed has k = 0 rows, so the 1 in ldb serves as its leading dimension too.
  dgemm_("T", "N", &m, &n, &k0, &nan, a, &ldb, b, &ldb, &two, c.data(), &ldc);
  EXPECT_TRUE(c.matches(want));
}

// SYMM and HEMM in both layouts, every side and triangle.
template <class Pr, bool Hermitian, class Call>
::testing::AssertionResult check_symm_entry(bool row_major, char side,
                                            char uplo, i64 m, i64 n, Call call) {
  using E = elem<Pr>;
  using R = typename Pr::real;
  // A is square, with the order of the side it multiplies from: m on the left, n on the right.
  const i64 ka = side == 'L' ? m : n;
  const i64 lda = ka + 1, ldb = (row_major ? n : m) + 2, ldc = (row_major ? n : m) + 1;
  auto a = naive::int_matrix<E>(ka, ka, lda, 51);
  // The caller's unstored triangle (in its own layout) holds NaN.
  for (i64 i = 0; i < ka; ++i)
    for (i64 j = 0; j < ka; ++j) {
      // The triangle is judged by logical row and column, and the layout only decides where the
      // element lives. A kernel that reads the wrong half spreads NaN into C and fails the
      // comparison.
      const bool stored = uplo == 'U' ? i <= j : i >= j;
      E& x = row_major ? a[i * lda + j] : a[i + j * lda];
      if (!stored) x = E(std::numeric_limits<R>::quiet_NaN());
    }
  auto b = naive::int_matrix<E>(row_major ? n : m, row_major ? m : n, ldb, 52);
  naive::guarded_matrix<E> c(row_major ? n : m, row_major ? m : n, ldc);
  c.fill_int(53);
  const E alpha = scalar<Pr>(-2, Pr::is_complex ? 3 : 0);
  const E beta = scalar<Pr>(3, Pr::is_complex ? -1 : 0);
  std::vector<E> want = c.storage();
  auto reference = [&](const E* ap, i64 la, const E* bp, i64 lb, E* cp, i64 lc) {
    // A plain if, so both references are compiled for every element type used here, real ones
    // included.
    if (Hermitian)
      naive::hemm<E>(side, uplo, m, n, alpha, ap, la, bp, lb, beta, cp, lc);
    else
      naive::symm<E>(side, uplo, m, n, alpha, ap, la, bp, lb, beta, cp, lc);
  };
  if (!row_major) {
    reference(a.data(), lda, b.data(), ldb, want.data(), ldc);
  } else {
    // Side and uplo go to the reference unchanged, as the copy holds the same logical matrix with
    // its NaN in the same triangle. Flipping them for row-major is the job of the entry point
    // under test.
    auto acm = to_column_major(a, ka, ka, lda);
    auto bcm = to_column_major(b, m, n, ldb);
    auto ccm = to_column_major(want, m, n, ldc);
    reference(acm.data(), ka, bcm.data(), m, ccm.data(), m);
    for (i64 i = 0; i < m; ++i)
      for (i64 j = 0; j < n; ++j) want[i * ldc + j] = ccm[i + j * m];
  }
  call(row_major ? CblasRowMajor : CblasColMajor, cblas_side_of(side),
       cblas_uplo_of(uplo), int(m), int(n), &alpha, a.data(), int(lda),
       b.data(), int(ldb), &beta, c.data(), int(ldc));
  return c.matches(want);
}

TEST(L3SymmEntry, SingleOnHaswellKernels) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_HASWELL, "HASWELL");
  target_table t = haswell_small_single_blocks();
  ref3::scoped_table use(&t);
  // The call sits in a second pair of parentheses because the comma in the template argument list
  // would otherwise split the macro's argument.
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (auto mn : {std::pair<int, int>{1, 1}, {33, 46}, {50, 9}})
        for (bool row : {false, true})
          EXPECT_TRUE((check_symm_entry<prec_s, false>(
              row, side, uplo, mn.first, mn.second,
              [](int layout, int s, int u, int m, int n, const float* alpha, const float* a,
                 int lda, const float* b, int ldb, const float* beta, float* c, int ldc) {
                symm_cblas<prec_s, false>(layout, s, u, m, n, alpha, a, lda, b, ldb, beta, c,
                                          ldc, "t");
              })))
              << (row ? "row " : "col ") << side << uplo << " " << mn.first;
}

TEST(L3SymmEntry, ResultsBothConventionsAndLayouts) {
  current_table();
  // {33, 70} and {300, 9} make A much larger on one side than on the other: {300, 9} gives an
  // order of 300 on the left and 9 on the right.
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (auto mn : {std::pair<int, int>{1, 1}, {33, 70}, {300, 9}}) {
        for (bool row : {false, true})
          EXPECT_TRUE((check_symm_entry<prec_d, false>(
              row, side, uplo, mn.first, mn.second,
              [](int layout, int s, int u, int m, int n, const double* alpha,
                 const double* a, int lda, const double* b, int ldb,
                 const double* beta, double* c, int ldc) {
                cblas_dsymm(CBLAS_LAYOUT(layout), CBLAS_SIDE(s), CBLAS_UPLO(u),
                            m, n, *alpha, a, lda, b, ldb, *beta, c, ldc);
              })))
              << (row ? "row " : "col ") << side << uplo << " " << mn.first;
        EXPECT_TRUE((check_symm_entry<prec_d, false>(
            false, side, uplo, mn.first, mn.second,
            [&](int, int, int, int m, int n, const double* alpha,
                const double* a, int lda, const double* b, int ldb,
                const double* beta, double* c, int ldc) {
              const char fs = char(side | 0x20), fu = uplo;
              dsymm_(&fs, &fu, &m, &n, alpha, a, &lda, b, &ldb, beta, c, &ldc);
            })))
            << "fortran " << side << uplo << " " << mn.first;
      }

  // The reference table stays in force to the end of the test, so the double cases have to come
  // first to run on the regular one.
  target_table ref = reference_table();
  ref3::scoped_table use(&ref);
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (bool row : {false, true}) {
        // Hermitian and complex: the unstored half is the conjugate of the stored one. The csymm
        // case below mirrors without conjugating, so between them they catch a conjugation that is
        // missing or added.
        EXPECT_TRUE((check_symm_entry<prec_z, true>(
            row, side, uplo, 13, 11,
            [](int layout, int s, int u, int m, int n,
               const std::complex<double>* alpha, const std::complex<double>* a,
               int lda, const std::complex<double>* b, int ldb,
               const std::complex<double>* beta, std::complex<double>* c,
               int ldc) {
              symm_cblas<prec_z, true>(layout, s, u, m, n, raw<prec_z>(alpha),
                                       raw<prec_z>(a), lda, raw<prec_z>(b), ldb,
                                       raw<prec_z>(beta), raw<prec_z>(c), ldc,
                                       "t");
            })))
            << "zhemm " << (row ? "row " : "col ") << side << uplo;
        EXPECT_TRUE((check_symm_entry<prec_c, false>(
            row, side, uplo, 9, 14,
            [](int layout, int s, int u, int m, int n,
               const std::complex<float>* alpha, const std::complex<float>* a,
               int lda, const std::complex<float>* b, int ldb,
               const std::complex<float>* beta, std::complex<float>* c,
               int ldc) {
              symm_cblas<prec_c, false>(layout, s, u, m, n, raw<prec_c>(alpha),
                                        raw<prec_c>(a), lda, raw<prec_c>(b),
                                        ldb, raw<prec_c>(beta), raw<prec_c>(c),
                                        ldc, "t");
            })))
            << "csymm " << (row ? "row " : "col ") << side << uplo;
      }
}

// ------------------------------------------------------- small-matrix path

struct small_spy {
  // Record of the last kernel reached. The kernels are plain functions without a context argument,
  // so they can report only through this one global.
  int index = -1;
  bool beta_zero = false;
  int calls = 0;
} spy;

// The index is a template argument, so each slot gets a function of its own that knows which slot
// it is. C is not written; only the choice of kernel is tested.
template <int Index>
int spy_small(i64, i64, i64, const double*, i64, double, const double*, i64,
              double, double*, i64) {
  // The right side is evaluated first, so the old count survives the assignment and grows by one.
  spy = {Index, false, spy.calls + 1};
  return 0;
}
// The beta-zero form has no beta parameter, so its signature, and with it the slot type, differs
// from the general one.
template <int Index>
int spy_small_b0(i64, i64, i64, const double*, i64, double, const double*, i64,
                 double*, i64) {
  spy = {Index, true, spy.calls + 1};
  return 0;
}
// Complex alpha and beta arrive as separate real and imaginary doubles, which is why the complex
// spies need signatures of their own.
template <int Index>
int spy_zsmall(i64, i64, i64, const double*, i64, double, double, const double*,
               i64, double, double, double*, i64) {
  spy = {Index, false, spy.calls + 1};
  return 0;
}
template <int Index>
int spy_zsmall_b0(i64, i64, i64, const double*, i64, double, double,
                  const double*, i64, double*, i64) {
  spy = {Index, true, spy.calls + 1};
  return 0;
}
// Any shape is accepted, so the path taken does not depend on the sizes in the test.
int permit_yes(int, int, i64, i64, i64, double, double) { return 1; }
int zpermit_yes(int, int, i64, i64, i64, double, double, double, double) {
  return 1;
}

template <int... I>
void install_zspies(target_table& t, std::integer_sequence<int, I...>) {
  ((t.*gemm_small_kernels<prec_z>::table[I] = &spy_zsmall<I>), ...);
  ((t.*gemm_small_kernels<prec_z>::table_b0[I] = &spy_zsmall_b0<I>), ...);
}

// A permitting table sends the call to the small kernel of its
// transposition pair, the beta-zero form for beta 0 (complex: both parts),
// and takes no buffer.
TEST(L3GemmEntry, SmallMatrixPathChoosesKernel) {
  current_table();
  target_table t = *kolvane;
  t.dgemm_small_matrix_permit = &permit_yes;
  // The slot number is code(ta) + 4 * code(tb). Real types have only the codes 0 and 1, which
  // leaves 0, 1, 4 and 5.
  t.dgemm_small_kernel_nn = &spy_small<0>, t.dgemm_small_kernel_tn = &spy_small<1>;
  t.dgemm_small_kernel_nt = &spy_small<4>, t.dgemm_small_kernel_tt = &spy_small<5>;
  t.dgemm_small_kernel_b0_nn = &spy_small_b0<0>;
  t.dgemm_small_kernel_b0_tn = &spy_small_b0<1>;
  t.dgemm_small_kernel_b0_nt = &spy_small_b0<4>;
  t.dgemm_small_kernel_b0_tt = &spy_small_b0<5>;
  t.zgemm_small_matrix_permit = &zpermit_yes;
  install_zspies(t, std::make_integer_sequence<int, 16>{});
  ref3::scoped_table use(&t);
  const int held = pool_slots_in_use();

  double a[16] = {}, b[16] = {}, c[16] = {};
  const int n2 = 2;
  const double zero = 0, one = 1;
  // Conjugation is folded before the choice: 'R', 'C' acts as N, T and gives 0 + 4 * 1 = 4, and
  // 'C', 'T' gives 1 + 4 = 5.
  const struct {
    char ta, tb;
    const double* beta;
    int index;
    bool b0;
  } real_cases[] = {{'N', 'N', &one, 0, false}, {'t', 'N', &zero, 1, true},
                    {'R', 'C', &one, 4, false}, {'C', 'T', &zero, 5, true}};
  for (auto e : real_cases) {
    spy = {};
    dgemm_(&e.ta, &e.tb, &n2, &n2, &n2, &one, a, &n2, b, &n2, e.beta, c, &n2);
    EXPECT_EQ(spy.calls, 1);
    EXPECT_EQ(spy.index, e.index) << e.ta << e.tb;
    EXPECT_EQ(spy.beta_zero, e.b0) << e.ta << e.tb;
  }
  // Negative zero equals zero in a comparison, so zb1 has to pick the beta-zero form, which a test
  // on bits would miss. In zb2 only the imaginary part is nonzero, and that is enough for the
  // general form.
  const double zb0[2] = {0, 0}, zb1[2] = {0, -0.0}, zb2[2] = {0, 1};
  const double zalpha[2] = {1, 0};
  // All four codes count here: conjugated N with N is 2 + 4 * 0 = 2, C with R is 3 + 4 * 2 = 11,
  // and T with C is 1 + 4 * 3 = 13.
  const struct {
    int ta, tb;
    const double* beta;
    int index;
    bool b0;
  } complex_cases[] = {{CblasConjNoTrans, CblasNoTrans, zb0, 2, true},
                       {CblasConjTrans, CblasConjNoTrans, zb1, 11, true},
                       {CblasTrans, CblasConjTrans, zb2, 13, false}};
  for (auto e : complex_cases) {
    spy = {};
    gemm_cblas<prec_z>(CblasColMajor, e.ta, e.tb, 2, 2, 2, zalpha, a, 2, b, 2,
                       e.beta, c, 2, "t");
    EXPECT_EQ(spy.calls, 1);
    EXPECT_EQ(spy.index, e.index);
    EXPECT_EQ(spy.beta_zero, e.b0);
  }
  // m = 0 returns before the permit is asked.
  spy = {};
  const int zero_m = 0;
  dgemm_("N", "N", &zero_m, &n2, &n2, &one, a, &n2, b, &n2, &one, c, &n2);
  EXPECT_EQ(spy.calls, 0);
  // The pool count covers all the calls above, so neither the small path nor the early return may
  // keep a slot.
  EXPECT_EQ(pool_slots_in_use(), held);
}

// --------------------------------------------------------- exhausted pool

void* fake_map(std::size_t) {
  // Hands out distinct numbers 2^27 bytes (128 MiB) apart without obtaining any memory, so the
  // whole pool can be filled at no cost. Nothing may read or write through them.
  static std::uintptr_t next = std::uintptr_t(1) << 44;
  next += std::uintptr_t(1) << 27;
  return reinterpret_cast<void*>(next);
}
int fake_unmap(void*, std::size_t) { return 0; }

void exhaust_pool_then_multiply() {
  // The death test matches error output only, so standard output is sent there too and the
  // exhaustion text is seen whichever stream it uses.
  dup2(2, 1);
  const pool_system fake{&fake_map, &fake_unmap, nullptr, nullptr};
  pool_set_system(&fake);
  // Fixed and overflow slots both have to be taken; one left over would let the multiplication get
  // one of the fake addresses and write to it.
  while (pool_slots_in_use() < pool_fixed_slots + pool_overflow_slots)
    blas_memory_alloc(0);
  // Nor can a buffer of the call's own be had from the system.
  const pool_system none{[](std::size_t) -> void* { return nullptr; }, &fake_unmap,
                         [](std::size_t) -> void* { return nullptr; }, nullptr};
  // Switched only after the pool is full, since filling it needs a mapping function that succeeds.
  pool_set_system(&none);
  // Past every small-matrix permit (m*n*k above 10^6), so the call blocks.
  const int n = 128;
  // 128 * 128 * 128 is 2097152. With A and B all ones and C zero, a completed product would make
  // every element of C equal to 128.
  std::vector<double> a(n * n, 1.0), b(n * n, 1.0), c(n * n, 0.0);
  const double one = 1;
  dgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &one, c.data(), &n);
  // Reached only if the call returns. The value tells the cases apart: 128 means it ran, 0 means
  // it gave up silently. Exit status 0 then fails the test, which expects 1.
  std::fprintf(stderr, "returned with c = %g\n", c[0]);
  std::exit(0);
}

// With every pool slot held and no memory for a buffer of its own, a blocked
// call neither dereferences a missing buffer nor returns as if it had run:
// the process ends with the pool's exhaustion text and status 1, before C is
// touched.
TEST(L3GemmEntry, ExhaustedPoolEndsTheProcess) {
  current_table();
  // In this style the child starts the test program afresh and runs this test alone, rather than
  // going on from a fork, which would copy only the calling thread of a process that may have
  // several.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exhaust_pool_then_multiply(), ::testing::ExitedWithCode(1),
              "too many memory regions");
}

}  // namespace
