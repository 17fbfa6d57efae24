// The double symmetric matrix-vector kernels of four-column micro-kernels
// (symv::symv_U_v, symv::symv_L_v) bit for bit against scalar models of the
// general and blocked rules (group boundaries, the partial rows next to the
// diagonal block, the micro-kernel threshold), one row per table that binds
// them with its rules: fused multiply-adds or not, and whether the upper rows
// beside the diagonal block take the vector part's order; and against a
// naive product on integer-valued data for whole and partial column ranges.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/table_runs.h"
#include "unit/kernel_vectors.h"

using namespace dl;

namespace {

struct sym {
  i64 m, lda;
  std::vector<double> v;
  sym(i64 m_, i64 lda_, rng& r, bool integers) : m(m_), lda(lda_), v(std::max<i64>(m_ * lda_, 1)) {
    for (double& d : v) d = integers ? double(r.below(9) - 4) : r.value();
  }
  double at(i64 i, i64 j) const { return v[i + j * lda]; }
};

// A set's rules: its table, whether the micro-kernel fuses its
// multiply-adds, and whether the upper rows between the micro-kernel's rows
// and the diagonal block take the micro-kernel's order (else their own sums).
struct symv_set {
  const char* name;
  const tesmira::target_table* t;
  tesmira::target_id target;
  bool fused, seq_rows;
};
const symv_set kSymvRows[] = {
    {"HASWELL", &kolvane_HASWELL, tesmira::target_HASWELL, true, false},
    {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, tesmira::target_SANDYBRIDGE, false, true},
};
const symv_set* cur = &kSymvRows[0];

// a*b + c, fused where the set fuses, else the product rounded first.
double madd(double a, double b, double c) { return cur->fused ? std::fma(a, b, c) : c + a * b; }

// The four-column micro-kernel over rows [from, to).
void kernel_model(const sym& A, i64 j, i64 from, i64 to, strided& x, strided& y,
                  const double* t1, double* t2) {
  double acc[4][4] = {};
  for (i64 i = from; i < to; ++i) {
    for (int c = 0; c < 4; ++c) y[i] = madd(A.at(i, j + c), t1[c], y[i]);
    for (int c = 0; c < 4; ++c)
      acc[c][(i - from) % 4] = madd(A.at(i, j + c), x[i], acc[c][(i - from) % 4]);
  }
  for (int c = 0; c < 4; ++c) t2[c] = ((acc[c][0] + acc[c][2]) + (acc[c][1] + acc[c][3])) + t2[c];
}

void upper_general(const sym& A, i64 jfrom, double alpha, strided& x, strided& y) {
  for (i64 j = jfrom; j < A.m; ++j) {
    const double t1 = alpha * x[j];
    double t2 = 0.0;
    for (i64 i = 0; i < j; ++i) {
      y[i] = y[i] + t1 * A.at(i, j);
      t2 = t2 + A.at(i, j) * x[i];
    }
    y[j] = y[j] + (t1 * A.at(j, j) + alpha * t2);
  }
}

void symv_U_model(const sym& A, i64 offset, double alpha, strided& x, strided& y) {
  if (offset <= 0) return;
  const i64 m = A.m, j0 = m - offset;
  if (x.inc() != 1 || y.inc() != 1 || offset < 16) return upper_general(A, j0, alpha, x, y);
  const i64 jend = m - offset % 4;
  for (i64 j = j0; j < jend; j += 4) {
    double t1[4], t2[4] = {0, 0, 0, 0}, part[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) t1[c] = alpha * x[j + c];
    const i64 j1 = j / 8 * 8;
    kernel_model(A, j, 0, j1, x, y, t1, t2);
    for (i64 i = j1; i < j; ++i) {
      if (cur->seq_rows) {
        for (int c = 0; c < 4; ++c) y[i] = y[i] + A.at(i, j + c) * t1[c];
        for (int c = 0; c < 4; ++c) t2[c] = t2[c] + A.at(i, j + c) * x[i];
        continue;
      }
      y[i] = y[i] + (((A.at(i, j) * t1[0] + A.at(i, j + 1) * t1[1]) + A.at(i, j + 2) * t1[2]) +
                     A.at(i, j + 3) * t1[3]);
      for (int c = 0; c < 4; ++c) part[c] = part[c] + A.at(i, j + c) * x[i];
    }
    for (int c = 0; c < 4; ++c) t2[c] = t2[c] + part[c];
    for (int c = 0; c < 4; ++c) {
      for (i64 i = j; i < j + c; ++i) {
        y[i] = y[i] + t1[c] * A.at(i, j + c);
        t2[c] = t2[c] + A.at(i, j + c) * x[i];
      }
      y[j + c] = y[j + c] + (t1[c] * A.at(j + c, j + c) + alpha * t2[c]);
    }
  }
  upper_general(A, jend, alpha, x, y);
}

void lower_general(const sym& A, i64 jfrom, i64 jto, double alpha, strided& x, strided& y) {
  for (i64 j = jfrom; j < jto; ++j) {
    const double t1 = alpha * x[j];
    y[j] = y[j] + t1 * A.at(j, j);
    double t2 = 0.0;
    for (i64 i = j + 1; i < A.m; ++i) {
      y[i] = y[i] + t1 * A.at(i, j);
      t2 = t2 + A.at(i, j) * x[i];
    }
    y[j] = y[j] + alpha * t2;
  }
}

void symv_L_model(const sym& A, i64 offset, double alpha, strided& x, strided& y) {
  if (offset <= 0) return;
  const i64 m = A.m;
  if (x.inc() != 1 || y.inc() != 1) return lower_general(A, 0, offset, alpha, x, y);
  const i64 off4 = offset / 4 * 4, m2 = m / 4 * 4;
  for (i64 j = 0; j < off4; j += 4) {
    double t1[4], t2[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) {
      t1[c] = alpha * x[j + c];
      y[j + c] = y[j + c] + t1[c] * A.at(j + c, j + c);
    }
    for (int c = 0; c < 3; ++c)
      for (i64 i = j + c + 1; i < j + 4; ++i) {
        y[i] = y[i] + t1[c] * A.at(i, j + c);
        t2[c] = t2[c] + A.at(i, j + c) * x[i];
      }
    i64 i = j + 4;
    if (m - j - 1 > 11) {
      kernel_model(A, j, i, m2, x, y, t1, t2);
      i = m2;
    }
    for (; i < m; ++i)
      for (int c = 0; c < 4; ++c) {
        y[i] = y[i] + t1[c] * A.at(i, j + c);
        t2[c] = t2[c] + A.at(i, j + c) * x[i];
      }
    for (int c = 0; c < 4; ++c) y[j + c] = y[j + c] + alpha * t2[c];
  }
  lower_general(A, off4, offset, alpha, x, y);
}

using symv_fn = int (*)(i64, i64, double, const double*, i64, const double*, i64, double*, i64,
                        double*);

void models_of_both_rules(const symv_set& set) {
  cur = &set;
  rng r(41);
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 1}, {1, -1}, {-2, 3}};
  for (bool upper : {true, false})
    for (i64 m : {1, 3, 4, 7, 8, 12, 13, 15, 16, 17, 19, 20, 23, 24, 29, 33, 40, 67})
      for (i64 offset : {i64(-1), i64(0), i64(1), i64(3), i64(4), i64(11), i64(12), i64(13),
                         i64(15), i64(16), i64(17), i64(18), i64(19), i64(20), m - 1, m})
        for (auto [ix, iy] : incs) {
          if (offset > m) continue;
          sym A(m, m + 2, r, false);
          strided x(m, ix, 1), yk(m, iy, 0), ym(m, iy, 0);
          fill_random(x, r);
          fill_random(yk, r);
          for (i64 i = 0; i < m; ++i) ym[i] = yk[i];
          const double alpha = r.value();
          symv_fn f = upper ? set.t->dsymv_U : set.t->dsymv_L;
          f(m, offset, alpha, A.v.data(), A.lda, x.ptr(), ix, yk.ptr(), iy, nullptr);
          if (upper)
            symv_U_model(A, offset, alpha, x, ym);
          else
            symv_L_model(A, offset, alpha, x, ym);
          SCOPED_TRACE(testing::Message() << set.name << (upper ? " U" : " L") << " m " << m << " offset "
                                          << offset << " incs " << ix << "," << iy);
          ASSERT_TRUE(same_vec(yk.values().data(), ym.values().data(), m));
          ASSERT_TRUE(yk.canaries_intact());
        }
  cur = &kSymvRows[0];
}

// Each row runs where this build runs its table here (support/table_runs.h).
class DSymv4 : public ::testing::TestWithParam<symv_set> {
 protected:
  void SetUp() override { SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().name); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Tables, DSymv4, ::testing::ValuesIn(kSymvRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DSymv4, MatchesModelsOfBothRules) { models_of_both_rules(GetParam()); }

// With integer data both rules give exactly alpha times the contribution of
// the stored elements of the column range, each off-diagonal element at its
// own and at its mirrored place.
TEST(DSymv4Integers, EqualsNaiveContributionOnIntegersHaswell) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_HASWELL, "HASWELL");
  rng r(42);
  for (bool upper : {true, false})
    for (i64 m : {5, 16, 37})
      for (i64 offset : {i64(4), i64(16), i64(17), m})
        for (i64 inc : {1, 2}) {
          if (offset > m) continue;
          sym A(m, m, r, true);
          strided x(m, inc), y(m, inc);
          for (i64 i = 0; i < m; ++i) x[i] = double(r.below(7) - 3), y[i] = double(r.below(5));
          std::vector<double> want = y.values();
          const i64 jfrom = upper ? m - offset : 0, jto = upper ? m : offset;
          for (i64 j = jfrom; j < jto; ++j) {
            want[j] += 3.0 * A.at(j, j) * x[j];
            const i64 ifrom = upper ? 0 : j + 1, ito = upper ? j : m;
            for (i64 i = ifrom; i < ito; ++i) {
              want[i] += 3.0 * A.at(i, j) * x[j];
              want[j] += 3.0 * A.at(i, j) * x[i];
            }
          }
          symv_fn f = upper ? kolvane_HASWELL.dsymv_U : kolvane_HASWELL.dsymv_L;
          f(m, offset, 3.0, A.v.data(), m, x.ptr(), inc, y.ptr(), inc, nullptr);
          EXPECT_EQ(y.values(), want) << (upper ? "U" : "L") << " m " << m << " offset " << offset;
        }
}
