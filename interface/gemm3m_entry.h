// The 3M GEMM entry points: the complex GEMM entry points (gemm_entry.h)
// with the 3M drivers, their own routine name ("CGEMM3M ", "ZGEMM3M ") and
// no small-matrix path. The work space is placed as for the complex GEMM
// (pack_b behind the complex GEMM area), which the 3M blocking of every
// table fits.
#pragma once
#include "driver/level3/level3_3m.h"
#include "interface/gemm_entry.h"

namespace tesmira {

// 32 drivers, index transa | transb << 2, plus 16 for the threaded twin.
template <class Pr> struct gemm3m_drivers;
#define TT_GEMM3M_ENTRY(p, v, ta, tb) p##gemm3m_##v,
#define TT_GEMM3M_THREAD_ENTRY(p, v, ta, tb) p##gemm3m_thread_##v,
#define TT_GEMM3M_TABLE(p, Pr)                                      \
  template <> struct gemm3m_drivers<Pr> {                           \
    static constexpr driver_fn table[32] = {                        \
        TESMIRA_GEMM_COMPLEX_VARIANTS(TT_GEMM3M_ENTRY, p)           \
            TESMIRA_GEMM_COMPLEX_VARIANTS(TT_GEMM3M_THREAD_ENTRY, p)}; \
  };
TT_GEMM3M_TABLE(c, prec_c)
TT_GEMM3M_TABLE(z, prec_z)
#undef TT_GEMM3M_TABLE
#undef TT_GEMM3M_ENTRY
#undef TT_GEMM3M_THREAD_ENTRY

template <class Pr>
inline constexpr auto gemm3m_name_text = precision_name(Pr::upper, "GEMM3M ");

template <class Pr> struct gemm3m_family : gemm_family<Pr> {
  static constexpr routine_name name{gemm3m_name_text<Pr>.text,
                                     sizeof(gemm3m_name_text<Pr>.text)};
  static bool shortcut(const target_table*, const typename gemm_family<Pr>::problem&) {
    return false;
  }
  static constexpr const driver_fn* drivers = gemm3m_drivers<Pr>::table;
};

}  // namespace tesmira
