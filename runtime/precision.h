// Precision traits: what drivers and entry points need to know about one of
// the four precisions s, d, c, z. Besides the element types, each trait names
// the table members of its precision as pointers to members of target_table,
// so one template reaches `kolvane->*Pr::gemm_kernel` for any precision.
#pragma once
#include <cstddef>

#include "include/tesmira_records.h"
#include "runtime/target_table.h"

namespace tesmira {

// Members every precision has: GEMM block and unroll fields, packing copies,
// the beta and permit slots and the SYMM copies.
#define TESMIRA_PREC_COMMON(p)                                                 \
  static constexpr auto gemm_p = &target_table::p##gemm_block_m;               \
  static constexpr auto gemm_q = &target_table::p##gemm_block_k;               \
  static constexpr auto gemm_r = &target_table::p##gemm_block_n;               \
  static constexpr auto gemm_unroll_m = &target_table::p##gemm_unroll_m;       \
  static constexpr auto gemm_unroll_n = &target_table::p##gemm_unroll_n;       \
  static constexpr auto gemm_unroll_mn = &target_table::p##gemm_unroll_mn;     \
  static constexpr auto gemm_beta = &target_table::p##gemm_beta;               \
  static constexpr auto gemm_incopy = &target_table::p##gemm_incopy;           \
  static constexpr auto gemm_itcopy = &target_table::p##gemm_itcopy;           \
  static constexpr auto gemm_oncopy = &target_table::p##gemm_oncopy;           \
  static constexpr auto gemm_otcopy = &target_table::p##gemm_otcopy;           \
  static constexpr auto gemm_permit = &target_table::p##gemm_small_matrix_permit; \
  static constexpr auto symm_iutcopy = &target_table::p##symm_iutcopy;         \
  static constexpr auto symm_iltcopy = &target_table::p##symm_iltcopy;         \
  static constexpr auto symm_outcopy = &target_table::p##symm_outcopy;         \
  static constexpr auto symm_oltcopy = &target_table::p##symm_oltcopy;

// The one GEMM kernel of a real precision.
#define TESMIRA_PREC_REAL(p) \
  static constexpr auto gemm_kernel = &target_table::p##gemm_kernel;

// The four GEMM kernels (n: as is, l: conj(A), r: conj(B), b: both) and the
// HEMM copies of a complex precision.
#define TESMIRA_PREC_COMPLEX(p)                                          \
  static constexpr auto gemm_kernel_n = &target_table::p##gemm_kernel_n; \
  static constexpr auto gemm_kernel_l = &target_table::p##gemm_kernel_l; \
  static constexpr auto gemm_kernel_r = &target_table::p##gemm_kernel_r; \
  static constexpr auto gemm_kernel_b = &target_table::p##gemm_kernel_b; \
  static constexpr auto hemm_iutcopy = &target_table::p##hemm_iutcopy;   \
  static constexpr auto hemm_iltcopy = &target_table::p##hemm_iltcopy;   \
  static constexpr auto hemm_outcopy = &target_table::p##hemm_outcopy;   \
  static constexpr auto hemm_oltcopy = &target_table::p##hemm_oltcopy;

struct prec_s {
  using real = float;
  static constexpr bool is_complex = false;
  static constexpr int comp = 1;          // reals per element
  static constexpr char letter = 's';
  static constexpr char upper = 'S';
  static constexpr int mode = mode_single;
  TESMIRA_PREC_COMMON(s)
  TESMIRA_PREC_REAL(s)
};

struct prec_d {
  using real = double;
  static constexpr bool is_complex = false;
  static constexpr int comp = 1;
  static constexpr char letter = 'd';
  static constexpr char upper = 'D';
  static constexpr int mode = mode_double;
  TESMIRA_PREC_COMMON(d)
  TESMIRA_PREC_REAL(d)
};

struct prec_c {
  using real = float;
  static constexpr bool is_complex = true;
  static constexpr int comp = 2;
  static constexpr char letter = 'c';
  static constexpr char upper = 'C';
  static constexpr int mode = mode_single | mode_complex;
  TESMIRA_PREC_COMMON(c)
  TESMIRA_PREC_COMPLEX(c)
};

struct prec_z {
  using real = double;
  static constexpr bool is_complex = true;
  static constexpr int comp = 2;
  static constexpr char letter = 'z';
  static constexpr char upper = 'Z';
  static constexpr int mode = mode_double | mode_complex;
  TESMIRA_PREC_COMMON(z)
  TESMIRA_PREC_COMPLEX(z)
};

#undef TESMIRA_PREC_COMMON
#undef TESMIRA_PREC_REAL
#undef TESMIRA_PREC_COMPLEX

// The 3M fields and slots of a complex precision, beside the precision's
// own traits (its beta slot is the complex GEMM beta).
template <class Pr> struct p3m;

#define TT_P3M_SLOTS(name, p, form) \
  static constexpr decltype(&target_table::p##form##b) name[3] = { \
      &target_table::p##form##b, &target_table::p##form##r, &target_table::p##form##i};
#define TT_P3M(p, Pr)                                                           \
  template <> struct p3m<Pr> : Pr {                                             \
    static constexpr auto block_m = &target_table::p##gemm3m_block_m;           \
    static constexpr auto block_k = &target_table::p##gemm3m_block_k;           \
    static constexpr auto block_n = &target_table::p##gemm3m_block_n;           \
    static constexpr auto unroll_m = &target_table::p##gemm3m_unroll_m;         \
    static constexpr auto unroll_n = &target_table::p##gemm3m_unroll_n;         \
    static constexpr auto kernel = &target_table::p##gemm3m_kernel;             \
    TT_P3M_SLOTS(itcopy, p, gemm3m_itcopy) TT_P3M_SLOTS(incopy, p, gemm3m_incopy) \
    TT_P3M_SLOTS(oncopy, p, gemm3m_oncopy) TT_P3M_SLOTS(otcopy, p, gemm3m_otcopy) \
    TT_P3M_SLOTS(symm_iu, p, symm3m_iucopy) TT_P3M_SLOTS(symm_il, p, symm3m_ilcopy) \
    TT_P3M_SLOTS(symm_ou, p, symm3m_oucopy) TT_P3M_SLOTS(symm_ol, p, symm3m_olcopy) \
    TT_P3M_SLOTS(hemm_iu, p, hemm3m_iucopy) TT_P3M_SLOTS(hemm_il, p, hemm3m_ilcopy) \
    TT_P3M_SLOTS(hemm_ou, p, hemm3m_oucopy) TT_P3M_SLOTS(hemm_ol, p, hemm3m_olcopy) \
  };
TT_P3M(c, prec_c)
TT_P3M(z, prec_z)
#undef TT_P3M
#undef TT_P3M_SLOTS

// Bytes of one element (a complex element counts both parts).
template <class Pr>
inline constexpr std::int64_t elem_bytes = sizeof(typename Pr::real) * Pr::comp;

// Scalar tests of the GEMM family. A complex value is one only when it is
// exactly (1.0, 0.0) (-0.0 equals 0.0) and zero only when both parts equal
// 0.0; a NaN part is never one or zero.
template <class Pr> inline bool scalar_is_one(const typename Pr::real* v) {
  if constexpr (Pr::is_complex)
    return v[0] == 1 && v[1] == 0;
  else
    return v[0] == 1;
}
template <class Pr> inline bool scalar_is_zero(const typename Pr::real* v) {
  if constexpr (Pr::is_complex)
    return v[0] == 0 && v[1] == 0;
  else
    return v[0] == 0;
}

}  // namespace tesmira
