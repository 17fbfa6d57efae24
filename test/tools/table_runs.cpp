// Prints which build's library runs each kernel table on a processor given
// by its /proc/cpuinfo flag line (the arguments, or one line on stdin):
//   emulation-build <0|1>
//   <TABLE> <production 0|1> <emulation 0|1>
// by the library's own reading: the processor is described to the runtime
// bit by bit as CPUID and XGETBV would report it, and the runtime's
// kernels_execute_in decides, for the build whose AVX-512
// and FMA4 kernels are native and for the one where they are emulated. The
// emulation build itself runs where the processor offers its own code's
// class (avx2). test/scripts/check_registration.py compares this with where
// CTest registers each table's tests.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/dynamic.h"
#include "runtime/target_registry.h"
#include "support/fake_cpu.h"
#include "tesmira_isa_needs.h"

namespace {

using tesmira::testing::fake_cpu;

// Where CPUID reports each flag, and the register state XGETBV shows with it.
struct flag_bit {
  const char* flag;
  std::uint32_t fake_cpu::*reg;
  int bit;
  std::uint64_t xcr0;
};
const flag_bit kFlags[] = {
    {"pni", &fake_cpu::leaf1_ecx, 0, 0},
    {"ssse3", &fake_cpu::leaf1_ecx, 9, 0},
    {"fma", &fake_cpu::leaf1_ecx, 12, 0},
    {"sse4_1", &fake_cpu::leaf1_ecx, 19, 0},
    {"sse4_2", &fake_cpu::leaf1_ecx, 20, 0},
    {"popcnt", &fake_cpu::leaf1_ecx, 23, 0},
    {"xsave", &fake_cpu::leaf1_ecx, 26, 0},
    // Linux lists avx only where the kernel enables its state (OSXSAVE).
    {"avx", &fake_cpu::leaf1_ecx, 28, 0x6},
    {"avx2", &fake_cpu::leaf7_ebx, 5, 0},
    {"avx512f", &fake_cpu::leaf7_ebx, 16, 0xe0},
    {"avx512dq", &fake_cpu::leaf7_ebx, 17, 0xe0},
    {"avx512cd", &fake_cpu::leaf7_ebx, 28, 0xe0},
    {"avx512bw", &fake_cpu::leaf7_ebx, 30, 0xe0},
    {"avx512vl", &fake_cpu::leaf7_ebx, 31, 0xe0},
    {"avx512_bf16", &fake_cpu::leaf7_1_eax, 5, 0},
    {"sse4a", &fake_cpu::ext1_ecx, 6, 0},
    {"fma4", &fake_cpu::ext1_ecx, 16, 0},
};

fake_cpu from_flags(const std::vector<std::string>& flags) {
  fake_cpu c;
  for (const std::string& f : flags)
    for (const flag_bit& b : kFlags)
      if (f == b.flag) {
        c.*b.reg |= 1u << b.bit;
        c.xcr0 |= b.xcr0;
        if (b.xcr0 & 0x4) c.leaf1_ecx |= 1u << 27;  // OSXSAVE
      }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> flags;
  std::string line;
  for (int i = 1; i < argc; ++i) line += std::string(argv[i]) + " ";
  if (argc < 2) std::getline(std::cin, line);
  std::istringstream words(line);
  for (std::string w; words >> w;) flags.push_back(w);

  const fake_cpu cpu = from_flags(flags);
  const unsigned offers = tesmira::processor_offers(cpu.source());
  unsigned emulation_build_needs = tesmira::targets::need_unknown;
  {
    using namespace tesmira::targets;
#define TR_AVX2_ROW(name, needs, emulated_needs) \
  if (std::strcmp(#name, "avx2") == 0) emulation_build_needs = needs;
    TESMIRA_ISA_CLASS_NEEDS(TR_AVX2_ROW)
#undef TR_AVX2_ROW
  }
  const bool emulation_runs = (emulation_build_needs & ~offers) == 0;
  std::printf("emulation-build %d\n", emulation_runs ? 1 : 0);
  for (int t = 0; t < tesmira::filled_target_count; ++t) {
    const bool production = tesmira::kernels_execute_in(cpu.source(), t, false);
    const bool emulation = tesmira::kernels_execute_in(cpu.source(), t, true);
    std::printf("%s %d %d\n", tesmira::target_name(t), production ? 1 : 0, emulation ? 1 : 0);
  }
  return 0;
}
