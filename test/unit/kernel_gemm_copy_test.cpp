// The GEMM packing copies against the packed-panel layout model, one row per
// (table, copy): the double 4 x 8 AVX2 tables' (HASWELL), the 16 x 2
// AVX-512 tables' (SKYLAKEX, and as COOPERLAKE and SAPPHIRERAPIDS build
// them), each where this build runs its table, and the complex
// copies of the AVX2 tables (pairs of reals as one element):
// every width up to two panels and a tail (and past two 32-column steps),
// several depths (past the AVX-512 inner copy's 64-step look-ahead too),
// tight and loose leading dimensions, values moved bit for bit
// (signalling-NaN payloads, -0.0, infinity), nothing written past the
// packed block.
#include "support/float_bits.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "runtime/target_table.h"
#include "support/packed_panel_model.h"
#include "support/table_runs.h"

namespace {

using i64 = std::int64_t;
using tesmira_test::packed_offset;

using tesmira_test::bits;
using tesmira_test::from_bits;

constexpr std::uint64_t kSentinel = 0x5a5a5a5a5a5a5a5aull;
constexpr std::uint64_t kSign = 0x8000000000000000ull;

// Distinct source values, with special ones among them.
double source_value(i64 idx) {
  switch (idx % 11) {
    case 3: return from_bits(0x7ff4000000000000ull | std::uint64_t(idx));  // sNaN
    case 6: return -0.0;
    case 9: return idx % 2 ? -1.0 / 0.0 : 1.0 / 0.0;
    default: return double(idx) + 0.25;
  }
}

struct copy_case {
  const char* name;
  tesmira::tf_gcopy<double>* fn;
  int u;        // panel width
  bool n_form;  // element (j, kk) at a[kk + j*lda]; else a[j + kk*lda]
  bool negate;
};

TEST(GemmCopy, LayoutModelMatchesDocumentedExamples) {
  // Inner panel (u 4), width 7, depth 3: full panel, tail of 2, tail of 1.
  const i64 inner[7][3] = {{0, 4, 8}, {1, 5, 9}, {2, 6, 10}, {3, 7, 11},
                           {12, 14, 16}, {13, 15, 17}, {18, 19, 20}};
  for (i64 j = 0; j < 7; ++j)
    for (i64 kk = 0; kk < 3; ++kk)
      EXPECT_EQ(packed_offset(j, kk, 7, 3, 4), inner[j][kk]) << j << ' ' << kk;
  // Outer panel (u 8), width 15, depth 2: tails of 4, 2, 1 at 16, 24, 28.
  EXPECT_EQ(packed_offset(8, 0, 15, 2, 8), 16);
  EXPECT_EQ(packed_offset(12, 0, 15, 2, 8), 24);
  EXPECT_EQ(packed_offset(14, 0, 15, 2, 8), 28);
  EXPECT_EQ(packed_offset(14, 1, 15, 2, 8), 29);
}

TEST(GemmCopy, PackedBytesEqualLayoutModel) {
  using tesmira::target_table;
  // The cases of the tables whose rows this build runs here: HASWELL's, ZEN's
  // own outer copy (8 x 8 tiles through registers, HASWELL's panels), and
  // the SKYLAKEX copies as each AVX-512 table builds them.
  std::vector<copy_case> cases;
  auto add = [&](tesmira::target_id target, std::initializer_list<copy_case> more) {
    if (table_runs::rows_run_here(target)) cases.insert(cases.end(), more);
  };
  const target_table& t = kolvane_HASWELL;
  add(tesmira::target_HASWELL, {{"HASWELL dgemm_incopy", t.dgemm_incopy, 4, true, false},
                                {"HASWELL dgemm_itcopy", t.dgemm_itcopy, 4, false, false},
                                {"HASWELL dgemm_oncopy", t.dgemm_oncopy, 8, true, false},
                                {"HASWELL dgemm_otcopy", t.dgemm_otcopy, 8, false, false},
                                {"HASWELL dneg_tcopy", t.dneg_tcopy, 4, false, true}});
  add(tesmira::target_ZEN, {{"ZEN dgemm_oncopy", kolvane_ZEN.dgemm_oncopy, 8, true, false}});
  const target_table& x = kolvane_SKYLAKEX;
  add(tesmira::target_SKYLAKEX, {{"SKYLAKEX dgemm_incopy", x.dgemm_incopy, 16, true, false},
                                 {"SKYLAKEX dgemm_itcopy", x.dgemm_itcopy, 16, false, false},
                                 {"SKYLAKEX dgemm_oncopy", x.dgemm_oncopy, 2, true, false},
                                 {"SKYLAKEX dgemm_otcopy", x.dgemm_otcopy, 2, false, false}});
  const target_table& cx = kolvane_COOPERLAKE;
  add(tesmira::target_COOPERLAKE, {{"COOPERLAKE dgemm_incopy", cx.dgemm_incopy, 16, true, false},
                                   {"COOPERLAKE dgemm_itcopy", cx.dgemm_itcopy, 16, false, false},
                                   {"COOPERLAKE dgemm_oncopy", cx.dgemm_oncopy, 2, true, false},
                                   {"COOPERLAKE dgemm_otcopy", cx.dgemm_otcopy, 2, false, false}});
  const target_table& sr = kolvane_SAPPHIRERAPIDS;
  add(tesmira::target_SAPPHIRERAPIDS,
      {{"SAPPHIRERAPIDS dgemm_incopy", sr.dgemm_incopy, 16, true, false},
       {"SAPPHIRERAPIDS dgemm_itcopy", sr.dgemm_itcopy, 16, false, false},
       {"SAPPHIRERAPIDS dgemm_oncopy", sr.dgemm_oncopy, 2, true, false},
       {"SAPPHIRERAPIDS dgemm_otcopy", sr.dgemm_otcopy, 2, false, false}});
  SKIP_IF_NONE_RAN(cases.size());
  const i64 depths[] = {0, 1, 2, 3, 4, 5, 8, 9, 17, 63, 65, 130};
  for (const copy_case& cc : cases) {
    // Past two panels and a tail, and past two 32-column steps and a tail
    // (the AVX-512 outer t-form copy takes 32 columns a step).
    for (i64 width = 0; width <= std::max<i64>(2 * cc.u + 7, 71); ++width) {
      for (i64 depth : depths) {
        // The source's contiguous extent, a padded leading dimension, and
        // one of 4 KiB (where the AVX2 copies change their passes).
        const i64 extent = cc.n_form ? depth : width;
        const i64 lines = cc.n_form ? width : depth;
        const i64 tight = extent > 0 ? extent : 1;
        for (i64 lda : {tight, tight + 5, i64(512)}) {
          std::vector<double> a(lda * lines + 1);
          for (i64 x = 0; x < i64(a.size()); ++x) a[x] = source_value(x);
          std::vector<double> buf(width * depth + 16, from_bits(kSentinel));
          cc.fn(depth, width, a.data(), lda, buf.data());

          SCOPED_TRACE(testing::Message() << cc.name << " width " << width << " depth "
                                          << depth << " lda " << lda);
          for (i64 j = 0; j < width; ++j) {
            for (i64 kk = 0; kk < depth; ++kk) {
              const double src = cc.n_form ? a[kk + j * lda] : a[j + kk * lda];
              const std::uint64_t want = bits(src) ^ (cc.negate ? kSign : 0);
              const i64 off = packed_offset(j, kk, width, depth, cc.u);
              ASSERT_EQ(bits(buf[off]), want) << "element " << j << ',' << kk;
            }
          }
          for (i64 x = width * depth; x < i64(buf.size()); ++x)
            ASSERT_EQ(bits(buf[x]), kSentinel) << "written past the block at " << x;
        }
      }
    }
  }
}

// The complex copies: an element is a (re, im) pair, the panel widths
// those of the precision's unrolls. Widths past two of the t form's passes
// (the panels of 256 source bytes: 4 of 8 or 4 pairs, 8 or 16 of 2), a
// panel and every tail; depths past a register pass
// and the copies' 12-step look-ahead; odd leading dimensions; both reals of
// every element moved bit for bit.
template <class T>
struct ccopy_case {
  const char* name;
  tesmira::tf_gcopy<T>* fn;
  int u;
  bool n_form;
};

template <class T>
void check_complex_copies(const std::vector<ccopy_case<T>>& cases) {
  using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  auto ubits = [](T v) {
    U u;
    std::memcpy(&u, &v, sizeof u);
    return u;
  };
  const i64 depths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 17, 33, 40, 70};
  for (const ccopy_case<T>& cc : cases) {
    for (i64 width = 0; width <= std::max<i64>(9 * cc.u, 64 + cc.u) + 7; ++width) {
      for (i64 depth : depths) {
        const i64 extent = cc.n_form ? depth : width;
        const i64 lines = cc.n_form ? width : depth;
        for (i64 pad : {i64(0), i64(3)}) {
          const i64 lda = (extent > 0 ? extent : 1) + pad;
          std::vector<T> a(2 * (lda * lines + 1));
          for (i64 x = 0; x < i64(a.size()); ++x) a[x] = T(source_value(x));
          std::vector<T> buf(2 * width * depth + 16, T(-7.75));
          cc.fn(depth, width, a.data(), lda, buf.data());
          SCOPED_TRACE(testing::Message() << cc.name << " width " << width << " depth "
                                          << depth << " lda " << lda);
          for (i64 j = 0; j < width; ++j)
            for (i64 kk = 0; kk < depth; ++kk) {
              const i64 src = 2 * (cc.n_form ? kk + j * lda : j + kk * lda);
              const i64 off = 2 * packed_offset(j, kk, width, depth, cc.u);
              for (int r = 0; r < 2; ++r)
                ASSERT_EQ(ubits(buf[off + r]), ubits(a[src + r]))
                    << "element " << j << ',' << kk << " part " << r;
            }
          for (i64 x = 2 * width * depth; x < i64(buf.size()); ++x)
            ASSERT_EQ(ubits(buf[x]), ubits(T(-7.75))) << "written past the block at " << x;
        }
      }
    }
  }
}

TEST(GemmCopy, ComplexPackedPairsEqualLayoutModel) {
  int ran = 0;
  for (const tesmira::target_table* t : {&kolvane_HASWELL, &kolvane_ZEN}) {
    const bool zen = t == &kolvane_ZEN;
    if (!table_runs::rows_run_here(zen ? tesmira::target_ZEN : tesmira::target_HASWELL)) continue;
    ++ran;
    SCOPED_TRACE(zen ? "ZEN " : "HASWELL ");
    check_complex_copies<float>({{"cgemm_incopy", t->cgemm_incopy, 8, true},
                                 {"cgemm_itcopy", t->cgemm_itcopy, 8, false},
                                 {"cgemm_oncopy", t->cgemm_oncopy, 2, true},
                                 {"cgemm_otcopy", t->cgemm_otcopy, 2, false}});
    check_complex_copies<double>({{"zgemm_incopy", t->zgemm_incopy, 4, true},
                                  {"zgemm_itcopy", t->zgemm_itcopy, 4, false},
                                  {"zgemm_oncopy", t->zgemm_oncopy, 2, true},
                                  {"zgemm_otcopy", t->zgemm_otcopy, 2, false}});
  }
  SKIP_IF_NONE_RAN(ran);
}

}  // namespace
