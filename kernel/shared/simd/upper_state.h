// The clear of the upper halves' in-use mark before legacy-SSE work
// (runtime/vector_state.h says why). Compiled with AVX the code is VEX or
// EVEX encoded, which the mark does not slow: then nothing is done.
//
// TESMIRA_SSE_SET_KERNEL(slot, family, T, impl) is TESMIRA_SET_KERNEL
// (kernel/shared/kernel_export.h) with the clear on entry: the SSE sets
// export every slot through it, so that whichever kernel a call reaches
// first runs, and leaves the rest of the call to run, with the mark clear.
#pragma once
#include "runtime/vector_state.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace simd {

__attribute__((always_inline)) inline void sse_clear_upper() {
#ifndef __AVX__
  if (::tesmira::vector_upper_live) ::tesmira::clear_vector_upper_now();
#endif
}

}  // namespace simd
}  // namespace TESMIRA_KNS

// The kernel runs in a function of its own, entered after the clear: the
// clear is a call, which may change every caller-saved register, and inlined
// into the kernel it would move the kernel's own values into other registers
// for the whole kernel; this way the kernel's code is what it was without
// the clear, and only the arguments are kept around the call, when it is
// made.
#define TESMIRA_SSE_CLEARED(...)                                    \
  [](auto... arg) {                                                  \
    ::TESMIRA_KNS::simd::sse_clear_upper();                          \
    return [](auto... a) __attribute__((noinline)) {                 \
      return __VA_ARGS__(a...);                                      \
    }(arg...);                                                       \
  }
#define TESMIRA_SSE_SET_KERNEL(slot, fam, T, ...) \
  TESMIRA_SET_KERNEL(slot, fam, T, TESMIRA_SSE_CLEARED(__VA_ARGS__))
// The same around the sdsdot_k twin of a dsdot_k line
// (TESMIRA_SDSDOT_KERNEL, kernel/shared/kernel_export.h).
#define TESMIRA_SSE_SDSDOT_KERNEL(slot, fam, T, ...) \
  TESMIRA_SDSDOT_KERNEL(slot, fam, T, TESMIRA_SSE_CLEARED(__VA_ARGS__))
