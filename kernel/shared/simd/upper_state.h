// The clear of the upper halves' in-use mark before legacy-SSE work
// (runtime/vector_state.h says why). Compiled with AVX the code is VEX or
// EVEX encoded, which the mark does not slow: then nothing is done.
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
