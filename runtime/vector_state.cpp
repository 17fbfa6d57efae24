// The AVX register state's presence, and its clear (runtime/vector_state.h).
#include "runtime/vector_state.h"

#include "runtime/cpu_probe.h"

namespace tesmira {
namespace {

// AVX (cpuid 1 ecx bit 28) with the system's XSAVE (bit 27) and both the SSE
// and the AVX state enabled in XCR0 (bits 1 and 2). The native processor,
// never a test's description of one: what counts is the instruction.
int probe_vector_upper() {
  const processor_source& p = native_processor();
  const cpuid_regs r = p.query(1);
  if (!(r.ecx & (1u << 27)) || !(r.ecx & (1u << 28))) return 0;
  return (p.xcr(0) & 6) == 6 ? 1 : 0;
}

}  // namespace

int vector_upper_live = probe_vector_upper();

void clear_vector_upper_now() { __asm__ volatile("vzeroupper" ::: "memory"); }

}  // namespace tesmira
