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

// Prefetch policies of the streaming kernels that take one: read(p) and
// write(p) ask for both 64-byte lines of the 128-byte block five blocks
// past p (640 and 704 bytes on), for reading or for writing. ahead_none
// issues nothing.
struct ahead_none {
  static void read(const void*) {}
  static void write(const void*) {}
};
struct ahead_amd {
  __attribute__((always_inline)) static void read(const void* p) {
    prefetch_amd(static_cast<const char*>(p) + 640);
    prefetch_amd(static_cast<const char*>(p) + 704);
  }
  __attribute__((always_inline)) static void write(const void* p) {
    prefetchw_amd(static_cast<const char*>(p) + 640);
    prefetchw_amd(static_cast<const char*>(p) + 704);
  }
};

}  // namespace simd
}  // namespace TESMIRA_KNS
