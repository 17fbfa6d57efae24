// Definition of one filled table instance, kolvane_<TESMIRA_TARGET>, from
// the target's descriptor (kernel/<TARGET>/target.h). The build compiles one
// translation unit per target made of
//
//   #define TESMIRA_TARGET ZEN
//   #define TESMIRA_DESCRIPTOR "descriptors/ZEN.h"
//   #include "kernel/table_instance.h"
//
// (the descriptor after the kernels.h of the sets it names).
//
// A slot of precision p holds <slot>_<TARGET> when the target's set of that
// precision has a line for it (<SET>_LINES_<p> in kernel/<SET>/kernels.h)
// or the target has a kernel of its own for it; every other slot holds a
// trap of its own. The instance is constant-initialised data: it is valid
// before any constructor runs.
//
// Checked here at compile time: each precision's unroll widths come from
// its kernel set or, for a precision without one, the descriptor, every line of a precision's list is a
// slot of that precision, and the sets this header reads are those the
// build compiled (TESMIRA_BUILT_SET_<p>, written into the generated unit by
// cmake/TesmiraKernels.cmake from the same descriptor).
#pragma once
#ifndef TESMIRA_TARGET
#error "a table instance is compiled with TESMIRA_TARGET and TESMIRA_DESCRIPTOR set"
#endif
#include TESMIRA_DESCRIPTOR
#include "kernel/targets.h"
#include "runtime/target_table.h"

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

// The precision of each slot, from the table's lists by precision.
namespace tesmira::table_fill {
template <int Slot> constexpr unsigned slot_precision = 0;
#define TT_PRECISION_OF(p, name) \
  template <> constexpr unsigned slot_precision<::tesmira::slot_##name> = ::tesmira::targets::prec_bit_##p;
#define TT_PRECISION_s(name, T, fam) TT_PRECISION_OF(s, name)
#define TT_PRECISION_d(name, T, fam) TT_PRECISION_OF(d, name)
#define TT_PRECISION_c(name, T, fam) TT_PRECISION_OF(c, name)
#define TT_PRECISION_z(name, T, fam) TT_PRECISION_OF(z, name)
TT_SLOTS_s(TT_PRECISION_s) TT_SLOTS_OPEN_s(TT_PRECISION_s) TT_SLOTS_d(TT_PRECISION_d)
TT_SLOTS_c(TT_PRECISION_c) TT_SLOTS_z(TT_PRECISION_z)
}  // namespace tesmira::table_fill

// The lines of each precision's set that the target keeps, then its own
// kernels.
#define TT_SET_SLOT(p, slot)                                                  \
  static_assert(::tesmira::table_fill::slot_precision<::tesmira::slot_##slot> == \
                    ::tesmira::targets::prec_bit_##p,                         \
                "a line of the " #p " list of a kernel set is not a slot of that precision"); \
  TESMIRA_UNLESS_OWN(TESMIRA_TARGET, slot, TT_BIND(TESMIRA_TARGET, slot))
#define TT_SET_SLOT_s(slot, ...) TT_SET_SLOT(s, slot)
#define TT_SET_SLOT_d(slot, ...) TT_SET_SLOT(d, slot)
#define TT_SET_SLOT_c(slot, ...) TT_SET_SLOT(c, slot)
#define TT_SET_SLOT_z(slot, ...) TT_SET_SLOT(z, slot)
#define TT_OWN_SLOT(name, T, fam) \
  TESMIRA_IF_OWN(TESMIRA_TARGET, name, TT_BIND(TESMIRA_TARGET, name))
#define TT_NO_INT(name)

TESMIRA_SET_LINES(TESMIRA_TARGET, s)(TT_SET_SLOT_s)
TESMIRA_SET_LINES(TESMIRA_TARGET, d)(TT_SET_SLOT_d)
TESMIRA_SET_LINES(TESMIRA_TARGET, c)(TT_SET_SLOT_c)
TESMIRA_SET_LINES(TESMIRA_TARGET, z)(TT_SET_SLOT_z)
TESMIRA_TABLE(TT_NO_INT, TT_OWN_SLOT)

// The build compiled the sources of the same sets.
#define TT_SAME_SET(p)                                                        \
  static_assert(::tesmira::table_fill::same_text(TESMIRA_STR(TESMIRA_SET(TESMIRA_TARGET, p)), \
                                                 TESMIRA_BUILT_SET_##p),      \
                "the " #p " kernel set read from the descriptor differs from the one " \
                "the build compiled (is the set's kernels.h included?)");
namespace tesmira::table_fill {
constexpr bool same_text(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
}  // namespace tesmira::table_fill
TT_SAME_SET(s)
TT_SAME_SET(d)
TT_SAME_SET(c)
TT_SAME_SET(z)

// The set-up routine (runtime/setparam.h).
#define TT_SETUP_(TGT)                                                        \
  namespace tesmira {                                                         \
  void init_parameter_##TGT();                                                \
  }                                                                           \
  TT_SLOT_HOLDS(init_parameter, &::tesmira::init_parameter_##TGT)
#define TT_SETUP(TGT) TT_SETUP_(TGT)
TT_SETUP(TESMIRA_TARGET)

// The static integers: the descriptor's head, the unroll widths of each
// precision's set, and the descriptor's own unrolls for a precision without
// a set.
namespace tesmira::table_fill {
template <class D> constexpr targets::unroll_table stated_unrolls() {
  if constexpr (requires { D::unrolls; })
    return D::unrolls;
  else
    return {};
}
// The six blocks in the order of the record.
constexpr targets::unrolls& block(targets::unroll_table& t, int i) {
  switch (i) {
    case 0: return t.s;
    case 1: return t.d;
    case 2: return t.c;
    case 3: return t.c3m;
    case 4: return t.z;
    default: return t.z3m;
  }
}
#define TT_BLOCK_s 0
#define TT_BLOCK_d 1
#define TT_BLOCK_c 2
#define TT_BLOCK_c3m 3
#define TT_BLOCK_z 4
#define TT_BLOCK_z3m 5
struct unroll_sources {
  targets::unroll_table widths;
  bool from_set[6];
};
#define TT_SET_UNROLL(q, m_, n_, mn_) \
  u.widths.q = {m_, n_, mn_};         \
  u.from_set[TT_BLOCK_##q] = true;
constexpr unroll_sources set_unrolls = [] {
  unroll_sources u{};
  TESMIRA_SET_UNROLLS(TESMIRA_TARGET, s)(TT_SET_UNROLL)
  TESMIRA_SET_UNROLLS(TESMIRA_TARGET, d)(TT_SET_UNROLL)
  TESMIRA_SET_UNROLLS(TESMIRA_TARGET, c)(TT_SET_UNROLL)
  TESMIRA_SET_UNROLLS(TESMIRA_TARGET, z)(TT_SET_UNROLL)
  return u;
}();
#undef TT_SET_UNROLL
constexpr targets::unroll_table stated = stated_unrolls<TT_THIS>();
// Each precision block's widths come from exactly one place.
constexpr bool one_source(int i) {
  targets::unroll_table t = stated;
  const targets::unrolls& w = block(t, i);
  const bool said = w.m != 0 || w.n != 0 || w.mn != 0;
  return said != set_unrolls.from_set[i];
}
static_assert(one_source(0) && one_source(1) && one_source(2) && one_source(3) &&
                  one_source(4) && one_source(5),
              "a precision's unrolls are stated by the descriptor and by its kernel set, "
              "or by neither (the descriptor states them only for a precision without a set)");
constexpr targets::unroll_table table_unrolls = [] {
  targets::unroll_table t = stated, w = set_unrolls.widths;
  for (int i = 0; i < 6; ++i)
    if (set_unrolls.from_set[i]) block(t, i) = block(w, i);
  return t;
}();
// The Level-1 split word (runtime/level1_splits.h) in the last spare
// integer, from the descriptor's threads_level1.
template <class D> constexpr int split_word() {
  if constexpr (requires { D::threads_level1; })
    return level1_split_word(D::threads_level1);
  else
    return 0;
}
static_assert(split_word<TT_THIS>() >= 0,
              "a Level-1 split length of threads_level1 is neither 0 nor a power of ten "
              "from 10 to 10^7");
static_assert(TT_THIS::head.spare[3] == 0,
              "the last spare integer carries the Level-1 split word (threads_level1)");
constexpr table_ints ints = [] {
  table_ints t = targets::make_ints(TT_THIS::head, table_unrolls);
  t.spare_int_3 = split_word<TT_THIS>();
  return t;
}();
}  // namespace tesmira::table_fill

// The precisions selection counts as built (the target's record, from the
// sets' lists: kernel/targets.h) are those whose every slot this table
// fills.
namespace tesmira::table_fill {
#define TT_FILLED(name, T, fam) \
  &&slot_fn<TT_TARGET_ID(TESMIRA_TARGET), ::tesmira::slot_##name>::bound
#define TT_FILLED_BIT(p) ((true TT_SLOTS_##p(TT_FILLED)) ? unsigned(::tesmira::targets::prec_bit_##p) : 0u)
static_assert(TESMIRA_BUILT_PRECISIONS(TESMIRA_TARGET) ==
                  (TT_FILLED_BIT(s) | TT_FILLED_BIT(d) | TT_FILLED_BIT(c) | TT_FILLED_BIT(z)),
              "the precisions counted as built differ from those the table fills "
              "(a kernel of the target's own fills a slot its set leaves open?)");
#undef TT_FILLED_BIT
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
#define TT_INIT_I(name) .name = tesmira::table_fill::ints.name,
#define TT_INIT_S(name, T, fam) \
  .name = tesmira::table_fill::slot_fn<TT_TARGET_ID(TESMIRA_TARGET), tesmira::slot_##name>::value,
#define TT_INSTANCE_(TGT)                                                     \
  extern "C" {                                                                \
  constinit TESMIRA_VISIBLE tesmira::target_table kolvane_##TGT = {           \
      TESMIRA_TABLE(TT_INIT_I, TT_INIT_S)};                                   \
  }
#define TT_INSTANCE(TGT) TT_INSTANCE_(TGT)
TT_INSTANCE(TESMIRA_TARGET)
