// Where the runtime learns about the processor: cpuid leaves and xgetbv.
// Target selection and the blocking set-up read the processor only through a
// processor_source, so tests can describe any processor without having it.
#pragma once
#include <cstdint>

namespace tesmira {

struct cpuid_regs {
  std::uint32_t eax, ebx, ecx, edx;
};

struct processor_source {
  cpuid_regs (*cpuid)(const void* ctx, std::uint32_t leaf, std::uint32_t subleaf);
  std::uint64_t (*xgetbv)(const void* ctx, std::uint32_t reg);
  const void* ctx;

  cpuid_regs query(std::uint32_t leaf, std::uint32_t subleaf = 0) const {
    return cpuid(ctx, leaf, subleaf);
  }
  std::uint64_t xcr(std::uint32_t reg) const { return xgetbv(ctx, reg); }
};

// The processor this code runs on.
const processor_source& native_processor();

// The source the runtime uses: the native one unless a test replaced it.
const processor_source& current_processor();
// Replaces the source (null restores the native one). For tests only.
void set_processor_source(const processor_source* src);

}  // namespace tesmira
