// The FMA4 tables' slots that hold another set's code, table by table: for
// the same input (the byte runners of unit/double_twin_runners.h,
// real_twin_runners.h and table_twin_runners.h) each gives the bits of the
// slot whose code it is, each run with `kolvane` at its own table:
//   BULLDOZER double: the 128-bit Level-1 kernels and the negating copy of
//   the SANDYBRIDGE set, ZEN's beta, HASWELL's scal, axpby, axpy (the same
//   16-element fused blocks), rank-1 update, small-matrix, matrix-copy and
//   add kernels, the width-8 inner TRSM, TRMM and SYMM copies against
//   HASWELL's width-8 outer ones and the width-2 outer ones against
//   SKYLAKEX's; single: HASWELL's, ZEN's and SANDYBRIDGE's slots it binds;
//   PILEDRIVER double: BULLDOZER's packing copies, TRSM kernels (LN and RT
//   through each table's own GEMM slot), TRMM kernels, gemv, copy, dsdot,
//   negating and row-interchange copies and the TRSM, TRMM and SYMM copies;
//   HASWELL's searches, norm, swap, scal, axpy (the same fused blocks of
//   16), axpby, rank-1 update, small-matrix, matrix-copy and add kernels;
//   ZEN's sum of magnitudes and beta; SANDYBRIDGE's plain sum; single: the
//   slots of the other sets it binds;
//   STEAMROLLER double: PILEDRIVER's code (its GEMM kernel, dot product,
//   axpy and rotation and the BULLDOZER and HASWELL kernels it binds),
//   HASWELL's general matrix-vector products and BULLDOZER's symmetric ones;
//   single and complex: PILEDRIVER's code (and, where that is another
//   set's, that set's bits) but for BULLDOZER's single symmetric products
//   and double dots (which form the real part once more) and its own
//   kernels (the single gemv row blocks, steamroller_test.cpp;
//   the 3M kernels, kernel_fma4_cplx_test.cpp; the complex scal, HASWELL's
//   256-bit computation);
//   EXCAVATOR: STEAMROLLER's code built for another class, every slot but
//   its own double dots, PILEDRIVER's code (the real part as summed);
//   BARCELONA's symmetric products: PILEDRIVER's code built for its class.
// The complex twins of BULLDOZER and PILEDRIVER: kernel_twins_fma4_cplx_test.cpp;
// STEAMROLLER's: kernel_twins_steamroller_test.cpp (double, scal, sdsdot) and
// kernel_twins_steamroller_cplx_test.cpp (single and complex); EXCAVATOR's:
// kernel_twins_excavator_test.cpp.
// Each test compares the pairs of tables whose code this build runs here
// (table_runs::twin_pairs): natively on a processor with FMA4 and the
// compared tables' instructions, else on the emulation build; it skips only
// where no pair runs.
#include "unit/emulated/fma4_twins.h"

namespace {

const tesmira::target_table& pd() { return kolvane_PILEDRIVER; }

// ---- the slots every precision checked holds --------------------------------------

TEST(Fma4Tables, EverySlotOfTheCheckedPrecisionsHoldsAKernel) {
#define FMA4_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(target, tesmira::slot_##name)) << row << " " << #name;
  for (auto [row, target] : {std::pair<const char*, tesmira::target_id>{"BULLDOZER", tesmira::target_BULLDOZER},
                             {"PILEDRIVER", tesmira::target_PILEDRIVER}}) {
    TT_SLOTS_s(FMA4_BOUND)
  }
  const char* row = "PILEDRIVER";
  const auto target = tesmira::target_PILEDRIVER;
  TT_SLOTS_c(FMA4_BOUND) TT_SLOTS_z(FMA4_BOUND)
#undef FMA4_BOUND
}

// ---- BULLDOZER -------------------------------------------------------------------

TEST(BulldozerDoubleTwins, SlotsOfOtherSetsGiveTheirBits) {
  blas_get_cpu_number();
  blas_thread_init();
  table_runs::twin_pairs pairs;
  int slots = 0;
#define BD_TWIN(slot, other, oslot) \
  ++slots;                          \
  DOUBLE_TWIN_IF_RUN(pairs, BULLDOZER, slot, other, oslot)
#define BD_SB(slot) BD_TWIN(slot, SANDYBRIDGE, slot)
#define BD_HW(slot) BD_TWIN(slot, HASWELL, slot)
  BD_SB(damax_k) BD_SB(damin_k) BD_SB(dmax_k) BD_SB(dmin_k)
  BD_SB(idamax_k) BD_SB(idamin_k) BD_SB(idmax_k) BD_SB(idmin_k)
  BD_SB(dasum_k) BD_SB(dnrm2_k) BD_SB(dsum_k) BD_SB(dcopy_k) BD_SB(drot_k) BD_SB(dswap_k)
  BD_SB(dneg_tcopy) BD_TWIN(dgemm_beta, ZEN, dgemm_beta)
  BD_HW(daxpy_k) BD_HW(dscal_k) BD_HW(daxpby_k) BD_HW(dger_k)
  DOUBLE_TWIN_SMALL_AND_MATCOPY(BD_HW)
#define BD_TRI(op, l)                                                         \
  BD_TWIN(d##op##_i##l##copy, HASWELL, d##op##_o##l##copy)                    \
  BD_TWIN(d##op##_o##l##copy, SKYLAKEX, d##op##_o##l##copy)
  DOUBLE_TWIN_TRI_COPIES(BD_TRI)
#undef BD_TRI
#undef BD_HW
#undef BD_SB
#undef BD_TWIN
  EXPECT_EQ(slots, 74);
  tz = &kolvane_ZEN;
  th = &kolvane_HASWELL;
  SKIP_IF_NO_PAIR_RAN(pairs);
}

// Every such slot of the BULLDOZER table against the slot of the set whose
// code it is (with `kolvane` at the BULLDOZER table, so that the rank-1
// update and the matrix add reach the same copy, axpy, scal and axpby).
TEST(BulldozerSingleTwins, SlotsOfOtherSetsGiveTheirBits) {
  installed on(kolvane_BULLDOZER);
  real_twins::pair_twins twins;
#define BD_TW(slot, other)                                                              \
  twins.add(tesmira::target_BULLDOZER, tesmira::target_##other, [] {                    \
    return real_twins::twin{#slot " / " #other, real_twins::run(kolvane_BULLDOZER.slot), \
                            real_twins::run(kolvane_##other.slot)};                      \
  });
#define BD_HW(slot) BD_TW(slot, HASWELL)
#define BD_SB(slot) BD_TW(slot, SANDYBRIDGE)
#define BD_SMALL(x, y) BD_HW(sgemm_small_kernel_##x##y) BD_HW(sgemm_small_kernel_b0_##x##y)
  BD_HW(samax_k) BD_HW(samin_k) BD_HW(smax_k) BD_HW(smin_k) BD_HW(isamax_k)
      BD_HW(isamin_k) BD_HW(ismax_k) BD_HW(ismin_k) BD_HW(snrm2_k) BD_TW(sasum_k, ZEN)
      BD_SB(ssum_k) BD_SB(scopy_k) BD_SB(srot_k) BD_SB(saxpy_k) BD_SB(sscal_k) BD_SB(sswap_k)
      BD_HW(saxpby_k) BD_HW(sger_k) BD_SB(sgemm_beta) BD_SB(sneg_tcopy)
      BD_SB(sgemm_incopy) BD_SB(sgemm_itcopy)
      BD_HW(sgemm_small_matrix_permit) BD_SMALL(n, n) BD_SMALL(n, t) BD_SMALL(t, n)
      BD_SMALL(t, t)
      BD_HW(somatcopy_k_cn) BD_HW(somatcopy_k_ct) BD_HW(somatcopy_k_rn) BD_HW(somatcopy_k_rt)
      BD_HW(simatcopy_k_cn) BD_HW(simatcopy_k_ct) BD_HW(simatcopy_k_rn) BD_HW(simatcopy_k_rt)
      BD_HW(sgeadd_k)
#undef BD_SMALL
#undef BD_SB
#undef BD_HW
#undef BD_TW
  twins.expect_same();
  EXPECT_EQ(twins.listed(), 40);
  SKIP_IF_NO_PAIR_RAN(twins.pairs);
}

// ---- PILEDRIVER ------------------------------------------------------------------

TEST(PiledriverDoubleTwins, SlotsOfOtherSetsGiveTheirBits) {
  blas_get_cpu_number();
  blas_thread_init();
  table_runs::twin_pairs pairs;
  int slots = 0;
#define PD_TWIN(slot, other, oslot) \
  ++slots;                          \
  DOUBLE_TWIN_IF_RUN(pairs, PILEDRIVER, slot, other, oslot)
#define PD_BD(slot) PD_TWIN(slot, BULLDOZER, slot)
#define PD_HW(slot) PD_TWIN(slot, HASWELL, slot)
  PD_HW(damax_k) PD_HW(damin_k) PD_HW(dmax_k) PD_HW(dmin_k)
  PD_HW(idamax_k) PD_HW(idamin_k) PD_HW(idmax_k) PD_HW(idmin_k)
  PD_HW(dnrm2_k) PD_HW(dswap_k) PD_HW(dscal_k) PD_HW(daxpy_k) PD_HW(daxpby_k) PD_HW(dger_k)
  PD_TWIN(dasum_k, ZEN, dasum_k) PD_TWIN(dgemm_beta, ZEN, dgemm_beta)
  PD_TWIN(dsum_k, SANDYBRIDGE, dsum_k)
  DOUBLE_TWIN_SMALL_AND_MATCOPY(PD_HW)
  PD_BD(dcopy_k) PD_BD(dsdot_k) PD_BD(dgemv_n) PD_BD(dgemv_t)
  PD_BD(dgemm_incopy) PD_BD(dgemm_itcopy) PD_BD(dgemm_oncopy) PD_BD(dgemm_otcopy)
  PD_BD(dtrmm_kernel_LN) PD_BD(dtrmm_kernel_LT) PD_BD(dtrmm_kernel_RN) PD_BD(dtrmm_kernel_RT)
  PD_BD(dtrsm_kernel_LN) PD_BD(dtrsm_kernel_LT) PD_BD(dtrsm_kernel_RN) PD_BD(dtrsm_kernel_RT)
  PD_BD(dneg_tcopy) PD_BD(dlaswp_ncopy)
#define PD_TRI(op, l) PD_BD(d##op##_i##l##copy) PD_BD(d##op##_o##l##copy)
  DOUBLE_TWIN_TRI_COPIES(PD_TRI)
#undef PD_TRI
#undef PD_HW
#undef PD_BD
#undef PD_TWIN
  EXPECT_EQ(slots, 89);
  tz = &kolvane_ZEN;
  th = &kolvane_HASWELL;
  SKIP_IF_NO_PAIR_RAN(pairs);
}

// Every slot that holds another set's code against that set's slot (with
// `kolvane` at the PILEDRIVER table, so that the rank-1 update and the
// matrix add reach its copy, axpy, scal and axpby).
TEST(PiledriverSingleTwins, SlotsOfOtherSetsGiveTheirBits) {
  installed on(pd());
  real_twins::pair_twins twins;
#define PD_TW_BY(run, slot, other)                                                         \
  twins.add(tesmira::target_PILEDRIVER, tesmira::target_##other, [] {                      \
    return real_twins::twin{#slot " / " #other, real_twins::run(pd().slot),                \
                            real_twins::run(kolvane_##other.slot)};                         \
  });
#define PD_TW(slot, other) PD_TW_BY(run, slot, other)
#define PD_HW(slot) PD_TW(slot, HASWELL)
#define PD_BD(slot) PD_TW(slot, BULLDOZER)
#define PD_GEMV(slot) PD_TW_BY(run_gemv, slot, BULLDOZER)
#define PD_SMALL(x, y) PD_HW(sgemm_small_kernel_##x##y) PD_HW(sgemm_small_kernel_b0_##x##y)
#define PD_TRI(op, l) PD_BD(s##op##_i##l##copy) PD_BD(s##op##_o##l##copy)
#define PD_TRI_ALL(op)                                                        \
  PD_TRI(op, unu) PD_TRI(op, unn) PD_TRI(op, utu) PD_TRI(op, utn)             \
  PD_TRI(op, lnu) PD_TRI(op, lnn) PD_TRI(op, ltu) PD_TRI(op, ltn)
  PD_HW(samax_k) PD_HW(samin_k) PD_HW(smax_k) PD_HW(smin_k) PD_HW(isamax_k)
      PD_HW(isamin_k) PD_HW(ismax_k) PD_HW(ismin_k) PD_HW(snrm2_k) PD_TW(sasum_k, ZEN)
      PD_TW(ssum_k, SANDYBRIDGE) PD_HW(scopy_k) PD_HW(sswap_k) PD_HW(saxpy_k) PD_HW(saxpby_k)
      PD_HW(sger_k) PD_BD(sdot_k) PD_GEMV(sgemv_n) PD_GEMV(sgemv_t)
      PD_TW(sgemm_beta, ZEN) PD_TW(sneg_tcopy, SANDYBRIDGE) PD_TW(sgemm_incopy, SANDYBRIDGE)
      PD_TW(sgemm_itcopy, SANDYBRIDGE) PD_BD(sgemm_oncopy) PD_BD(sgemm_otcopy)
      PD_BD(slaswp_ncopy)
      PD_HW(sgemm_small_matrix_permit) PD_SMALL(n, n) PD_SMALL(n, t) PD_SMALL(t, n)
      PD_SMALL(t, t)
      PD_HW(somatcopy_k_cn) PD_HW(somatcopy_k_ct) PD_HW(somatcopy_k_rn) PD_HW(somatcopy_k_rt)
      PD_HW(simatcopy_k_cn) PD_HW(simatcopy_k_ct) PD_HW(simatcopy_k_rn) PD_HW(simatcopy_k_rt)
      PD_HW(sgeadd_k)
      PD_TRI_ALL(trsm) PD_TRI_ALL(trmm) PD_TRI(symm, ut) PD_TRI(symm, lt)
#undef PD_TRI_ALL
#undef PD_TRI
#undef PD_SMALL
#undef PD_GEMV
#undef PD_BD
#undef PD_HW
#undef PD_TW
#undef PD_TW_BY
  twins.expect_same();
  SKIP_IF_NO_PAIR_RAN(twins.pairs);
}

// ---- BARCELONA --------------------------------------------------------------------

// Whole products (offset m) and a part of four columns (valid for both
// triangles), unit and strided vectors, the work area both kernels need.
template <class T> real_twins::bytes run_symv(tesmira::tf_symv<T>* f) {
  real_twins::bytes out;
  for (i64 m : {1, 2, 5, 8, 13, 40})
    for (i64 offset : {m, i64(4)})
      for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {-1, 1}}) {
        if (offset != m && m % 4 != 0) continue;
        const auto a = real_twins::randoms<T>((m + 1) * m, 56);
        const auto x = real_twins::randoms<T>(m * 3, 57);
        auto y = real_twins::randoms<T>(m * 3, 58);
        std::vector<T> work(4 * m + 256);
        const T* px = ix < 0 ? x.data() + (m - 1) : x.data();
        f(m, offset, T(1.5), a.data(), m + 1, px, ix, y.data(), iy, work.data());
        real_twins::append(out, y.data(), i64(y.size()));
      }
  return out;
}

TEST(BarcelonaTwins, SymmetricProductsArePiledriversCode) {
  SKIP_UNLESS_TWINS_RUN(tesmira::target_BARCELONA, tesmira::target_PILEDRIVER,
                        "BARCELONA and PILEDRIVER");
  const tesmira::target_table& b = kolvane_BARCELONA;
  const tesmira::target_table& p = kolvane_PILEDRIVER;
  const real_twins::twin twins[] = {
      {"dsymv_U", run_symv(b.dsymv_U), run_symv(p.dsymv_U)},
      {"dsymv_L", run_symv(b.dsymv_L), run_symv(p.dsymv_L)},
      {"ssymv_U", run_symv(b.ssymv_U), run_symv(p.ssymv_U)},
      {"ssymv_L", run_symv(b.ssymv_L), run_symv(p.ssymv_L)}};
  real_twins::expect_same(twins);
}


}  // namespace
