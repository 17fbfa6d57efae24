// Definition of one filled table instance, kolvane_<TESMIRA_TARGET>, from
// the target's descriptor (kernel/<TARGET>/target.h). The build compiles one
// translation unit per target made of
//
//   #define TESMIRA_TARGET ZEN
//   #include "runtime/target_instance.h"
//
// A slot holds <slot>_<TARGET> when the target's base set has a line for it
// (kernel/<SET>/kernels.h) or the target has a kernel of its own for it;
// every other slot holds a trap of its own. The instance is constant-
// initialised data: it is valid before any constructor runs.
//
// Checked here at compile time: the target's unroll widths equal those its
// kernel set is instantiated at, and every precision the descriptor calls
// built has all its slots filled.
#pragma once
#include "kernel/targets.h"
#include "runtime/target_table.h"

#ifndef TESMIRA_TARGET
#error "a table instance is compiled with TESMIRA_TARGET set"
#endif

namespace tesmira::table_fill {

template <class F> struct trap_of;
template <class R, class... A> struct trap_of<R(A...)> {
  template <int Target, int Slot> static R fn(A...) { kernel_trap(Target, Slot); }
};

// What a slot of a target holds: a trap unless a kernel is bound to it.
template <int Target, int Slot> struct slot_fn {
  static constexpr bool bound = false;
  static constexpr slot_type<Slot>* value =
      &trap_of<slot_type<Slot>>::template fn<Target, Slot>;
};

}  // namespace tesmira::table_fill

#define TT_TARGET_ID_(TGT) ::tesmira::target_##TGT
#define TT_TARGET_ID(TGT) TT_TARGET_ID_(TGT)
#define TT_THIS ::tesmira::targets::def<TT_TARGET_ID(TESMIRA_TARGET)>

// The slot `slot` of this target holds `fn`.
#define TT_SLOT_HOLDS(slot, fn)                                               \
  template <>                                                                 \
  struct tesmira::table_fill::slot_fn<TT_TARGET_ID(TESMIRA_TARGET),           \
                                      tesmira::slot_##slot> {                 \
    static constexpr bool bound = true;                                       \
    static constexpr ::tesmira::slot_type<::tesmira::slot_##slot>* value =    \
        fn;                                                                   \
  };

// The slot holds this target's kernel <slot>_<TARGET>.
#define TT_BIND_(TGT, slot)                                                   \
  extern "C" ::tesmira::slot_type<::tesmira::slot_##slot> slot##_##TGT;       \
  TT_SLOT_HOLDS(slot, &slot##_##TGT)
#define TT_BIND(TGT, slot) TT_BIND_(TGT, slot)

// The base set's lines the target keeps, then its own kernels.
#define TT_BASE_SLOT(slot, ...) \
  TESMIRA_UNLESS_OWN(TESMIRA_TARGET, slot, TT_BIND(TESMIRA_TARGET, slot))
#define TT_OWN_SLOT(name, T, fam) \
  TESMIRA_IF_OWN(TESMIRA_TARGET, name, TT_BIND(TESMIRA_TARGET, name))
#define TT_NO_INT(name)

TESMIRA_BASE_KERNELS(TESMIRA_TARGET)(TT_BASE_SLOT)
TESMIRA_TABLE(TT_NO_INT, TT_OWN_SLOT)

// The set-up routine (runtime/setparam.h).
#define TT_SETUP_(TGT)                                                        \
  namespace tesmira {                                                         \
  void init_parameter_##TGT();                                                \
  }                                                                           \
  TT_SLOT_HOLDS(init_parameter, &::tesmira::init_parameter_##TGT)
#define TT_SETUP(TGT) TT_SETUP_(TGT)
TT_SETUP(TESMIRA_TARGET)

// The unroll widths of the table against those of the kernel set.
#define TT_CHECK_UNROLLS(p, m, n)                                             \
  static_assert(TT_THIS::ints.p##gemm_unroll_m == (m) &&                      \
                    TT_THIS::ints.p##gemm_unroll_n == (n),                    \
                "the descriptor's " #p "gemm unroll widths differ from "      \
                "those its kernel set is built at");
TESMIRA_BASE_UNROLLS(TESMIRA_TARGET)(TT_CHECK_UNROLLS)

// Every precision called built has all its slots filled.
namespace tesmira::table_fill {
#define TT_FILLED(name, T, fam) \
  &&slot_fn<TT_TARGET_ID(TESMIRA_TARGET), ::tesmira::slot_##name>::bound
#define TT_PRECISION_FILLED(p) \
  (!(TT_THIS::built & ::tesmira::targets::prec_bit_##p) || (true TT_SLOTS_##p(TT_FILLED)))
static_assert(TT_PRECISION_FILLED(s), "a built precision (s) has a slot without a kernel");
static_assert(TT_PRECISION_FILLED(d), "a built precision (d) has a slot without a kernel");
static_assert(TT_PRECISION_FILLED(c), "a built precision (c) has a slot without a kernel");
static_assert(TT_PRECISION_FILLED(z), "a built precision (z) has a slot without a kernel");
#undef TT_PRECISION_FILLED
#undef TT_FILLED

// Which slots hold a kernel (runtime/target_table.h: slot_bound).
#define TT_BOUND_S(name, T, fam) \
  slot_fn<TT_TARGET_ID(TESMIRA_TARGET), ::tesmira::slot_##name>::bound,
#define TT_BOUND_ARRAY_(TGT)                    \
  extern const bool bound_##TGT[slot_count];    \
  const bool bound_##TGT[slot_count] = {TESMIRA_TABLE(TT_NO_INT, TT_BOUND_S)};
#define TT_BOUND_ARRAY(TGT) TT_BOUND_ARRAY_(TGT)
TT_BOUND_ARRAY(TESMIRA_TARGET)
#undef TT_BOUND_ARRAY
#undef TT_BOUND_ARRAY_
#undef TT_BOUND_S
}  // namespace tesmira::table_fill

// The instance.
#define TT_INIT_I(name) .name = TT_THIS::ints.name,
#define TT_INIT_S(name, T, fam) \
  .name = tesmira::table_fill::slot_fn<TT_TARGET_ID(TESMIRA_TARGET), tesmira::slot_##name>::value,
#define TT_INSTANCE_(TGT)                                                     \
  extern "C" {                                                                \
  constinit TESMIRA_VISIBLE tesmira::target_table kolvane_##TGT = {           \
      TESMIRA_TABLE(TT_INIT_I, TT_INIT_S)};                                   \
  }
#define TT_INSTANCE(TGT) TT_INSTANCE_(TGT)
TT_INSTANCE(TESMIRA_TARGET)
