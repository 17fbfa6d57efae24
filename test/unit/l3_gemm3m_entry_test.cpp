// The 3M GEMM entry points (the family of interface/gemm3m_entry.h, called
// through the Fortran-style and CBLAS frames as the exported names call
// it), on the table of reference 3M kernels: every letter pair in both
// layouts against the naive product, the error reports under the 3M name,
// the thread rule (serial driver at or below the complex threshold, the
// threaded one above it) and no small-matrix path.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "driver/level3/gemm3m_thread.h"
#include "include/public/cblas.h"
#include "interface/gemm3m_entry.h"
#include "l3_gemm3m_support.h"
#include "l3_thread_support.h"

using namespace l3test;

namespace {

template <class Pr>
void fortran3m(char ta, char tb, int m, int n, int k, const elem<Pr>* alpha,
               const elem<Pr>* a, int lda, const elem<Pr>* b, int ldb,
               const elem<Pr>* beta, elem<Pr>* c, int ldc) {
  gemm_fortran<Pr, gemm3m_family<Pr>>(&ta, &tb, &m, &n, &k, raw<Pr>(alpha), raw<Pr>(a),
                                      &lda, raw<Pr>(b), &ldb, raw<Pr>(beta), raw<Pr>(c),
                                      &ldc, "test");
}
template <class Pr>
void cblas3m(int layout, int ta, int tb, int m, int n, int k, const elem<Pr>* alpha,
             const elem<Pr>* a, int lda, const elem<Pr>* b, int ldb,
             const elem<Pr>* beta, elem<Pr>* c, int ldc) {
  gemm_cblas<Pr, gemm3m_family<Pr>>(layout, ta, tb, m, n, k, raw<Pr>(alpha), raw<Pr>(a),
                                    lda, raw<Pr>(b), ldb, raw<Pr>(beta), raw<Pr>(c), ldc,
                                    "test");
}
constexpr int cblas_trans[4] = {CblasNoTrans, CblasTrans, CblasConjNoTrans, CblasConjTrans};

std::atomic<int> permits_asked{0};
template <class R> int permit_all(int, int, i64, i64, i64, R, R, R, R) {
  permits_asked.fetch_add(1);
  return 1;
}

// Threaded 3M products run their slices as jobs of the thread server: a
// threads callback that counts and runs the entries shows that one ran.
std::atomic<int> steps{0};
void count_entries(int, tesmira_dispatch_fn dispatch, int n, int size, void* entries, int) {
  for (int i = 0; i < n; ++i) {
    steps.fetch_add(1);
    dispatch(i, static_cast<char*>(entries) + i * size);
  }
}

class Entry3m : public ThreadedL3 {
 protected:
  void SetUp() override {
    ThreadedL3::SetUp();
    table.cgemm_small_matrix_permit = &permit_all<float>;
    table.zgemm_small_matrix_permit = &permit_all<double>;
    permits_asked = 0;
    steps = 0;
    tesmira_set_threads_callback_function(&count_entries);
  }
  void TearDown() override {
    tesmira_set_threads_callback_function(nullptr);
    EXPECT_EQ(permits_asked.load(), 0) << "the 3M entry asked the small-matrix permit";
    ThreadedL3::TearDown();
  }
  target_table table = table3m();
  ref3::scoped_table use{&table};
};

// Column-major through both frames.
template <class Pr> void every_pair_both_layouts() {
  using E = elem<Pr>;
  const shape3m s{19, 13, 11};
  for (int ta = 0; ta < 4; ++ta)
    for (int tb = 0; tb < 4; ++tb) {
      case3m<Pr> x(ta, tb, s, E(1, -2), E(2, 1));
      for (int form = 0; form < 2; ++form) {
        naive::guarded_matrix<E> c(s.m, s.n, x.ldc);
        std::copy(x.c0.begin(), x.c0.end(), c.data());
        c.snapshot();
        if (form == 0)
          fortran3m<Pr>(trans_letter[ta], trans_letter[tb], int(s.m), int(s.n), int(s.k),
                        &x.alpha, x.a.data(), int(x.lda), x.b.data(), int(x.ldb), &x.beta,
                        c.data(), int(x.ldc));
        else
          cblas3m<Pr>(CblasColMajor, cblas_trans[ta], cblas_trans[tb], int(s.m), int(s.n),
                      int(s.k), &x.alpha, x.a.data(), int(x.lda), x.b.data(), int(x.ldb),
                      &x.beta, c.data(), int(x.ldc));
        EXPECT_TRUE(c.matches(x.want)) << Pr::letter << " form " << form << " " << ta << tb;
      }
    }
}
TEST_F(Entry3m, EveryLetterPairMatchesNaive) {
  every_pair_both_layouts<prec_c>();
  every_pair_both_layouts<prec_z>();
}

// Row-major: op(A) of m x k stored by rows is its transpose stored by
// columns; the result must equal the column-major product of the mapped
// call.
TEST_F(Entry3m, RowMajorIsTheTransposedProduct) {
  using E = elem<prec_z>;
  const int m = 9, n = 14, k = 6;
  // Row-major A (m x k, lda k), B (k x n, ldb n), C (m x n, ldc n).
  std::vector<E> a = naive::int_matrix<E>(k, m, k, 3), b = naive::int_matrix<E>(n, k, n, 4);
  std::vector<E> c = naive::int_matrix<E>(n, m, n, 5), want = c;
  const E alpha(2, 1), beta(-1, 1);
  // C^T = B^T A^T as column-major: B^T is B stored by rows = (n x k) col-major.
  naive::gemm<E>('N', 'N', n, m, k, alpha, b.data(), n, a.data(), k, beta, want.data(), n);
  cblas3m<prec_z>(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, &alpha, a.data(), k,
                  b.data(), n, &beta, c.data(), n);
  EXPECT_TRUE(naive::compare_matrix(n, m, c.data(), n, want.data(), n));
}

TEST_F(Entry3m, ErrorsAreReportedUnderTheThreeMName) {
  using E = elem<prec_c>;
  std::vector<E> a(64), b(64), c(64);
  const E one(1, 0);
  struct bad {
    char ta, tb;
    int m, n, k, lda, ldb, ldc, position;
  };
  const bad cases[] = {
      {'X', 'N', 2, 2, 2, 2, 2, 2, 1}, {'N', 'X', 2, 2, 2, 2, 2, 2, 2},
      {'N', 'N', -1, 2, 2, 2, 2, 2, 3}, {'N', 'N', 2, -1, 2, 2, 2, 2, 4},
      {'N', 'N', 2, 2, -1, 2, 2, 2, 5}, {'N', 'N', 3, 2, 2, 2, 2, 3, 8},
      {'T', 'N', 2, 2, 3, 2, 3, 2, 8}, {'N', 'N', 2, 2, 3, 2, 2, 2, 10},
      {'N', 'C', 2, 3, 2, 2, 2, 2, 10}, {'N', 'N', 3, 2, 2, 3, 2, 2, 13},
  };
  for (const bad& e : cases) {
    auto got = reports([&] {
      fortran3m<prec_c>(e.ta, e.tb, e.m, e.n, e.k, &one, a.data(), e.lda, b.data(), e.ldb,
                        &one, c.data(), e.ldc);
    });
    ASSERT_EQ(got.size(), 1u) << e.position;
    EXPECT_EQ(got[0].first, "CGEMM3M ");
    EXPECT_EQ(got[0].second, e.position);
  }
  auto got = reports([&] {
    cblas3m<prec_z>(103, CblasNoTrans, CblasNoTrans, 1, 1, 1, nullptr, nullptr, 1, nullptr,
                    1, nullptr, nullptr, 1);
  });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, "ZGEMM3M ");
  EXPECT_EQ(got[0].second, 0);
}

// A product of case3m through the Fortran-style frame.
int through_entry(driver_args* args, index_range*, index_range*, void*, void*,
                  std::int64_t) {
  using E = elem<prec_c>;
  fortran3m<prec_c>('N', 'N', int(args->m), int(args->n), int(args->k),
                    static_cast<E*>(args->alpha), static_cast<E*>(args->a), int(args->lda),
                    static_cast<E*>(args->b), int(args->ldb), static_cast<E*>(args->beta),
                    static_cast<E*>(args->c), int(args->ldc));
  return 0;
}

// m n k at the complex threshold runs the serial driver; above it, the
// threaded one on the configured threads.
TEST_F(Entry3m, ThreadRule) {
  using E = elem<prec_c>;
  tesmira_set_num_threads(4);
  case3m<prec_c> at(0, 0, {32, 32, 32}, E(1, 1), E(1, 0));
  EXPECT_TRUE(at.run(&through_entry));
  EXPECT_EQ(steps.load(), 0);
  case3m<prec_c> above(0, 0, {64, 64, 64}, E(1, 1), E(1, 0));
  EXPECT_TRUE(above.run(&through_entry));
  EXPECT_GT(steps.load(), 0);
}

}  // namespace
