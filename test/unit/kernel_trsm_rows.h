// The rows of the real TRSM kernel tests (kernel_trsm_test.cpp, and
// emulated/kernel_tri_avx512_test.cpp for the AVX-512 tables): each kernel
// set's table, the policy of its order (support/trsm_tile_model.h), where
// its code runs, and the checks every row runs: the four kernels against
// the model under a model or the set's own GEMM slot, every copy with its
// kernel solving exactly, and a left solve in row slices equal to one call.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "support/table_runs.h"
#include "support/trsm_tile_model.h"
#include "unit/kernel_gemm_sse_sums.h"
#include "unit/tri_kernel_support.h"

namespace trsm_rows {

using namespace dtri;

using kind = tesmira_test::trsm_kind;
using tesmira_test::trsm_policy;

// A kernel set under test: its table and target, the policy of its order
// (support/trsm_tile_model.h) and, where the table may hold a stand-in for
// it, whether its dgemm_kernel is the target's own. Its rows run where this
// build runs the table's rows (support/table_runs.h); so does its own GEMM
// kernel, which is the table's.
struct set_desc {
  const char* name;
  const tesmira::target_table* t;
  tesmira::target_id target;
  trsm_policy policy;
  bool (*own_gemm_built)() = nullptr;  // null: the table's dgemm_kernel is its own
  int um() const { return policy.mr; }
  int un() const { return policy.nr; }
  bool runs() const { return table_runs::rows_run_here(target); }
  bool own_gemm_runs() const { return runs() && (!own_gemm_built || own_gemm_built()); }
};

// Through the table's GEMM slot; the 4 x 8 double sets' RN full tile
// fused, the AVX-512 tile solves fused, the others rounded.
constexpr trsm_policy through_gemm(int mr, int nr, bool fused_solve = false,
                                   bool fused_rn_tile = false) {
  return {mr, nr, true, false, fused_solve, false, fused_rn_tile};
}
// The PRESCOTT and BARCELONA kernels call no slot: every tile takes its
// right-hand sides from the panel of the unknowns and sums its solved part
// in its own tile order (chains(h, w) sums over passes of `pass` steps).
constexpr trsm_policy in_chains(int mr, int nr, int pass, int (*chains)(int, int),
                                bool apart_1x1) {
  trsm_policy p{mr, nr, false, false, false, false, false};
  p.chain_pass = pass;
  p.chains = chains;
  p.apart_1x1 = apart_1x1;
  return p;
}
constexpr int prescott_d_chains(int h, int w) {
  return h * w >= 8 || (h == 1 && w == 4) ? 1 : h * w == 4 ? 2 : 4;
}
constexpr int prescott_s_chains(int h, int w) {
  return h == 8 || w == 4 ? 1 : w == 2 || h == 2 ? 2 : 4;
}
constexpr int barcelona_d_chains(int h, int w) { return h * w >= 8 ? 1 : h * w == 4 ? 2 : 4; }
constexpr int barcelona_s_chains(int h, int w) {
  return w == 4 || h == 8 ? 1 : w == 1 && h != 2 ? 4 : 2;
}
// The NEHALEM kernels call no slot either: each tile's solved part in its
// TRMM kernels' split rules (unit/kernel_gemm_sse_sums.h), the right-hand
// sides from the panel of the unknowns.
inline double nehalem_d_rule(int h, int w, const double* p, i64 len) {
  return gemm_sse_sums::nehalem_sum{}(h, w, len, [p](i64 l) { return p[l]; });
}
inline float nehalem_s_rule(int h, int w, const float* p, i64 len) {
  return gemm_sse_sums::nehalem_ssum{}(h, w, len, [p](i64 l) { return p[l]; });
}
constexpr trsm_policy in_rules(int mr, int nr) {
  trsm_policy p{mr, nr, false, false, false, false, false};
  p.rule_d = &nehalem_d_rule;
  p.rule_s = &nehalem_s_rule;
  return p;
}
// The AVX2 single kernels: groups of 12, 8 or 4 columns with their fused
// chains in registers, the edges through the slot.
constexpr trsm_policy register_groups(int mr, int nr) {
  trsm_policy p = through_gemm(mr, nr);
  p.register_groups = true;
  return p;
}

// The double sets (ZEN builds HASWELL's set again with its own flags,
// COOPERLAKE and SAPPHIRERAPIDS SKYLAKEX's).
inline const set_desc kHaswell{"HASWELL", &kolvane_HASWELL, tesmira::target_HASWELL,
                               through_gemm(4, 8, false, true), &haswell_dgemm_built};
inline const set_desc kZen{"ZEN", &kolvane_ZEN, tesmira::target_ZEN,
                           through_gemm(4, 8, false, true), &haswell_dgemm_built};
inline const set_desc kSkylakex{"SKYLAKEX", &kolvane_SKYLAKEX, tesmira::target_SKYLAKEX,
                                through_gemm(16, 2, true)};
inline const set_desc kCooperlake{"COOPERLAKE", &kolvane_COOPERLAKE,
                                  tesmira::target_COOPERLAKE, through_gemm(16, 2, true)};
inline const set_desc kSapphirerapids{"SAPPHIRERAPIDS", &kolvane_SAPPHIRERAPIDS,
                                      tesmira::target_SAPPHIRERAPIDS, through_gemm(16, 2, true)};
inline const set_desc kSandybridge{"SANDYBRIDGE", &kolvane_SANDYBRIDGE,
                                   tesmira::target_SANDYBRIDGE, through_gemm(8, 4)};
inline const set_desc kNehalem{"NEHALEM", &kolvane_NEHALEM, tesmira::target_NEHALEM,
                               in_rules(2, 8)};
inline const set_desc kPrescott{"PRESCOTT", &kolvane_PRESCOTT, tesmira::target_PRESCOTT,
                                in_chains(4, 4, 8, prescott_d_chains, true)};
inline const set_desc kBarcelona{"BARCELONA", &kolvane_BARCELONA, tesmira::target_BARCELONA,
                                 in_chains(4, 4, 4, barcelona_d_chains, true)};
// The single sets.
inline const set_desc kHaswellSingle{"HASWELL", &kolvane_HASWELL, tesmira::target_HASWELL,
                                     register_groups(8, 4)};
inline const set_desc kZenSingle{"ZEN", &kolvane_ZEN, tesmira::target_ZEN,
                                 register_groups(8, 4)};
inline const set_desc kSkylakexSingle{"SKYLAKEX", &kolvane_SKYLAKEX, tesmira::target_SKYLAKEX,
                                      through_gemm(16, 4, true)};
inline const set_desc kCooperlakeSingle{"COOPERLAKE", &kolvane_COOPERLAKE,
                                        tesmira::target_COOPERLAKE, through_gemm(16, 4, true)};
inline const set_desc kSapphirerapidsSingle{"SAPPHIRERAPIDS", &kolvane_SAPPHIRERAPIDS,
                                            tesmira::target_SAPPHIRERAPIDS,
                                            through_gemm(16, 4, true)};
inline const set_desc kSandybridgeSingle{"SANDYBRIDGE", &kolvane_SANDYBRIDGE,
                                         tesmira::target_SANDYBRIDGE, through_gemm(16, 4)};
inline const set_desc kNehalemSingle{"NEHALEM", &kolvane_NEHALEM, tesmira::target_NEHALEM,
                                     in_rules(4, 8)};
inline const set_desc kPrescottSingle{"PRESCOTT", &kolvane_PRESCOTT, tesmira::target_PRESCOTT,
                                      in_chains(8, 4, 8, prescott_s_chains, false)};
inline const set_desc kBarcelonaSingle{"BARCELONA", &kolvane_BARCELONA,
                                       tesmira::target_BARCELONA,
                                       in_chains(8, 4, 8, barcelona_s_chains, false)};

inline void PrintTo(const set_desc* sd, std::ostream* os) { *os << sd->name; }

inline bool is_left(kind k) { return tesmira_test::trsm_left(k); }

template <class T = double>
tesmira::tf_tri_kernel<T>* kernel_of(kind k, const set_desc& sd) {
  const auto& t = *sd.t;
  if constexpr (std::is_same_v<T, float>) {
    switch (k) {
      case kind::LN: return t.strsm_kernel_LN;
      case kind::LT: return t.strsm_kernel_LT;
      case kind::RN: return t.strsm_kernel_RN;
      default: return t.strsm_kernel_RT;
    }
  } else {
    switch (k) {
      case kind::LN: return t.dtrsm_kernel_LN;
      case kind::LT: return t.dtrsm_kernel_LT;
      case kind::RN: return t.dtrsm_kernel_RN;
      default: return t.dtrsm_kernel_RT;
    }
  }
}

// The set's four kernels as a row of the TRSM model, under the set's table
// with a model GEMM slot, or (own) under its own GEMM kernel.
template <class T = double>
void against_model(const set_desc& sd, bool own) {
  table_guard guard(own, *sd.t, sd.um(), sd.un());
  tesmira_test::trsm_row<T> row{sd.name,
                                {kernel_of<T>(kind::LN, sd), kernel_of<T>(kind::LT, sd),
                                 kernel_of<T>(kind::RN, sd), kernel_of<T>(kind::RT, sd)},
                                sd.policy};
  tesmira_test::check_trsm_row(row);
}

struct trsm_pair {
  const char* name;
  bool left, upper, trans, unit;
  tesmira::tf_trsm_copy<double>* copy;
  kind kd;
};

// Every copy with the kernel its side, triangle and transposition call for,
// packed as the drivers pack a diagonal block (left side in row blocks of 8,
// or 16 for 16-row tiles, with diag_offset = first row, in the order of the
// solve; right side whole),
// solves op(A) X = B or X op(A) = B exactly: X and the triangle are small
// integers, the diagonal powers of two. The unstored triangle and a unit
// diagonal are poison.
inline void solve_exactly(const set_desc& sd) {
  const auto& t = *sd.t;
  const bool wide = sd.um() == 16;
  const i64 blk = wide ? 16 : 8;  // row block of the left solves
  const trsm_pair pairs[] = {
      {"LNUU", true, true, false, true, t.dtrsm_iutucopy, kind::LN},
      {"LNUN", true, true, false, false, t.dtrsm_iutncopy, kind::LN},
      {"LTUU", true, true, true, true, t.dtrsm_iunucopy, kind::LT},
      {"LTUN", true, true, true, false, t.dtrsm_iunncopy, kind::LT},
      {"LNLU", true, false, false, true, t.dtrsm_iltucopy, kind::LT},
      {"LNLN", true, false, false, false, t.dtrsm_iltncopy, kind::LT},
      {"LTLU", true, false, true, true, t.dtrsm_ilnucopy, kind::LN},
      {"LTLN", true, false, true, false, t.dtrsm_ilnncopy, kind::LN},
      {"RNUU", false, true, false, true, t.dtrsm_ounucopy, kind::RN},
      {"RNUN", false, true, false, false, t.dtrsm_ounncopy, kind::RN},
      {"RTUU", false, true, true, true, t.dtrsm_outucopy, kind::RT},
      {"RTUN", false, true, true, false, t.dtrsm_outncopy, kind::RT},
      {"RNLU", false, false, false, true, t.dtrsm_olnucopy, kind::RT},
      {"RNLN", false, false, false, false, t.dtrsm_olnncopy, kind::RT},
      {"RTLU", false, false, true, true, t.dtrsm_oltucopy, kind::RN},
      {"RTLN", false, false, true, false, t.dtrsm_oltncopy, kind::RN},
  };
  for (bool real_gemm : {false, true}) {
    if (real_gemm && !sd.own_gemm_runs()) continue;
    table_guard guard(real_gemm, t, sd.um(), sd.un());
    rng g(41);
    for (const auto& p : pairs) {
      const i64 N = p.left ? (wide ? 37 : 13) : 17, other = p.left ? 10 : 9, lda = N + 1;
      std::vector<double> a(std::size_t(lda * N), kPoison);
      const double pow2[] = {1.0, 2.0, 0.5, -2.0, 4.0, -1.0};
      for (i64 c = 0; c < N; ++c)
        for (i64 r = 0; r < N; ++r)
          if (r == c && !p.unit)
            a[std::size_t(r + c * lda)] = pow2[g.next() % 6];
          else if (r != c && (r < c) == p.upper)
            a[std::size_t(r + c * lda)] = g.small_int(-2, 2);
      auto op = [&](i64 r, i64 c) {  // op(A) with its unit diagonal
        const i64 sr = p.trans ? c : r, sc = p.trans ? r : c;
        if (sr == sc) return p.unit ? 1.0 : a[std::size_t(sr + sc * lda)];
        return (sr < sc) == p.upper ? a[std::size_t(sr + sc * lda)] : 0.0;
      };
      const i64 xm = p.left ? N : other, xn = p.left ? other : N;
      std::vector<double> x(std::size_t(xm * xn));
      for (auto& v : x) v = g.small_int(-3, 3);
      const i64 ldc = xm + 1;
      std::vector<double> c(std::size_t(ldc * xn), 0.0);
      for (i64 j = 0; j < xn; ++j)
        for (i64 i = 0; i < xm; ++i) {
          double s = 0;
          for (i64 l = 0; l < N; ++l)
            s += p.left ? op(i, l) * x[std::size_t(l + j * xm)] : x[std::size_t(i + l * xm)] * op(l, j);
          c[std::size_t(i + j * ldc)] = s;
        }
      auto* kern = kernel_of(p.kd, sd);
      if (p.left) {
        // Right-hand sides as the outer GEMM copy packs rows of B.
        auto pb = pack_panel(xn, N, sd.un(), [&](i64 j, i64 kk, int) { return c[std::size_t(kk + j * ldc)]; });
        std::vector<i64> starts;
        for (i64 is = 0; is < N; is += blk) starts.push_back(is);
        if (p.kd == kind::LN) std::reverse(starts.begin(), starts.end());
        for (i64 is : starts) {
          const i64 rows = std::min<i64>(blk, N - is);
          // Block rows is ... for a t copy, columns for an n copy.
          const double* src = a.data() + (p.trans ? is * lda : is);
          std::vector<double> pa(std::size_t(rows * N), kUnwritten);
          p.copy(N, rows, src, lda, is, pa.data());
          kern(rows, xn, N, -1.0, pa.data(), pb.data(), c.data() + is, ldc, is);
        }
      } else {
        auto pa = pack_panel(xm, N, sd.um(), [&](i64 i, i64 kk, int) { return c[std::size_t(i + kk * ldc)]; });
        std::vector<double> pb(std::size_t(N * N), kUnwritten);
        p.copy(N, N, a.data(), lda, 0, pb.data());
        kern(xm, N, N, -1.0, pa.data(), pb.data(), c.data(), ldc, 0);
      }
      for (i64 j = 0; j < xn; ++j)
        for (i64 i = 0; i < xm; ++i)
          ASSERT_EQ(c[std::size_t(i + j * ldc)], x[std::size_t(i + j * xm)])
              << sd.name << " " << p.name << (real_gemm ? " (own gemm)" : " (model gemm)")
              << " at (" << i << ", " << j << ")";
    }
  }
}

// A left solve cut into row slices of one packed triangle (as the
// factorizations call it: pack_a advanced to the slice, diag_offset = its
// first row), in the kernel's direction, equals one call over all rows
// (both under the model GEMM slot).
inline void left_solve_in_slices(const set_desc& sd) {
  table_guard guard(false, *sd.t, sd.um(), sd.un());
  tesmira_test::tile_values g(31);
  for (kind kd : {kind::LT, kind::LN})
    for (i64 n : {3, 8, 13}) {
      const i64 m = 11, k = 11, cut = 8;
      tesmira_test::trsm_problem<double> whole(sd.policy, kd, m, n, k, 0, g);
      auto parts = whole;
      kernel_of(kd, sd)(m, n, k, -1.0, whole.pa.data(), whole.pb.data(), whole.c.data(),
                        whole.ldc, 0);
      auto slice = [&](i64 r0, i64 rows) {
        kernel_of(kd, sd)(rows, n, k, -1.0, parts.pa.data() + r0 * k, parts.pb.data(),
                          parts.c.data() + r0, parts.ldc, r0);
      };
      if (kd == kind::LT) {
        slice(0, cut);
        slice(cut, m - cut);
      } else {
        slice(cut, m - cut);
        slice(0, cut);
      }
      for (auto [got, want, what] : {std::tuple{&parts.c, &whole.c, "C"},
                                     std::tuple{&parts.pb, &whole.pb, "pack_b"}})
        for (std::size_t i = 0; i < want->size(); ++i)
          ASSERT_TRUE(tesmira_test::trsm_same((*got)[i], (*want)[i]))
              << tesmira_test::trsm_name(kd) << " n " << n << " " << what << " at " << i;
    }
}

// A row of the model table: a set, its precision and the GEMM under it.
struct model_row {
  const set_desc* set;
  bool single;
  bool own_gemm;
  std::string name() const {
    return std::string(set->name) + (single ? "_s" : "_d") +
           (own_gemm ? "_own_gemm" : "_model_gemm");
  }
};
inline void PrintTo(const model_row& r, std::ostream* os) { *os << r.name(); }

// A row's four kernels against the model, where they run.
inline void check_model_row(const model_row& r) {
  if (!r.set->runs()) GTEST_SKIP() << r.set->name << "'s code does not run in this build here";
  if (r.own_gemm && !r.set->own_gemm_runs())
    GTEST_SKIP() << r.set->name << "'s own GEMM kernel is not built or does not run here";
  if (r.single)
    against_model<float>(*r.set, r.own_gemm);
  else
    against_model<double>(*r.set, r.own_gemm);
}

}  // namespace trsm_rows
