// STEAMROLLER's single and complex slots against PILEDRIVER's (or
// BULLDOZER's) and, where the code is HASWELL's too, HASWELL's.
#include "unit/emulated/fma4_twins.h"

namespace {

class SteamrollerCplxTwins : public FourThreadTwins {};

// STEAMROLLER's own single and complex kernels: the single gemv (BULLDOZER's
// helpers in row blocks of 2048), the 3M products and the complex scal.
bool own_kernel(const char* name) {
  for (const char* own :
       {"sgemv_n", "sgemv_t", "cgemm3m_kernel", "zgemm3m_kernel", "cscal_k", "zscal_k"})
    if (!std::strcmp(name, own)) return true;
  return false;
}

// The single and complex slots (extension slots included): their names
// start with s, c or z, or i and one of those.
bool single_or_complex_slot(const char* name) {
  const char p = name[0] == 'i' ? name[1] : name[0];
  return p == 's' || p == 'c' || p == 'z';
}

bool starts_with(const char* s, const char* prefix) {
  return !std::strncmp(s, prefix, std::strlen(prefix));
}

// The slots that are BULLDOZER's code where PILEDRIVER's differs: the single
// symmetric products (PILEDRIVER's go over a copy of alpha * x) and the
// double dots (PILEDRIVER's leave the real part as summed).
bool bulldozers_own(const char* name) {
  return !std::strcmp(name, "ssymv_U") || !std::strcmp(name, "ssymv_L") ||
         !std::strcmp(name, "zdotu_k") || !std::strcmp(name, "zdotc_k");
}

// The slots whose kernel is HASWELL's code as well (the same templates at
// the same widths): the single searches, norm, dot product, axpy, copy,
// swap, axpby, rank-1 update and small-matrix kernels; the complex
// searches, norms, sums, copy, rotation, swap, axpby, rank-1 updates,
// beta, outer packing copies, 3M copies, small-matrix, matrix-copy, matrix
// add and row-interchange kernels.
bool haswells_too(const char* name) {
  const bool index = name[0] == 'i';
  const char p = index ? name[1] : name[0];
  const char* rest = name + (index ? 2 : 1);
  const bool cplx = p == 'c' || p == 'z';
  if (p != 's' && !cplx) return false;
  for (const char* s : {"amax_k", "amin_k", "max_k", "min_k", "nrm2_k", "copy_k", "swap_k",
                        "axpby_k", "gemm_small_matrix_permit"})
    if (!std::strcmp(rest, s)) return true;
  if (starts_with(rest, "gemm_small_kernel")) return true;
  if (p == 's')
    return !std::strcmp(rest, "dot_k") || !std::strcmp(rest, "axpy_k") ||
           !std::strcmp(rest, "ger_k");
  for (const char* s : {"asum_k", "sum_k", "srot_k", "drot_k", "gemm_beta", "gemm_oncopy",
                        "gemm_otcopy", "laswp_ncopy", "geadd_k"})
    if (!std::strcmp(rest, s)) return true;
  for (const char* s : {"ger", "omatcopy_k", "imatcopy_k", "symm3m_", "hemm3m_", "trsm_o",
                        "trmm_o", "symm_o", "hemm_o"})
    if (starts_with(rest, s)) return true;
  return starts_with(rest, "gemm3m_") && std::strcmp(rest, "gemm3m_kernel");
}

// Every single and complex slot but the set's own against PILEDRIVER's (or
// BULLDOZER's) and, where it is HASWELL's code too, HASWELL's; the kernels
// all run with `kolvane` at the STEAMROLLER table, so that those that call
// other slots (the rank-1 updates, the matrix adds) reach the same kernels.
TEST_F(SteamrollerCplxTwins, SingleAndComplexSlotsGiveTheBitsOfTheSetsTheyComeFrom) {
  table_runs::twin_pairs pairs;
  const tesmira::target_table& sr = kolvane_STEAMROLLER;
  const tesmira::target_table& pd = kolvane_PILEDRIVER;
  const tesmira::target_table& bd = kolvane_BULLDOZER;
  const tesmira::target_table& hw = kolvane_HASWELL;
  int slots = 0, haswells = 0;
#define SC_I(name)
#define SC_S(name, T, fam)                                                      \
  if (single_or_complex_slot(#name) && !own_kernel(#name)) {                   \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    const tesmira::target_table& from = bulldozers_own(#name) ? bd : pd;        \
    const bool origin = pairs.runs(tesmira::target_STEAMROLLER, table_rows::target_of(&from)); \
    const bool also_haswells = haswells_too(#name);                             \
    haswells += also_haswells;                                                  \
    const bool haswell = also_haswells &&                                       \
                         pairs.runs(tesmira::target_STEAMROLLER, tesmira::target_HASWELL); \
    if (origin || haswell) {                                                    \
      const cplx_twins::bytes a = bytes_on(sr, #name, sr.name);                 \
      EXPECT_FALSE(a.empty());                                                  \
      if (origin) EXPECT_TRUE(a == bytes_on(sr, #name, from.name));             \
      if (haswell) EXPECT_TRUE(a == bytes_on(sr, #name, hw.name)) << "HASWELL's"; \
    }                                                                           \
  }
  TESMIRA_TABLE(SC_I, SC_S)
#undef SC_S
#undef SC_I
  // 95 single, 188 single-complex and 188 double-complex slots (extension
  // slots included), less the six own kernels.
  EXPECT_EQ(slots, 465);
  EXPECT_EQ(haswells, 274);
  SKIP_IF_NO_PAIR_RAN(pairs);
}


}  // namespace
