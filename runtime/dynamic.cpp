// Processor target selection: the rules that map a processor (vendor,
// family, model and what the processor and the operating system allow) or a
// TESMIRA_CORETYPE name to one of the tables, and the store into `kolvane`.
#include "runtime/dynamic.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/errors.h"

namespace tesmira {
namespace {

// ---------------------------------------------------------------- features

bool bit(std::uint32_t v, int b) { return (v >> b) & 1u; }

// Display names of the targets, by id, from the registry: TESMIRA_CORETYPE
// names a target by its display name.
constexpr const char* display_names[target_count] = {
#define TT_DISPLAY_NAME(t, name) #name,
    TESMIRA_TARGET_NAMES(TT_DISPLAY_NAME)
#undef TT_DISPLAY_NAME
};

// Other processor names TESMIRA_CORETYPE accepts, and the target each
// selects.
constexpr struct {
  const char* name;
  int target;
} processor_names[] = {
    {"Atom", target_NEHALEM},   {"Penryn", target_CORE2},  {"Dunnington", target_CORE2},
    {"Opteron", target_CORE2},  {"Opteron_SSE3", target_CORE2}, {"Nano", target_NEHALEM},
    {"Bobcat", target_CORE2}};

constexpr const char w_avx[] =
    "Tesmira : Your OS does not support AVX instructions. Tesmira is using "
    "Nehalem kernels as a fallback, which may give poorer performance.\n";
constexpr const char w_avx2[] =
    "Tesmira : Your OS does not support AVX2 instructions. Tesmira is using "
    "Sandybridge kernels as a fallback, which may give poorer performance.\n";
constexpr const char w_avx512[] =
    "Tesmira : Your OS does not support AVX512VL instructions. Tesmira is using "
    "Haswell kernels as a fallback, which may give poorer performance.\n";
constexpr const char w_barcelona[] =
    "Tesmira : Your OS does not support AVX instructions. Tesmira is using "
    "Barcelona kernels as a fallback, which may give poorer performance.\n";

// Same letters and length, ignoring ASCII case, over at most 20 characters.
bool same_name(const char* value, const char* name) {
  for (int i = 0; i < 20; ++i) {
    unsigned char a = static_cast<unsigned char>(value[i]);
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    if (a != b) return false;
    if (a == 0) return true;
  }
  return true;
}

// ---------------------------------------------------------------- rules

// One run of the decision: the processor, and the notices written so far.
struct decider {
  const processor_source& cpu;
  target_decision& out;

  int warn(const char* text, int result) {
    note(1, text);
    return result;
  }
  void note(int level, const char* text) {
    if (out.notice_count >= int(sizeof out.notices / sizeof out.notices[0])) return;
    selection_notice& n = out.notices[out.notice_count++];
    n.level = level;
    std::snprintf(n.text, sizeof n.text, "%s", text);
  }

  bool avx() const { return avx_usable(cpu); }
  bool avx2() const { return avx2_usable(cpu); }
  bool avx512() const { return avx512_usable(cpu); }
  bool bf16() const { return avx512_bf16_usable(cpu); }
  bool amx() const { return amx_bf16_usable(cpu); }

  // Whether the processor and the operating system allow a target's kernels
  // by the features the rules test; the targets below SANDYBRIDGE need none
  // of them.
  bool feature_tested(int t) const {
    return t == target_SAPPHIRERAPIDS || t == target_COOPERLAKE || t == target_SKYLAKEX ||
           t == target_HASWELL || t == target_SANDYBRIDGE;
  }
  bool allowed(int t) const {
    switch (t) {
      case target_SAPPHIRERAPIDS: return amx();
      case target_COOPERLAKE: return bf16();
      case target_SKYLAKEX: return avx512();
      case target_HASWELL: return avx2();
      case target_SANDYBRIDGE: return avx();
      default: return true;
    }
  }
  // Target t, or the first target down its fallback chain (its descriptor)
  // that the processor allows. A step down to SANDYBRIDGE says that AVX2 is
  // missing, to NEHALEM that AVX is; reaching HASWELL says that AVX-512 VL is
  // missing when `warned`.
  int chain_from(int t, bool warned) {
    const fallback_chain& down = fallback_chain_of(t);
    for (int i = -1; i < down.count; ++i) {
      const int c = i < 0 ? t : down.targets[i];
      if (!allowed(c)) continue;
      if (c == target_HASWELL && warned) return warn(w_avx512, c);
      if (i >= 0 && c == target_SANDYBRIDGE) return warn(w_avx2, c);
      if (i >= 0 && c == target_NEHALEM) return warn(w_avx, c);
      return c;
    }
    return t;
  }
  int sandybridge_chain() { return chain_from(target_SANDYBRIDGE, false); }
  int haswell_chain(bool warned) { return chain_from(target_HASWELL, warned); }
  int skylake_chain(bool warned) { return chain_from(target_SKYLAKEX, warned); }
  int cooperlake_chain(bool warned) { return chain_from(target_COOPERLAKE, warned); }
  int sapphire_rapids_chain() { return chain_from(target_SAPPHIRERAPIDS, false); }
  int barcelona_chain(int x) { return avx() ? x : warn(w_barcelona, target_BARCELONA); }
  // By features alone: the first target down COOPERLAKE's chain whose tested
  // features the processor has, else the table of last resort; no notice.
  int feature_fallback() {
    const fallback_chain& down = fallback_chain_of(target_COOPERLAKE);
    for (int i = -1; i < down.count; ++i) {
      const int c = i < 0 ? int(target_COOPERLAKE) : down.targets[i];
      if (feature_tested(c) && allowed(c)) return c;
    }
    return target_PRESCOTT;
  }

  // Intel family 6, by extended model and model.
  enum rule : signed char {
    FF = -1,      // feature fallback
    SB = -2,      // Sandybridge chain
    HW = -3,      // Haswell chain
    HWW = -4,     // warned Haswell chain
    SK = -5,      // Skylake chain
    SKW = -6,     // warned Skylake chain
    CP = -7,      // Cooperlake chain
    CPW = -8,     // warned Cooperlake chain
    SR = -9,      // Sapphire Rapids chain
    KA = target_KATMAI, CM = target_COPPERMINE, BA = target_BANIAS,
    C2 = target_CORE2, NH = target_NEHALEM,
  };
  int intel_family6(unsigned ext_model, unsigned model) {
    static constexpr signed char table[11][16] = {
        // model 0   1   2   3   4   5   6   7   8   9   10  11  12  13  14  15
        {KA, KA, KA, KA, KA, KA, KA, KA, CM, BA, CM, CM, FF, BA, BA, C2},  // 0
        {FF, FF, FF, FF, FF, FF, C2, C2, FF, FF, NH, NH, NH, C2, NH, NH},  // 1
        {FF, FF, FF, FF, FF, NH, FF, FF, FF, FF, SB, FF, NH, SB, NH, NH},  // 2
        {FF, FF, FF, FF, FF, FF, FF, NH, FF, FF, SB, FF, HW, HW, SB, HW},  // 3
        {FF, FF, FF, FF, FF, HW, HW, HW, FF, FF, FF, FF, NH, NH, HW, HW},  // 4
        {FF, FF, FF, FF, FF, CPW, HW, HWW, FF, FF, FF, FF, NH, FF, HW, NH},  // 5
        {FF, FF, FF, FF, FF, FF, HW, FF, FF, FF, CP, FF, CP, FF, FF, FF},  // 6
        {FF, FF, FF, FF, FF, FF, FF, FF, FF, FF, NH, FF, FF, SKW, SKW, FF},  // 7
        {FF, FF, FF, FF, FF, FF, FF, FF, FF, FF, FF, FF, SKW, SKW, HW, SR},  // 8
        {FF, FF, FF, FF, FF, FF, FF, CP, FF, FF, CP, FF, FF, FF, HW, FF},  // 9
        {FF, FF, FF, FF, FF, HW, HW, SK, FF, FF, FF, FF, FF, FF, FF, FF},  // 10
    };
    if (ext_model > 10) return feature_fallback();
    switch (table[ext_model][model]) {
      case FF: return feature_fallback();
      case SB: return sandybridge_chain();
      case HW: return haswell_chain(false);
      case HWW: return haswell_chain(true);
      case SK: return skylake_chain(false);
      case SKW: return skylake_chain(true);
      case CP: return cooperlake_chain(false);
      case CPW: return cooperlake_chain(true);
      case SR: return sapphire_rapids_chain();
      default: return table[ext_model][model];
    }
  }

  int intel(unsigned family, unsigned ext_model, unsigned model) {
    if (family == 6) return intel_family6(ext_model, model);
    if (family == 15) return model <= 2 ? target_NORTHWOOD : target_PRESCOTT;
    return feature_fallback();
  }

  int amd(unsigned family, unsigned ext_family, unsigned ext_model, unsigned model) {
    if (family != 15) {
      bool ext = (cpu.query(0x80000000u).eax & 0xffffu) != 0;
      std::uint32_t edx = cpu.query(0x80000001u).edx;
      return (ext && bit(edx, 30) && bit(edx, 31)) ? target_ATHLON : feature_fallback();
    }
    switch (ext_family) {
      case 0: case 2: case 5: case 7:
        return target_CORE2;
      case 6:
        switch (model) {
          case 1: return barcelona_chain(target_BULLDOZER);
          case 2: case 3: return barcelona_chain(target_PILEDRIVER);
          case 5: return barcelona_chain(target_EXCAVATOR);
          case 0: case 8:
            switch (ext_model) {
              case 1: return barcelona_chain(target_PILEDRIVER);
              case 3: return barcelona_chain(target_STEAMROLLER);
              case 6: return barcelona_chain(target_EXCAVATOR);
              default: return feature_fallback();
            }
          default: return feature_fallback();
        }
      case 8: case 9:
        return barcelona_chain(target_ZEN);
      case 10:
        if (bf16()) return target_COOPERLAKE;
        if (avx512()) return target_SKYLAKEX;
        return barcelona_chain(target_ZEN);
      default:
        return feature_fallback();
    }
  }

  int centaur(unsigned family, unsigned ext_model) {
    if (family == 6) return target_NEHALEM;
    if (family == 7) {
      if (ext_model == 5 || ext_model == 6) return avx2() ? target_ZEN : target_CORE2;
      return target_NEHALEM;
    }
    if (family >= 8) return target_NEHALEM;
    return feature_fallback();
  }

  int shanghai(unsigned family, unsigned ext_model) {
    if (family == 7 && ext_model == 5) return avx2() ? target_ZEN : target_CORE2;
    return target_NEHALEM;
  }

  int by_override(const char* value) {
    for (int t = 0; t < target_count; ++t)
      if (same_name(value, display_names[t])) return t;
    for (const auto& p : processor_names)
      if (same_name(value, p.name)) return p.target;
    // At most 110 bytes of the value, so that the notice, newline included,
    // fits its 128 bytes and the program's next output starts a line.
    char text[128];
    std::snprintf(text, sizeof text, "Core not found: %.110s\n", value);
    note(1, text);
    return feature_fallback();
  }

  int by_processor() {
    cpuid_regs l1 = cpu.query(1);
    cpuid_regs l0 = cpu.query(0);
    char vendor[13];
    std::memcpy(vendor + 0, &l0.ebx, 4);
    std::memcpy(vendor + 4, &l0.edx, 4);
    std::memcpy(vendor + 8, &l0.ecx, 4);
    vendor[12] = 0;

    unsigned family = (l1.eax >> 8) & 0xf;
    unsigned model = (l1.eax >> 4) & 0xf;
    unsigned ext_model = (l1.eax >> 16) & 0xf;
    unsigned ext_family = (l1.eax >> 20) & 0xff;

    if (!std::strcmp(vendor, "GenuineIntel")) return intel(family, ext_model, model);
    if (!std::strcmp(vendor, "AuthenticAMD") || !std::strcmp(vendor, "HygonGenuine"))
      return amd(family, ext_family, ext_model, model);
    if (!std::strcmp(vendor, "CentaurHauls")) return centaur(family, ext_model);
    if (!std::strcmp(vendor, "  Shanghai  ")) return shanghai(family, ext_model);
    std::uint32_t max_leaf = l0.eax;
    if (max_leaf == 0 || bit(max_leaf, 8) || bit(max_leaf, 10))
      return intel(family, ext_model, model);
    return feature_fallback();
  }
};

bool is_empty_table(int target) { return target >= target_KATMAI && target < target_count; }

constexpr fallback_chain no_chain = {0, {}};

std::atomic_ref<target_table*> selected() { return std::atomic_ref<target_table*>(kolvane); }

}  // namespace

// ---------------------------------------------------------------- features

bool avx_usable(const processor_source& cpu) {
  std::uint32_t ecx = cpu.query(1).ecx;
  if (!(bit(ecx, 26) && bit(ecx, 27) && bit(ecx, 28))) return false;
  return (cpu.xcr(0) & 6) == 6;
}

bool avx2_usable(const processor_source& cpu) {
  return avx_usable(cpu) && bit(cpu.query(7, 0).ebx, 5);
}

bool avx512_usable(const processor_source& cpu) {
  if (!avx_usable(cpu) || !bit(cpu.query(7, 0).ebx, 31)) return false;
  return (cpu.xcr(0) & 0xe0) == 0xe0;
}

bool avx512_bf16_usable(const processor_source& cpu) {
  return avx512_usable(cpu) && bit(cpu.query(7, 1).eax, 5);
}

bool amx_bf16_usable(const processor_source& cpu) {
  if (!avx512_usable(cpu)) return false;
  std::uint32_t edx = cpu.query(7, 0).edx;
  if (!(bit(edx, 22) && bit(edx, 24))) return false;
  std::uint32_t eax = cpu.query(0xd, 0).eax;
  return bit(eax, 17) && bit(eax, 18);
}

bool fma4_usable(const processor_source& cpu) {
  if (!avx_usable(cpu) || cpu.query(0x80000000u).eax < 0x80000001u) return false;
  return bit(cpu.query(0x80000001u).ecx, 16);
}

unsigned processor_offers(const processor_source& cpu) {
  const std::uint32_t ecx = cpu.query(1).ecx;
  const std::uint32_t ebx7 = cpu.query(7, 0).ebx;
  const bool ext = cpu.query(0x80000000u).eax >= 0x80000001u;
  const std::uint32_t ext_ecx = ext ? cpu.query(0x80000001u).ecx : 0;
  const bool avx = avx_usable(cpu);
  unsigned n = 0;
  if (bit(ecx, 0)) n |= targets::need_sse3;
  if (bit(ecx, 9)) n |= targets::need_ssse3;
  if (bit(ecx, 19) && bit(ecx, 20) && bit(ecx, 23)) n |= targets::need_sse4_2;
  if (bit(ext_ecx, 6)) n |= targets::need_sse4a;
  if (avx) n |= targets::need_avx;
  if (avx && bit(ecx, 12)) n |= targets::need_fma3;
  if (avx2_usable(cpu)) n |= targets::need_avx2;
  if (fma4_usable(cpu)) n |= targets::need_fma4;
  // F, DQ, CD, BW and VL, with the opmask and ZMM state enabled.
  const bool avx512 = avx && bit(ebx7, 16) && bit(ebx7, 17) && bit(ebx7, 28) &&
                      bit(ebx7, 30) && bit(ebx7, 31) && (cpu.xcr(0) & 0xe0) == 0xe0;
  if (avx512) n |= targets::need_avx512;
  if (avx512 && bit(cpu.query(7, 1).eax, 5)) n |= targets::need_avx512_bf16;
  return n;
}

unsigned kernel_needs_in(int target, bool emulated_kernels) {
  if (target < 0 || target >= filled_target_count) return 0;
  const targets::target_record& r = targets::records[target];
  return emulated_kernels ? r.emulated_needs : r.isa_needs;
}

unsigned kernel_needs(int target) {
#if defined(TESMIRA_EMULATED_KERNELS)
  // This build compiles the AVX-512 and FMA4 classes for AVX2 with FMA3.
  return kernel_needs_in(target, true);
#else
  return kernel_needs_in(target, false);
#endif
}

unsigned missing_instructions(const processor_source& cpu, int target) {
  return kernel_needs(target) & ~processor_offers(cpu);
}

bool kernels_execute_in(const processor_source& cpu, int target, bool emulated_kernels) {
  return (kernel_needs_in(target, emulated_kernels) & ~processor_offers(cpu)) == 0;
}

bool kernels_execute(const processor_source& cpu, int target) {
  return missing_instructions(cpu, target) == 0;
}

const char* instructions_name(unsigned needs) {
  // The most advanced of them: the one that sets the class apart.
  static constexpr struct {
    unsigned need;
    const char* name;
  } names[] = {{targets::need_avx512_bf16, "AVX-512 BF16"}, {targets::need_avx512, "AVX-512"},
               {targets::need_fma4, "FMA4"},   {targets::need_avx2, "AVX2"},
               {targets::need_fma3, "FMA3"},   {targets::need_avx, "AVX"},
               {targets::need_sse4a, "SSE4a"}, {targets::need_sse4_2, "SSE4.2"},
               {targets::need_ssse3, "SSSE3"}, {targets::need_sse3, "SSE3"}};
  for (const auto& e : names)
    if (needs & e.need) return e.name;
  return "";
}

// ---------------------------------------------------------------- decision

const fallback_chain& fallback_chain_of(int target) {
  const targets::target_record* r = targets::record_of(target);
  return r ? r->fallback : no_chain;
}

const char* target_display_name(int target) {
  return (target >= 0 && target < target_count) ? display_names[target] : "Unknown";
}

target_decision decide_target(const processor_source& cpu, const char* coretype) {
  target_decision d{};
  decider run{cpu, d};
  d.decided = coretype ? run.by_override(coretype) : run.by_processor();
  d.target = is_empty_table(d.decided) ? int(target_PRESCOTT) : d.decided;
  return d;
}

namespace {

// `target` when usable(target), else the first usable target of its chain
// with a level-1 notice that says why `target` cannot be used (`why`, as
// in "The X kernels <why>."); when nothing can stand in, `target` with a
// level-0 notice. The notice's level is -1 when `target` itself is used.
template <class F>
int stand_in_for(int target, F usable, const char* why, selection_notice* notice) {
  notice->level = -1;
  notice->text[0] = 0;
  if (usable(target)) return target;
  const fallback_chain& chain = fallback_chain_of(target);
  for (int i = 0; i < chain.count; ++i) {
    if (!usable(chain.targets[i])) continue;
    notice->level = 1;
    std::snprintf(notice->text, sizeof notice->text,
                  "Tesmira : The %s kernels %s. Tesmira is using %s kernels as a fallback, "
                  "which may give poorer performance.\n",
                  target_display_name(target), why, target_display_name(chain.targets[i]));
    return chain.targets[i];
  }
  // Nothing can stand in: the table stays, and says why.
  notice->level = 0;
  std::snprintf(notice->text, sizeof notice->text,
                "Tesmira : The %s kernels %s, and no built kernel set can stand in for them.\n",
                target_display_name(target), why);
  return target;
}

constexpr const char not_built[] = "are not built in this library";

}  // namespace

int built_target_for(int target, bool (*built)(int), selection_notice* notice) {
  return stand_in_for(target, built, not_built, notice);
}

target_selection select_target(const processor_source& cpu, const char* coretype) {
  target_selection s{};
  s.decision = decide_target(cpu, coretype);
  for (int i = 0; i < s.decision.notice_count; ++i) s.notices[s.notice_count++] = s.decision.notices[i];
  // A target whose kernels the processor cannot execute counts as one
  // without kernels, forced or chosen by the processor rules: the first
  // target down its chain that is built and that the processor executes
  // stands in, instead of an illegal instruction at the first call.
  const int decided = s.decision.target;
  char why[96];
  if (const unsigned missing = missing_instructions(cpu, decided))
    std::snprintf(why, sizeof why, "need %s, which this processor lacks",
                  instructions_name(missing));
  else
    std::snprintf(why, sizeof why, "%s", not_built);
  selection_notice bridge;
  s.target = stand_in_for(
      decided, [&](int t) { return kernel_set_built(t) && kernels_execute(cpu, t); }, why,
      &bridge);
  if (coretype != nullptr && bridge.level == 0) {
    // A forced target that nothing can stand in for: the override is
    // refused and the processor's own selection stands, after the forced
    // rules' notices and the refusal.
    target_selection detected = select_target(cpu, nullptr);
    selection_notice& refusal = s.notices[s.notice_count++];
    refusal.level = 0;
    std::snprintf(refusal.text, sizeof refusal.text,
                  "Tesmira : TESMIRA_CORETYPE=%.20s is ignored: the %s kernels %s, and no "
                  "built kernel set can stand in for them.\n",
                  coretype, target_display_name(decided), why);
    s.decision = detected.decision;
    s.target = detected.target;
    for (int i = 0; i < detected.notice_count; ++i)
      if (s.notice_count < int(sizeof s.notices / sizeof s.notices[0]))
        s.notices[s.notice_count++] = detected.notices[i];
    return s;
  }
  if (bridge.level >= 0) s.notices[s.notice_count++] = bridge;
  return s;
}

}  // namespace tesmira

using namespace tesmira;

extern "C" int support_avx(void) { return avx_usable(current_processor()); }
extern "C" int support_avx2(void) { return avx2_usable(current_processor()); }
extern "C" int support_avx512(void) { return avx512_usable(current_processor()); }
extern "C" int support_avx512_bf16(void) { return avx512_bf16_usable(current_processor()); }
extern "C" int support_amx_bf16(void) { return amx_bf16_usable(current_processor()); }

extern "C" const char* kolvane_corename(void) {
  target_table* t = selected().load(std::memory_order_acquire);
  for (int i = 0; t && i < target_count; ++i)
    if (target_instance(i) == t) return display_names[i];
  return "Unknown";
}

extern "C" void kolvane_dynamic_init(void) {
  if (selected().load(std::memory_order_acquire)) return;

  target_selection s = select_target(current_processor(), std::getenv("TESMIRA_CORETYPE"));
  for (int i = 0; i < s.notice_count; ++i) tesmira_warning(s.notices[i].level, s.notices[i].text);

  target_table* table = target_instance(s.target);
  selected().store(table, std::memory_order_release);
  if (!table->init_parameter) {
    tesmira_warning(0,
                    "Tesmira : Architecture Initialization failed. No initialization "
                    "function found.\n");
    std::exit(1);
  }

  char line[32];
  std::snprintf(line, sizeof line, "Core: %.20s\n", kolvane_corename());
  tesmira_warning(2, line);

  table->init_parameter();
}

extern "C" void kolvane_dynamic_quit(void) {
  selected().store(nullptr, std::memory_order_release);
}
