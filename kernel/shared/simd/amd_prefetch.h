// The AMD prefetch instructions: PREFETCH (read) and PREFETCHW (write
// intent). GCC emits PREFETCH for a read prefetch only on processors
// without the SSE prefetches, and PREFETCHW only with -mprfchw, so both are
// written out here. Neither faults on any address, and no result depends
// on them.
#pragma once

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace simd {

__attribute__((always_inline)) inline void prefetch_amd(const void* p) {
  __asm__ volatile("prefetch %0" : : "m"(*static_cast<const char*>(p)));
}
__attribute__((always_inline)) inline void prefetchw_amd(const void* p) {
  __asm__ volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
}

}  // namespace simd
}  // namespace TESMIRA_KNS
