// Exporting a kernel under its table name. A kernel source is compiled once
// per target with that target's instruction-set flags and with
//   TESMIRA_TARGET  the target's name (HASWELL)
//   TESMIRA_KNS     a namespace of that target's own (tesmira_k_HASWELL)
// so that kernel templates instantiated for one target are never shared with
// another, and with
//   TESMIRA_DESCRIPTOR  "descriptors/<TARGET>.h", which the build generates:
//                       the target's descriptor after the kernels.h of the
//                       sets it names
// TESMIRA_KERNEL(slot, family, T, impl) defines the exported
// function <slot>_<TARGET> with the family's argument list, forwarding to
// impl; the declaration from the slot's own type makes a family that does not
// match the slot a compile error.
//
// TESMIRA_SET_KERNEL(slot, family, T, impl) is a line of one of the target's
// kernel sets (kernel/<SET>/kernels.h): the same export, unless the target's
// descriptor says it has a kernel of its own for the slot.
#pragma once
#include "include/tesmira_export.h"
#include "kernel/target_def.h"
#include "runtime/target_table.h"

#if !defined(TESMIRA_TARGET) || !defined(TESMIRA_DESCRIPTOR)
#error "kernel sources are compiled with TESMIRA_TARGET and TESMIRA_DESCRIPTOR set"
#endif
// The target's own descriptor, after the kernel sets it names; no other
// target's, so that editing one descriptor rebuilds only the kernels of
// that target.
#include TESMIRA_DESCRIPTOR

#define TK_CAT2(a, b) a##b
#define TK_CAT(a, b) TK_CAT2(a, b)
#define TESMIRA_KNAME(slot) TK_CAT(TK_CAT(slot, _), TESMIRA_TARGET)

#define TESMIRA_KERNEL(slot, fam, T, ...)                                   \
  extern "C" ::tesmira::slot_type<::tesmira::slot_##slot> TESMIRA_KNAME(slot); \
  extern "C" TESMIRA_VISIBLE TF_##fam##_RET(T) TESMIRA_KNAME(slot)           \
      TF_##fam##_PARAMS(T) {                                                 \
    return __VA_ARGS__ TF_##fam##_ARGS;                                      \
  }

#define TESMIRA_SET_KERNEL(slot, fam, T, ...) \
  TESMIRA_UNLESS_OWN(TESMIRA_TARGET, slot, TESMIRA_KERNEL(slot, fam, T, __VA_ARGS__))

// sdsdot_k_<TARGET>: the kernel of a set's dsdot_k line exported a second
// time under its own name, which no slot holds (the sdsdot entry points go
// through the dsdot_k slot). Expanded over that one line.
#define TESMIRA_SDSDOT_KERNEL(slot, fam, T, ...)                                          \
  static_assert(::tesmira::slot_##slot == ::tesmira::slot_dsdot_k, "the dsdot_k line"); \
  extern "C" TESMIRA_VISIBLE TF_dsdot_RET(float) TESMIRA_KNAME(sdsdot_k)                   \
      TF_dsdot_PARAMS(float) {                                                             \
    return __VA_ARGS__ TF_dsdot_ARGS;                                                      \
  }
