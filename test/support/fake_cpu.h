// A processor described in a few fields, served through a processor_source,
// so that target selection and the block-size set-up can be run for any
// processor without having it.
#pragma once
#include <cstdint>
#include <cstring>

#include "runtime/cpu_probe.h"

namespace tesmira::testing {

// What the processor offers and the operating system enables, level by
// level; each level includes the ones before it.
enum feature_level : int {
  no_avx,        // SSE to SSE4.2 (SSE3, SSSE3, SSE4.1, SSE4.2, POPCNT)
  has_avx,       // XSAVE, OSXSAVE, AVX; XCR0 SSE+AVX state
  has_avx2,      // + AVX2 and FMA3
  has_avx512,    // + AVX-512 F, DQ, CD, BW, VL; XCR0 opmask and ZMM state
  has_bf16,      // + AVX-512 BF16
  has_amx,       // + AMX-BF16, tiles, tile state supported
};

struct fake_cpu {
  char vendor[13] = "GenuineIntel";
  std::uint32_t max_leaf = 0x20;
  unsigned family = 6, model = 0, ext_model = 0, ext_family = 0;
  // Registers as the levels above set them; tests may change single bits.
  std::uint32_t leaf1_ecx = 0;
  std::uint32_t leaf7_ebx = 0, leaf7_edx = 0, leaf7_1_eax = 0, leafd_eax = 0;
  std::uint64_t xcr0 = 0x3;
  std::uint32_t ext_max = 0x80000008u;  // leaf 0x80000000 EAX
  std::uint32_t ext1_edx = 0;           // leaf 0x80000001 EDX
  std::uint32_t ext1_ecx = 0;           // leaf 0x80000001 ECX (bit 6: SSE4a, 16: FMA4)
  unsigned l2_kb = 1024;                // leaf 0x80000006 ECX bits 16-31

  fake_cpu& vendor_is(const char* v) {
    std::memset(vendor, 0, sizeof vendor);
    std::strncpy(vendor, v, 12);
    return *this;
  }
  fake_cpu& id(unsigned fam, unsigned ext_mod, unsigned mod, unsigned ext_fam = 0) {
    family = fam, ext_model = ext_mod, model = mod, ext_family = ext_fam;
    return *this;
  }
  fake_cpu& features(feature_level f) {
    leaf1_ecx = 0, leaf7_ebx = 0, leaf7_edx = 0, leaf7_1_eax = 0, leafd_eax = 0;
    xcr0 = 0x3;
    leaf1_ecx |= (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 23);
    if (f >= has_avx) leaf1_ecx |= (1u << 26) | (1u << 27) | (1u << 28), xcr0 |= 0x4;
    if (f >= has_avx2) leaf7_ebx |= 1u << 5, leaf1_ecx |= 1u << 12;
    if (f >= has_avx512)
      leaf7_ebx |= (1u << 16) | (1u << 17) | (1u << 28) | (1u << 30) | (1u << 31), xcr0 |= 0xe0;
    if (f >= has_bf16) leaf7_1_eax |= 1u << 5;
    if (f >= has_amx) leaf7_edx |= (1u << 22) | (1u << 24), leafd_eax |= (1u << 17) | (1u << 18);
    return *this;
  }
  // The processor has the instructions but the operating system keeps the
  // given XCR0 state bits off.
  fake_cpu& os_disables(std::uint64_t xcr0_bits) {
    xcr0 &= ~xcr0_bits;
    return *this;
  }

  processor_source source() const { return {&fake_cpuid, &fake_xgetbv, this}; }

 private:
  static cpuid_regs fake_cpuid(const void* ctx, std::uint32_t leaf, std::uint32_t sub) {
    const fake_cpu& c = *static_cast<const fake_cpu*>(ctx);
    cpuid_regs r{};
    switch (leaf) {
      case 0:
        r.eax = c.max_leaf;
        std::memcpy(&r.ebx, c.vendor + 0, 4);
        std::memcpy(&r.edx, c.vendor + 4, 4);
        std::memcpy(&r.ecx, c.vendor + 8, 4);
        break;
      case 1:
        r.eax = (c.ext_family & 0xff) << 20 | (c.ext_model & 0xf) << 16 |
                (c.family & 0xf) << 8 | (c.model & 0xf) << 4;
        r.ecx = c.leaf1_ecx;
        r.edx = 0x178bfbffu;  // SSE, SSE2 and the rest of the old baseline
        break;
      case 7:
        if (sub == 0) r.eax = 1, r.ebx = c.leaf7_ebx, r.edx = c.leaf7_edx;
        if (sub == 1) r.eax = c.leaf7_1_eax;
        break;
      case 0xd:
        if (sub == 0) r.eax = c.leafd_eax | 0x3 | (c.xcr0 & 0xe4);
        break;
      case 0x80000000u:
        r.eax = c.ext_max;
        break;
      case 0x80000001u:
        r.edx = c.ext1_edx;
        r.ecx = c.ext1_ecx;
        break;
      case 0x80000006u:
        r.ecx = (c.l2_kb & 0xffffu) << 16 | 0x40;
        break;
      default:
        break;
    }
    return r;
  }
  static std::uint64_t fake_xgetbv(const void* ctx, std::uint32_t reg) {
    const fake_cpu& c = *static_cast<const fake_cpu*>(ctx);
    return reg == 0 ? c.xcr0 : 0;
  }
};

// Makes `cpu` the processor the runtime sees for the life of the guard.
class use_fake_cpu {
 public:
  explicit use_fake_cpu(const fake_cpu& cpu) : src_(cpu.source()) {
    set_processor_source(&src_);
  }
  ~use_fake_cpu() { set_processor_source(nullptr); }
  use_fake_cpu(const use_fake_cpu&) = delete;
  use_fake_cpu& operator=(const use_fake_cpu&) = delete;

 private:
  processor_source src_;
};

}  // namespace tesmira::testing
