// Definition of one filled table instance. A target's table file:
//
//   #include "runtime/target_instance.h"
//   TESMIRA_TABLE_TARGET(HASWELL)
//   TESMIRA_KERNEL_SLOT(dcopy_k)             // slot holds dcopy_k_HASWELL
//   TESMIRA_SHARED_SLOT(dgemm_incopy, dgemm_oncopy)  // holds dgemm_oncopy_<T>
//   TESMIRA_DEFINE_TABLE(ints)
//
// Every slot that names no kernel holds a trap of its own. The instance is
// constant-initialised data: it is valid before any constructor runs.
#pragma once
#include "runtime/target_table.h"

namespace tesmira::table_fill {

template <class F> struct trap_of;
template <class R, class... A> struct trap_of<R(A...)> {
  template <int Target, int Slot> static R fn(A...) { kernel_trap(Target, Slot); }
};

// What a slot of a target holds: a trap unless the target's table file says
// otherwise.
template <int Target, int Slot> struct slot_fn {
  static constexpr slot_type<Slot>* value =
      &trap_of<slot_type<Slot>>::template fn<Target, Slot>;
};

// Static integer values, in the order of the groups of the record.
struct unrolls {
  int m, n, mn;
};
constexpr table_ints make_ints(int level2_block, int thread_min_width,
                               int pack_a_offset, int pack_b_offset,
                               int pack_align_mask, unrolls s,
                               int syrk_separate_panels, unrolls d, unrolls c,
                               unrolls c3m, unrolls z, unrolls z3m, int spare0,
                               int spare1, int spare2, int spare3) {
  table_ints t{};
  t.level2_block = level2_block;
  t.thread_min_width = thread_min_width;
  t.pack_a_offset = pack_a_offset;
  t.pack_b_offset = pack_b_offset;
  t.pack_align_mask = pack_align_mask;
  t.sgemm_unroll_m = s.m, t.sgemm_unroll_n = s.n, t.sgemm_unroll_mn = s.mn;
  t.syrk_separate_panels = syrk_separate_panels;
  t.dgemm_unroll_m = d.m, t.dgemm_unroll_n = d.n, t.dgemm_unroll_mn = d.mn;
  t.cgemm_unroll_m = c.m, t.cgemm_unroll_n = c.n, t.cgemm_unroll_mn = c.mn;
  t.cgemm3m_unroll_m = c3m.m, t.cgemm3m_unroll_n = c3m.n;
  t.cgemm3m_unroll_mn = c3m.mn;
  t.zgemm_unroll_m = z.m, t.zgemm_unroll_n = z.n, t.zgemm_unroll_mn = z.mn;
  t.zgemm3m_unroll_m = z3m.m, t.zgemm3m_unroll_n = z3m.n;
  t.zgemm3m_unroll_mn = z3m.mn;
  t.spare_int_0 = spare0, t.spare_int_1 = spare1;
  t.spare_int_2 = spare2, t.spare_int_3 = spare3;
  return t;
}

}  // namespace tesmira::table_fill

#define TT_CAT2(a, b) a##b
#define TT_CAT(a, b) TT_CAT2(a, b)
#define TT_CAT3(a, b, c) TT_CAT(TT_CAT(a, b), c)

// Names the target whose table this file defines.
#define TESMIRA_TABLE_TARGET(TGT)                                  \
  namespace tesmira::table_fill {                                  \
  inline constexpr int this_target = ::tesmira::target_##TGT;       \
  }

// The slot `slot` holds `fn`.
#define TESMIRA_SLOT_HOLDS(slot, fn)                                          \
  template <>                                                                 \
  struct tesmira::table_fill::slot_fn<tesmira::table_fill::this_target,       \
                                      tesmira::slot_##slot> {                 \
    static constexpr ::tesmira::slot_type<::tesmira::slot_##slot>* value =    \
        fn;                                                                   \
  };

// The slot `slot` holds this target's kernel `<slot>_<TARGET>`.
#define TESMIRA_KERNEL_SLOT_OF(TGT, slot)                                     \
  extern "C" ::tesmira::slot_type<::tesmira::slot_##slot> slot##_##TGT;       \
  TESMIRA_SLOT_HOLDS(slot, &slot##_##TGT)

// The slot `slot` holds the kernel of slot `other` (equal panel widths).
#define TESMIRA_SHARED_SLOT_OF(TGT, slot, other)                              \
  extern "C" ::tesmira::slot_type<::tesmira::slot_##other> other##_##TGT;     \
  TESMIRA_SLOT_HOLDS(slot, &other##_##TGT)

#define TT_INIT_I(name) .name = tesmira::table_fill::this_ints.name,
#define TT_INIT_S(name, T, fam) \
  .name = tesmira::table_fill::slot_fn<tesmira::table_fill::this_target, \
                                       tesmira::slot_##name>::value,

#define TESMIRA_DEFINE_TABLE_OF(TGT, ...)                                     \
  namespace tesmira::table_fill {                                             \
  inline constexpr table_ints this_ints = make_ints(__VA_ARGS__);             \
  }                                                                           \
  extern "C" {                                                                \
  constinit TESMIRA_VISIBLE tesmira::target_table kolvane_##TGT = {           \
      TESMIRA_TABLE(TT_INIT_I, TT_INIT_S)};                                   \
  }

// The `init_parameter` slot holds this target's set-up routine
// (runtime/setparam.h).
#define TESMIRA_SETUP_SLOT_OF(TGT)                                            \
  namespace tesmira {                                                         \
  void init_parameter_##TGT();                                                \
  }                                                                           \
  TESMIRA_SLOT_HOLDS(init_parameter, &::tesmira::init_parameter_##TGT)

// Forms that use the TESMIRA_TARGET the table file defines.
#define TT_EXPAND_KS(t, s) TESMIRA_KERNEL_SLOT_OF(t, s)
#define TT_EXPAND_SS(t, s, o) TESMIRA_SHARED_SLOT_OF(t, s, o)
#define TT_EXPAND_DT(t, ...) TESMIRA_DEFINE_TABLE_OF(t, __VA_ARGS__)
#define TESMIRA_KERNEL_SLOT(slot) TT_EXPAND_KS(TESMIRA_TARGET, slot)
#define TESMIRA_SHARED_SLOT(slot, other) TT_EXPAND_SS(TESMIRA_TARGET, slot, other)
#define TESMIRA_DEFINE_TABLE(...) TT_EXPAND_DT(TESMIRA_TARGET, __VA_ARGS__)
#define TT_EXPAND_SU(t) TESMIRA_SETUP_SLOT_OF(t)
#define TESMIRA_SETUP_SLOT() TT_EXPAND_SU(TESMIRA_TARGET)
