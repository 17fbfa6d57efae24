// Every Fortran-style name the library exports, called exactly as a C caller
// calls it: the documented arguments only (no hidden string lengths), the
// ones past the sixth on the stack, and eight canary words right above the
// last of them. A callee may change its own argument slots, but not the
// caller's frame above them, and it must give back the callee-saved
// registers (rbx, rbp, r12-r15), the stack pointer, the MXCSR and x87
// control words and a clear direction flag. A small assembly trampoline
// sets all of this up, makes the call and records what it finds afterwards.
//
// The names come from the library's own dynamic symbol table: every defined
// function whose name ends in '_', less those of the reference LAPACK code
// built into the library. Each one needs a line in
// `argument_shapes` (abi/fortran_calls.h), or the test fails and names it, so a routine
// added later cannot go unchecked.
//
// Adding a family: one line in argument_shapes (abi/fortran_calls.h).
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "abi/fortran_calls.h"

namespace {

struct canary_frame {
  std::uint64_t regs_in[6];  // rbx, rbp, r12, r13, r14, r15 for the callee
  std::uint64_t regs_out[6];
  std::uint64_t canary_in[8];  // the words above the last stack argument
  std::uint64_t canary_out[8];
  std::uint32_t mxcsr_in, mxcsr_out;
  std::uint16_t x87_in, x87_out;
  std::uint32_t unused;
  std::uint64_t rsp_before, rsp_after;
  std::uint64_t rflags_out;
};
static_assert(offsetof(canary_frame, regs_out) == 48);
static_assert(offsetof(canary_frame, canary_in) == 96);
static_assert(offsetof(canary_frame, canary_out) == 160);
static_assert(offsetof(canary_frame, mxcsr_in) == 224);
static_assert(offsetof(canary_frame, x87_in) == 232);
static_assert(offsetof(canary_frame, rsp_before) == 240);
static_assert(offsetof(canary_frame, rflags_out) == 256);

}  // namespace

// canary_call(fn, args, nargs, frame): calls fn with args[0..nargs) as
// 64-bit integer-class arguments (args has at least six entries), al = 0.
// The frame's own stack pointer is kept in a static word, so one call runs
// at a time.
extern "C" void canary_call(const void* fn, const std::uint64_t* args,
                            std::uint64_t nargs, canary_frame* frame);
// Faulty callees for the harness's own check: one stores into the first
// word above seven stack arguments (what a 13-argument routine with two
// hidden lengths declared may do), one changes rbx and r15, one returns at once.
extern "C" void canary_bad_slot();
extern "C" void canary_bad_regs();
extern "C" void canary_clean();

asm(R"(
  .text
  .p2align 4
  .globl canary_call
  .hidden canary_call
  .type canary_call, @function
canary_call:
  push %rbx
  push %rbp
  push %r12
  push %r13
  push %r14
  push %r15
  sub $24, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  mov %rcx, 8(%rsp)
  mov %rsp, canary_saved_rsp(%rip)
  mov %rdi, %r11
  mov %rsi, %r10
  # r9 = number of stack arguments
  xor %eax, %eax
  mov %rdx, %r9
  sub $6, %r9
  cmovb %rax, %r9
  # room for them and the eight canaries, the call's rsp 16-aligned
  lea 79(,%r9,8), %rax
  and $-16, %rax
  sub %rax, %rsp
  xor %eax, %eax
1:
  cmp %r9, %rax
  jae 2f
  mov 48(%r10,%rax,8), %rdx
  mov %rdx, (%rsp,%rax,8)
  inc %rax
  jmp 1b
2:
  lea (%rsp,%r9,8), %rdx
  mov %rdx, canary_words(%rip)
  xor %eax, %eax
3:
  mov 96(%rcx,%rax,8), %r8
  mov %r8, (%rdx,%rax,8)
  inc %rax
  cmp $8, %rax
  jb 3b
  mov %rsp, 240(%rcx)
  ldmxcsr 224(%rcx)
  fldcw 232(%rcx)
  mov 0(%rcx), %rbx
  mov 8(%rcx), %rbp
  mov 16(%rcx), %r12
  mov 24(%rcx), %r13
  mov 32(%rcx), %r14
  mov 40(%rcx), %r15
  mov 0(%r10), %rdi
  mov 8(%r10), %rsi
  mov 16(%r10), %rdx
  mov 24(%r10), %rcx
  mov 32(%r10), %r8
  mov 40(%r10), %r9
  xor %eax, %eax
  call *%r11
  mov canary_saved_rsp(%rip), %r11
  mov 8(%r11), %r11
  mov %rbx, 48(%r11)
  mov %rbp, 56(%r11)
  mov %r12, 64(%r11)
  mov %r13, 72(%r11)
  mov %r14, 80(%r11)
  mov %r15, 88(%r11)
  mov %rsp, 248(%r11)
  stmxcsr 228(%r11)
  fnstcw 234(%r11)
  pushfq
  popq 256(%r11)
  mov canary_words(%rip), %rdx
  xor %eax, %eax
4:
  mov (%rdx,%rax,8), %r8
  mov %r8, 160(%r11,%rax,8)
  inc %rax
  cmp $8, %rax
  jb 4b
  mov canary_saved_rsp(%rip), %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  add $24, %rsp
  pop %r15
  pop %r14
  pop %r13
  pop %r12
  pop %rbp
  pop %rbx
  ret
  .size canary_call, .-canary_call

  .p2align 4
  .globl canary_bad_slot
  .hidden canary_bad_slot
  .type canary_bad_slot, @function
canary_bad_slot:
  movq $0, 64(%rsp)
  ret
  .size canary_bad_slot, .-canary_bad_slot

  .p2align 4
  .globl canary_bad_regs
  .hidden canary_bad_regs
  .type canary_bad_regs, @function
canary_bad_regs:
  xor %ebx, %ebx
  add $1, %r15
  ret
  .size canary_bad_regs, .-canary_bad_regs

  .p2align 4
  .globl canary_clean
  .hidden canary_clean
  .type canary_clean, @function
canary_clean:
  ret
  .size canary_clean, .-canary_clean

  .bss
  .p2align 3
canary_saved_rsp:
  .zero 8
canary_words:
  .zero 8
  .text
)");

namespace {

// What a call changed that it must not have; empty when nothing.
std::string check_frame(const canary_frame& f) {
  static const char* const reg_names[6] = {"rbx", "rbp", "r12", "r13", "r14", "r15"};
  std::ostringstream out;
  for (int r = 0; r < 6; ++r)
    if (f.regs_out[r] != f.regs_in[r]) out << " " << reg_names[r] << " changed;";
  for (int w = 0; w < 8; ++w)
    if (f.canary_out[w] != f.canary_in[w])
      out << " caller's stack word " << w << " above the arguments overwritten;";
  if (f.rsp_after != f.rsp_before) out << " stack pointer not restored;";
  // MXCSR control bits (masks, rounding, flush/denormal modes); the status
  // flags below bit 6 may change.
  if ((f.mxcsr_out & ~0x3Fu) != (f.mxcsr_in & ~0x3Fu)) out << " MXCSR control changed;";
  if (f.x87_out != f.x87_in) out << " x87 control word changed;";
  if (f.rflags_out & (1u << 10)) out << " direction flag left set;";
  return out.str();
}

canary_frame fresh_frame() {
  canary_frame f{};
  for (int r = 0; r < 6; ++r) f.regs_in[r] = 0x5eed000000000000ull + 0x1111 * (r + 1);
  for (int w = 0; w < 8; ++w) f.canary_in[w] = 0xc0ffee00deadbe00ull + w;
  f.mxcsr_in = _mm_getcsr();
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  f.x87_in = cw;
  return f;
}

// The harness itself: a store above the arguments and clobbered registers
// are seen, a clean callee passes, with no, few and seven stack arguments.
TEST(FortranCanary, HarnessSeesFaults) {
  const struct {
    void (*fn)();
    std::uint64_t nargs;
    const char* want;  // a fragment of the report, or "" for none
  } cases[] = {
      {canary_clean, 0, ""},
      {canary_clean, 9, ""},
      {canary_clean, 13, ""},
      {canary_bad_slot, 13, "stack word 0 above"},
      {canary_bad_slot, 12, "stack word 1 above"},
      {canary_bad_regs, 2, "rbx changed; r15 changed;"},
  };
  std::vector<std::uint64_t> args(16, 0);
  for (const auto& c : cases) {
    canary_frame f = fresh_frame();
    canary_call(reinterpret_cast<const void*>(c.fn), args.data(), c.nargs, &f);
    const std::string report = check_frame(f);
    if (*c.want == '\0')
      EXPECT_EQ(report, "") << c.nargs << " arguments";
    else
      EXPECT_NE(report.find(c.want), std::string::npos) << report;
  }
}

TEST(FortranCanary, EveryExportedFortranStyleName) {
  std::string path, error;
  ASSERT_TRUE(tesmira_test::library_file(path));
  const std::vector<std::string> names = exported_fortran_names(path, error);
  ASSERT_TRUE(error.empty()) << error;
  const std::vector<std::string> reference = reference_names(error);
  ASSERT_TRUE(error.empty()) << error;
  void* lib = dlopen(path.c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();

  std::vector<std::string> unlisted, checked;
  for (const std::string& name : names) {
    bool skip = std::binary_search(reference.begin(), reference.end(), name);
    for (const std::string& n : not_fortran_style) skip = skip || name == n;
    if (skip) continue;
    const shape_line* line = nullptr;
    for (const shape_line& l : argument_shapes) {
      if (!matches(l.pattern, name)) continue;
      EXPECT_EQ(line, nullptr) << name << " matches both " << line->pattern
                               << " and " << l.pattern;
      line = &l;
    }
    if (line == nullptr) {
      unlisted.push_back(name);
      continue;
    }
    const void* fn = dlsym(lib, name.c_str());
    ASSERT_NE(fn, nullptr) << name;
    argument_set args(line->shape);
    const std::uint64_t nargs = args.words.size();
    args.words.resize(std::max<std::size_t>(nargs, 6), 0);
    canary_frame f = fresh_frame();
    canary_call(fn, args.words.data(), nargs, &f);
    const std::string report = check_frame(f);
    EXPECT_EQ(report, "") << name << " called with " << nargs << " arguments:" << report;
    checked.push_back(name);
  }
  std::string missing;
  for (const std::string& n : unlisted) missing += " " + n;
  EXPECT_TRUE(unlisted.empty())
      << "exported Fortran-style names without a line in argument_shapes:" << missing;
  // The symbol reader found the names every build exports.
  for (const char* name : {"dgemm_", "daxpy_", "lsame_", "xerbla_"})
    EXPECT_NE(std::find(checked.begin(), checked.end(), name), checked.end()) << name;
  std::printf("%zu Fortran-style names checked\n", checked.size());
}

}  // namespace
