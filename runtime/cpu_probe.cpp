/*
 * Runs cpuid and xgetbv on the real processor and serves them through one switchable source
 * pointer.
 */
#include "runtime/cpu_probe.h"

#include <cpuid.h>

namespace tesmira {
namespace {

cpuid_regs native_cpuid(const void*, std::uint32_t leaf, std::uint32_t subleaf) {
  cpuid_regs r{};
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

std::uint64_t native_xgetbv(const void*, std::uint32_t reg) {
  // xgetbv faults unless the OS has enabled it (OSXSAVE, cpuid 1 ecx bit 27).
  cpuid_regs r = native_cpuid(nullptr, 1, 0);
  // Zero reads as no state enabled, so a test like (xcr(0) & 6) == 6 fails.
  if (!(r.ecx & (1u << 27))) return 0;
  std::uint32_t lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(reg));
  // Widened first, since shifting a 32-bit value by 32 is undefined.
  return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

// Constant-initialized, so static constructors elsewhere can already use it.
constinit const processor_source native_source = {native_cpuid, native_xgetbv,
                                                   nullptr};
constinit const processor_source* current_source = nullptr;

}  // namespace

const processor_source& native_processor() { return native_source; }

const processor_source& current_processor() {
  return current_source ? *current_source : native_source;
}

// Keeps the pointer, not a copy: *src must outlive its use here.
void set_processor_source(const processor_source* src) { current_source = src; }

}  // namespace tesmira
