// Target selection: the processor rules, the TESMIRA_CORETYPE names, the
// fallback chains with their warnings, the move to a built kernel set, and
// the store into `kolvane`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/dynamic.h"
#include "runtime/env.h"
#include "support/fake_cpu.h"

using namespace tesmira;
using tesmira::testing::fake_cpu;
using tesmira::testing::use_fake_cpu;
using namespace tesmira::testing;

namespace {

// The expected notices are compared byte for byte, with EXPECT_STREQ in check_cases, so the
// wording, the spaces and the closing newline all count. The rows that expect this one have a
// model of the SANDYBRIDGE or HASWELL class or above, no usable AVX, and end on NEHALEM.
const char* const W_AVX =
    "Tesmira : Your OS does not support AVX instructions. Tesmira is using Nehalem kernels "
    "as a fallback, which may give poorer performance.\n";
// Expected where a HASWELL or AVX-512 model has AVX but not AVX2: extended model 5, model 5 at
// has_avx gives SANDYBRIDGE with this text.
const char* const W_AVX2 =
    "Tesmira : Your OS does not support AVX2 instructions. Tesmira is using Sandybridge "
    "kernels as a fallback, which may give poorer performance.\n";
// Expected where the model's own table needs AVX-512 and the processor offers AVX2. It is also the
// whole of stderr in NoticesGoThroughTheVerbosityFilter, so a second line printed at level 1 would
// fail there.
const char* const W_AVX512 =
    "Tesmira : Your OS does not support AVX512VL instructions. Tesmira is using Haswell "
    "kernels as a fallback, which may give poorer performance.\n";
// The AMD counterpart of W_AVX: without AVX the family 15 rows fall back to BARCELONA rather than
// NEHALEM, so the two texts differ in the kernel name alone.
const char* const W_BARCELONA =
    "Tesmira : Your OS does not support AVX instructions. Tesmira is using Barcelona "
    "kernels as a fallback, which may give poorer performance.\n";

// A family 6 processor with fake_cpu's default vendor. The two model arguments are the halves
// CPUID reports separately: intel(5, 5, f) stands for display model 5 * 16 + 5 = 85. The feature
// level is independent of the model, so a row can pair an old model with new features and show
// which of the two decides.
fake_cpu intel(unsigned ext_model, unsigned model, feature_level f) {
  return fake_cpu().id(6, ext_model, model).features(f);
}
// For families other than 6; the extended model stays 0.
fake_cpu intel_family(unsigned family, unsigned model, feature_level f) {
  return fake_cpu().id(family, 0, model).features(f);
}
// The extended family comes first here but last in id(). CPUID adds it to the base family 15, so
// amd(10, 1, 1, f) is display family 25. The SSE4a bit is set at each feature level, because
// BARCELONA's kernels need it: without it a fallback to that table would not be executable on the
// described processor.
fake_cpu amd(unsigned ext_family, unsigned ext_model, unsigned model, feature_level f) {
  fake_cpu c = fake_cpu().vendor_is("AuthenticAMD").id(15, ext_model, model, ext_family).features(f);
  c.ext1_ecx |= 1u << 6;  // SSE4a
  return c;
}
// The base model is fixed at 0 and no extended family is given. A row that needs either calls id()
// again on the result, as the hygon row does to set extended family 8.
fake_cpu vendor(const char* v, unsigned family, unsigned ext_model, feature_level f) {
  return fake_cpu().vendor_is(v).id(family, ext_model, 0).features(f);
}
// The highest leaf is set by hand because it decides whether an unknown vendor is matched against
// the Intel models. With model 1/10 and leaf 0x100 the rows expect NEHALEM, the Intel answer; with
// leaf 0x16 the same model is ignored and the features alone choose, PRESCOTT without AVX and
// COOPERLAKE with BF16.
fake_cpu other_vendor(std::uint32_t max_leaf, unsigned ext_model, unsigned model,
                      feature_level f) {
  // The vendor string is twelve bytes, as CPUID returns it, so the trailing space belongs to it.
  fake_cpu c = fake_cpu().vendor_is("VIA VIA VIA ").id(6, ext_model, model).features(f);
  c.max_leaf = max_leaf;
  return c;
}
// Both values take part in the ATHLON rule. 3u << 30 sets bits 30 and 31 of leaf 0x80000001 EDX,
// and ext_max has to reach that leaf for them to count: with ext_max 0x80000000 the same bits are
// not considered and the row expects PRESCOTT.
fake_cpu athlon(std::uint32_t ext_max, std::uint32_t ext1_edx) {
  fake_cpu c = fake_cpu().vendor_is("AuthenticAMD").id(6, 0, 4).features(no_avx);
  c.ext_max = ext_max;
  c.ext1_edx = ext1_edx;
  return c;
}

// One processor, an optional forced name, and what decide_target must answer. The cases stop at
// the decision: whether the table is built or the processor can execute it is settled later, by
// select_target.
struct selection_case {
  const char* what;
  fake_cpu cpu;
  const char* coretype;  // null: TESMIRA_CORETYPE unset
  // The target as decided, before a target without a table of its own is replaced; check_cases
  // works out the table that is used from it.
  int decided;
  // Null is itself an expectation: check_cases then requires that there is no notice.
  const char* notice;    // the level-1 notice expected, or null
};

// Each group of rows walks one branch of the rules, and neighbouring rows change one input. Model
// 5/5 shows the ladder: BF16 gives COOPERLAKE, AVX-512 SKYLAKEX, AVX2 HASWELL, AVX SANDYBRIDGE,
// nothing NEHALEM, the last three with a warning. Rows marked unwarned pin models that take the
// same step down silently. An unlisted model is chosen by its features. The os_disables rows clear
// state the operating system must save: 0x4 is the AVX state, 0xe0 the opmask and the two ZMM
// parts.
std::vector<selection_case> rule_cases() {
  // A null pointer means the variable is absent. An empty string is different: override_cases
  // expects it to be looked up and not found.
  const char* unset = nullptr;
  return {
      // Intel family 6, by extended model and model.
      {"katmai", intel(0, 3, has_avx2), unset, target_KATMAI, nullptr},
      {"coppermine", intel(0, 8, no_avx), unset, target_COPPERMINE, nullptr},
      {"banias", intel(0, 9, no_avx), unset, target_BANIAS, nullptr},
      {"core2 0/15", intel(0, 15, no_avx), unset, target_CORE2, nullptr},
      {"0/12 unlisted", intel(0, 12, has_avx2), unset, target_HASWELL, nullptr},
      {"core2 1/7", intel(1, 7, has_avx2), unset, target_CORE2, nullptr},
      {"nehalem 1/10", intel(1, 10, has_avx2), unset, target_NEHALEM, nullptr},
      {"1/8 unlisted", intel(1, 8, no_avx), unset, target_PRESCOTT, nullptr},
      {"sandybridge 2/10", intel(2, 10, has_avx), unset, target_SANDYBRIDGE, nullptr},
      {"sandybridge 2/13 no avx", intel(2, 13, no_avx), unset, target_NEHALEM, W_AVX},
      {"nehalem 2/14", intel(2, 14, has_avx2), unset, target_NEHALEM, nullptr},
      {"nehalem 3/7", intel(3, 7, has_avx2), unset, target_NEHALEM, nullptr},
      {"ivybridge 3/14", intel(3, 14, has_avx2), unset, target_SANDYBRIDGE, nullptr},
      {"haswell 3/12", intel(3, 12, has_avx2), unset, target_HASWELL, nullptr},
      {"haswell 3/15 avx only", intel(3, 15, has_avx), unset, target_SANDYBRIDGE, W_AVX2},
      {"haswell 3/13 no avx", intel(3, 13, no_avx), unset, target_NEHALEM, W_AVX},
      {"haswell 3/12 os disables avx", intel(3, 12, has_avx2).os_disables(0x4), unset,
       target_NEHALEM, W_AVX},
      {"haswell 4/5", intel(4, 5, has_avx2), unset, target_HASWELL, nullptr},
      {"nehalem 4/12", intel(4, 12, has_avx2), unset, target_NEHALEM, nullptr},
      {"5/5 bf16", intel(5, 5, has_bf16), unset, target_COOPERLAKE, nullptr},
      {"5/5 avx512", intel(5, 5, has_avx512), unset, target_SKYLAKEX, nullptr},
      {"5/5 avx2", intel(5, 5, has_avx2), unset, target_HASWELL, W_AVX512},
      {"5/5 os disables zmm", intel(5, 5, has_bf16).os_disables(0xe0), unset,
       target_HASWELL, W_AVX512},
      {"5/5 avx", intel(5, 5, has_avx), unset, target_SANDYBRIDGE, W_AVX2},
      {"5/5 none", intel(5, 5, no_avx), unset, target_NEHALEM, W_AVX},
      {"5/7 avx512 still haswell", intel(5, 7, has_avx512), unset, target_HASWELL, W_AVX512},
      {"5/6 haswell", intel(5, 6, has_avx2), unset, target_HASWELL, nullptr},
      {"5/15 nehalem", intel(5, 15, has_avx2), unset, target_NEHALEM, nullptr},
      {"6/6 haswell", intel(6, 6, has_avx512), unset, target_HASWELL, nullptr},
      {"6/10 bf16", intel(6, 10, has_bf16), unset, target_COOPERLAKE, nullptr},
      {"6/12 avx512", intel(6, 12, has_avx512), unset, target_SKYLAKEX, nullptr},
      {"6/10 avx2 unwarned", intel(6, 10, has_avx2), unset, target_HASWELL, nullptr},
      {"7/10 nehalem", intel(7, 10, has_avx2), unset, target_NEHALEM, nullptr},
      {"7/13 avx512", intel(7, 13, has_avx512), unset, target_SKYLAKEX, nullptr},
      {"7/14 avx2", intel(7, 14, has_avx2), unset, target_HASWELL, W_AVX512},
      {"8/15 amx", intel(8, 15, has_amx), unset, target_SAPPHIRERAPIDS, nullptr},
      {"8/15 bf16", intel(8, 15, has_bf16), unset, target_COOPERLAKE, nullptr},
      {"8/15 avx2 unwarned", intel(8, 15, has_avx2), unset, target_HASWELL, nullptr},
      {"8/12 avx2", intel(8, 12, has_avx2), unset, target_HASWELL, W_AVX512},
      {"8/14 haswell", intel(8, 14, has_avx512), unset, target_HASWELL, nullptr},
      {"9/7 avx512", intel(9, 7, has_avx512), unset, target_SKYLAKEX, nullptr},
      {"9/14 haswell", intel(9, 14, has_avx2), unset, target_HASWELL, nullptr},
      {"10/7 avx512", intel(10, 7, has_avx512), unset, target_SKYLAKEX, nullptr},
      {"10/7 avx2 unwarned", intel(10, 7, has_avx2), unset, target_HASWELL, nullptr},
      {"10/5 haswell", intel(10, 5, has_avx2), unset, target_HASWELL, nullptr},
      {"10/8 unlisted", intel(10, 8, has_bf16), unset, target_COOPERLAKE, nullptr},
      {"11/5 beyond the table", intel(11, 5, has_avx2), unset, target_HASWELL, nullptr},
      // Intel other families.
      {"family 15 model 2", intel_family(15, 2, no_avx), unset, target_NORTHWOOD, nullptr},
      {"family 15 model 3", intel_family(15, 3, no_avx), unset, target_PRESCOTT, nullptr},
      {"family 5", intel_family(5, 0, has_avx), unset, target_SANDYBRIDGE, nullptr},
      // AMD and Hygon, family 15 by extended family.
      {"zen4 bf16", amd(10, 1, 1, has_bf16), unset, target_COOPERLAKE, nullptr},
      {"zen4 masked to avx512", amd(10, 1, 1, has_avx512), unset, target_SKYLAKEX, nullptr},
      {"zen4 masked to avx2", amd(10, 1, 1, has_avx2), unset, target_ZEN, nullptr},
      {"zen4 no avx", amd(10, 1, 1, no_avx), unset, target_BARCELONA, W_BARCELONA},
      {"zen2", amd(8, 3, 1, has_avx2), unset, target_ZEN, nullptr},
      {"zen3 avx only", amd(9, 0, 1, has_avx), unset, target_ZEN, nullptr},
      {"hygon", vendor("HygonGenuine", 15, 0, has_avx2).id(15, 0, 0, 8), unset, target_ZEN,
       nullptr},
      {"k8", amd(0, 0, 5, no_avx), unset, target_CORE2, nullptr},
      {"ext family 7", amd(7, 0, 0, no_avx), unset, target_CORE2, nullptr},
      {"ext family 1", amd(1, 0, 0, has_avx2), unset, target_HASWELL, nullptr},
      {"ext family 3", amd(3, 0, 0, no_avx), unset, target_PRESCOTT, nullptr},
      {"ext family 4", amd(4, 0, 0, has_avx), unset, target_SANDYBRIDGE, nullptr},
      {"bulldozer", amd(6, 0, 1, has_avx), unset, target_BULLDOZER, nullptr},
      {"bulldozer no avx", amd(6, 0, 1, no_avx), unset, target_BARCELONA, W_BARCELONA},
      {"piledriver m2", amd(6, 0, 2, has_avx), unset, target_PILEDRIVER, nullptr},
      {"piledriver m3", amd(6, 0, 3, has_avx), unset, target_PILEDRIVER, nullptr},
      {"excavator m5", amd(6, 0, 5, has_avx2), unset, target_EXCAVATOR, nullptr},
      {"m0 ext 1", amd(6, 1, 0, has_avx), unset, target_PILEDRIVER, nullptr},
      {"m8 ext 3", amd(6, 3, 8, has_avx), unset, target_STEAMROLLER, nullptr},
      {"m0 ext 6", amd(6, 6, 0, has_avx2), unset, target_EXCAVATOR, nullptr},
      {"m8 ext 6 no avx", amd(6, 6, 8, no_avx), unset, target_BARCELONA, W_BARCELONA},
      {"m0 ext 2", amd(6, 2, 0, has_avx), unset, target_SANDYBRIDGE, nullptr},
      {"m4", amd(6, 0, 4, has_avx2), unset, target_HASWELL, nullptr},
      // AMD other families: ATHLON needs both extended bits.
      {"athlon", athlon(0x80000008u, 3u << 30), unset, target_ATHLON, nullptr},
      {"athlon bit 30 missing", athlon(0x80000008u, 1u << 31), unset, target_PRESCOTT,
       nullptr},
      {"athlon no extended leaves", athlon(0x80000000u, 3u << 30), unset, target_PRESCOTT,
       nullptr},
      // Centaur and Shanghai.
      {"centaur 6", vendor("CentaurHauls", 6, 0, no_avx), unset, target_NEHALEM, nullptr},
      {"centaur 7/5 avx2", vendor("CentaurHauls", 7, 5, has_avx2), unset, target_ZEN, nullptr},
      {"centaur 7/6 avx", vendor("CentaurHauls", 7, 6, has_avx), unset, target_CORE2, nullptr},
      {"centaur 7/3", vendor("CentaurHauls", 7, 3, has_avx2), unset, target_NEHALEM, nullptr},
      {"centaur 9", vendor("CentaurHauls", 9, 0, no_avx), unset, target_NEHALEM, nullptr},
      {"centaur 5", vendor("CentaurHauls", 5, 0, has_avx), unset, target_SANDYBRIDGE, nullptr},
      {"shanghai 7/5 avx2", vendor("  Shanghai  ", 7, 5, has_avx2), unset, target_ZEN, nullptr},
      {"shanghai 7/5", vendor("  Shanghai  ", 7, 5, no_avx), unset, target_CORE2, nullptr},
      {"shanghai 7/6", vendor("  Shanghai  ", 7, 6, has_avx2), unset, target_NEHALEM, nullptr},
      {"shanghai 3", vendor("  Shanghai  ", 3, 0, has_avx2), unset, target_NEHALEM, nullptr},
      // Other vendors follow the Intel rules only for some highest leaves.
      {"other, max leaf bit 8", other_vendor(0x100, 1, 10, has_avx2), unset, target_NEHALEM,
       nullptr},
      {"other, max leaf bit 10", other_vendor(0x400, 5, 5, has_avx2), unset, target_HASWELL,
       W_AVX512},
      {"other, max leaf 0", other_vendor(0, 1, 7, no_avx), unset, target_CORE2, nullptr},
      {"other, max leaf 0x16", other_vendor(0x16, 1, 10, no_avx), unset, target_PRESCOTT,
       nullptr},
      {"other, max leaf 0x16 bf16", other_vendor(0x16, 1, 10, has_bf16), unset,
       target_COOPERLAKE, nullptr},
      {"vendor compared exactly", vendor("GenuineIntel", 6, 1, no_avx)
                                      .vendor_is("genuineintel").id(6, 1, 10),
       unset, target_PRESCOTT, nullptr},
  };
}

// A name matches whole and without regard to case, and a match is taken without looking at the
// features: Haswell on a processor without AVX is still decided as HASWELL. A name that does not
// match falls to the choice by features, not to the model rules, which is why "Haswel" on `plain`
// expects PRESCOTT although its model alone would give NEHALEM, and "unknown" on `amx` expects
// COOPERLAKE.
std::vector<selection_case> override_cases() {
  fake_cpu plain = intel(1, 10, no_avx);   // the rules would give NEHALEM
  // The rules would give SAPPHIRERAPIDS here, so an older result such as KATMAI or CORE2 can come
  // from the name alone.
  fake_cpu amx = intel(8, 15, has_amx);
  return {
      {"haswell mixed case, no avx2", plain, "hAsWeLl", target_HASWELL, nullptr},
      {"haswell upper case", plain, "HASWELL", target_HASWELL, nullptr},
      {"prefix only", plain, "Haswel", target_PRESCOTT, "Core not found: Haswel\n"},
      {"suffix", plain, "Haswellx", target_PRESCOTT, "Core not found: Haswellx\n"},
      {"empty", plain, "", target_PRESCOTT, "Core not found: \n"},
      {"SapphireRapids", amx, "SapphireRapids", target_SAPPHIRERAPIDS, nullptr},
      {"SapphireRapids, no avx", plain, "sapphirerapids", target_SAPPHIRERAPIDS, nullptr},
      {"never compared: Unknown", amx, "unknown", target_COOPERLAKE,
       "Core not found: unknown\n"},
      {"Katmai", amx, "katmai", target_KATMAI, nullptr},
      {"Coppermine", amx, "Coppermine", target_COPPERMINE, nullptr},
      {"Northwood", amx, "Northwood", target_NORTHWOOD, nullptr},
      {"Prescott", amx, "Prescott", target_PRESCOTT, nullptr},
      {"Banias", amx, "Banias", target_BANIAS, nullptr},
      {"Atom", amx, "atom", target_NEHALEM, nullptr},
      {"Core2", amx, "Core2", target_CORE2, nullptr},
      {"Penryn", amx, "Penryn", target_CORE2, nullptr},
      {"Dunnington", amx, "Dunnington", target_CORE2, nullptr},
      {"Nehalem", amx, "Nehalem", target_NEHALEM, nullptr},
      {"Athlon", amx, "Athlon", target_ATHLON, nullptr},
      {"Opteron", amx, "Opteron", target_CORE2, nullptr},
      {"Opteron_SSE3", amx, "OPTERON_SSE3", target_CORE2, nullptr},
      {"Barcelona", amx, "Barcelona", target_BARCELONA, nullptr},
      {"Nano", amx, "Nano", target_NEHALEM, nullptr},
      {"Sandybridge", amx, "Sandybridge", target_SANDYBRIDGE, nullptr},
      {"Bobcat", amx, "Bobcat", target_CORE2, nullptr},
      {"Bulldozer", plain, "Bulldozer", target_BULLDOZER, nullptr},
      {"Piledriver", plain, "Piledriver", target_PILEDRIVER, nullptr},
      {"Steamroller", plain, "Steamroller", target_STEAMROLLER, nullptr},
      {"Excavator", plain, "Excavator", target_EXCAVATOR, nullptr},
      {"Zen", plain, "zen", target_ZEN, nullptr},
      {"SkylakeX", plain, "skylakex", target_SKYLAKEX, nullptr},
      {"Cooperlake", plain, "Cooperlake", target_COOPERLAKE, nullptr},
  };
}

// Runs decide_target on each case and compares the decision, the table it leads to and the
// notices.
void check_cases(const std::vector<selection_case>& cases) {
  for (const selection_case& c : cases) {
    SCOPED_TRACE(c.what);
    processor_source src = c.cpu.source();
    target_decision d = decide_target(src, c.coretype);
    // One side is made a std::string so that the characters are compared and not two pointers;
    // comparing names instead of numbers also makes a failure readable.
    EXPECT_EQ(target_name(d.decided), std::string(target_name(c.decided)));
    // The targets numbered from target_KATMAI up can be decided but have no filled table, so
    // PRESCOTT's is used for them: the katmai row expects decided KATMAI and target PRESCOTT.
    // Below KATMAI the two values are the same. The order of the target enumeration matters to
    // this test.
    int used = c.decided >= target_KATMAI ? int(target_PRESCOTT) : c.decided;
    EXPECT_EQ(target_name(d.target), std::string(target_name(used)));
    if (c.notice) {
      // The count is asserted before the first notice is read. A failure returns from check_cases,
      // so the remaining cases of that list are not run.
      ASSERT_EQ(d.notice_count, 1);
      EXPECT_EQ(d.notices[0].level, 1);
      EXPECT_STREQ(d.notices[0].text, c.notice);
    } else {
      // The text is read for the failure message only where a notice exists.
      EXPECT_EQ(d.notice_count, 0) << (d.notice_count ? d.notices[0].text : "");
    }
  }
}

}  // namespace

TEST(TargetSelection, ProcessorRules) { check_cases(rule_cases()); }

TEST(TargetSelection, CoretypeOverride) { check_cases(override_cases()); }

TEST(TargetSelection, CoreNotFoundMessageIsCutButKeepsItsNewline) {
  // The value is cut at 110 bytes, so the notice is at most 127 bytes and
  // always ends its line.
  fake_cpu cpu = intel(3, 12, has_avx2);
  // The lengths stand around the cut: 109 and 110 bytes are kept whole, 111 is the first to lose a
  // byte, and 300 is far past it.
  for (std::size_t length : {109u, 110u, 111u, 300u}) {
    std::string value(length, 'q');
    target_decision d = decide_target(cpu.source(), value.c_str());
    ASSERT_EQ(d.notice_count, 1);
    // "Core not found: " has 16 characters, so a full value gives 16 + 110 + 1 = 127 bytes with
    // the newline. substr takes the whole value where it is shorter: 109 bytes give 126.
    const std::string expected = "Core not found: " + value.substr(0, 110) + "\n";
    EXPECT_EQ(d.notices[0].text, expected) << length;
    EXPECT_LE(expected.size(), 127u);
    // The cut affects the message alone; the choice still comes from the features, here AVX2.
    EXPECT_EQ(d.target, target_HASWELL);
  }
}

// Each broken processor starts from a complete feature level and loses one bit, so a row shows
// what depends on that bit. The answers form a ladder: a level that is lost takes those above it
// along, as where a missing VL bit turns off BF16 and AMX too while AVX2 stays.
TEST(TargetSelection, FeatureTests) {
  struct row {
    const char* what;
    fake_cpu cpu;
    // Expected answers of the five support functions, in the order in which they are checked
    // below.
    int avx, avx2, avx512, bf16, amx;
  };
  // Leaf 1 ECX bit 26 is XSAVE and bit 27 OSXSAVE. Without either of them the state the system
  // saves cannot be established, so even plain AVX counts as absent whatever the feature bits say.
  fake_cpu no_xsave = fake_cpu().features(has_amx);
  no_xsave.leaf1_ecx &= ~(1u << 26);
  fake_cpu no_osxsave = fake_cpu().features(has_avx2);
  no_osxsave.leaf1_ecx &= ~(1u << 27);
  // Leaf 7 EBX bit 31 is AVX512VL. The other AVX-512 bits of the level stay set, so the row proves
  // that VL itself is asked for.
  fake_cpu no_vl = fake_cpu().features(has_amx);
  no_vl.leaf7_ebx &= ~(1u << 31);
  // Leaf 0xD EAX bit 18 is the tile data state and leaf 7 EDX bit 24 the tile instructions. AMX
  // needs both, and losing either leaves BF16 usable.
  fake_cpu no_tile_state = fake_cpu().features(has_amx);
  no_tile_state.leafd_eax &= ~(1u << 18);
  fake_cpu no_tiles = fake_cpu().features(has_amx);
  no_tiles.leaf7_edx &= ~(1u << 24);
  fake_cpu bf16_without_vl = fake_cpu().features(has_bf16);
  bf16_without_vl.leaf7_ebx &= ~(1u << 31);
  const row rows[] = {
      {"none", fake_cpu().features(no_avx), 0, 0, 0, 0, 0},
      {"avx", fake_cpu().features(has_avx), 1, 0, 0, 0, 0},
      {"avx2", fake_cpu().features(has_avx2), 1, 1, 0, 0, 0},
      {"avx512", fake_cpu().features(has_avx512), 1, 1, 1, 0, 0},
      {"bf16", fake_cpu().features(has_bf16), 1, 1, 1, 1, 0},
      {"amx", fake_cpu().features(has_amx), 1, 1, 1, 1, 1},
      {"no XSAVE bit", no_xsave, 0, 0, 0, 0, 0},
      {"no OSXSAVE bit", no_osxsave, 0, 0, 0, 0, 0},
      {"OS keeps SSE state off", fake_cpu().features(has_avx2).os_disables(0x2), 0, 0, 0, 0, 0},
      {"OS keeps opmask off", fake_cpu().features(has_amx).os_disables(0x20), 1, 1, 0, 0, 0},
      {"OS keeps upper ZMM off", fake_cpu().features(has_amx).os_disables(0x80), 1, 1, 0, 0, 0},
      {"no VL", no_vl, 1, 1, 0, 0, 0},
      {"bf16 bit without VL", bf16_without_vl, 1, 1, 0, 0, 0},
      {"no tile state", no_tile_state, 1, 1, 1, 1, 0},
      {"no tiles", no_tiles, 1, 1, 1, 1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The support functions take no processor argument and ask whichever source is installed, so
    // the guard has to live until the last of the five checks.
    use_fake_cpu guard(r.cpu);
    EXPECT_EQ(support_avx(), r.avx);
    EXPECT_EQ(support_avx2(), r.avx2);
    EXPECT_EQ(support_avx512(), r.avx512);
    EXPECT_EQ(support_avx512_bf16(), r.bf16);
    EXPECT_EQ(support_amx_bf16(), r.amx);
  }
}

// ------------------------------------------------------------ built sets

namespace {
// These predicates take the place of the library's own record of built sets, so the walk down a
// chain can be tested the same way in a build that holds more or fewer kernels.
bool only_haswell(int t) { return t == target_HASWELL; }
bool skylakex_and_haswell(int t) { return t == target_SKYLAKEX || t == target_HASWELL; }
bool everything(int) { return true; }
}  // namespace

// built_target_for returns the target itself if it is built, otherwise the first built one of its
// chain. COOPERLAKE with SKYLAKEX and HASWELL built stops at SKYLAKEX, the nearer one; with
// HASWELL alone it goes one step further. Where the chain holds nothing built, the target comes
// back unchanged and the notice has level 0 in place of 1.
TEST(TargetSelection, UnbuiltTargetsMoveDownTheirChain) {
  struct row {
    int target;
    bool (*built)(int);
    int expected;
    // 1 is a fallback, 0 a target nothing can stand in for, and -1 means that no notice was
    // written.
    int level;
    // Null leaves the wording unchecked; the empty string requires that no text was written.
    const char* text;
  };
  const row rows[] = {
      {target_COOPERLAKE, only_haswell, target_HASWELL, 1,
       "Tesmira : The Cooperlake kernels are not built in this library. Tesmira is using "
       "Haswell kernels as a fallback, which may give poorer performance.\n"},
      {target_COOPERLAKE, skylakex_and_haswell, target_SKYLAKEX, 1,
       "Tesmira : The Cooperlake kernels are not built in this library. Tesmira is using "
       "SkylakeX kernels as a fallback, which may give poorer performance.\n"},
      {target_SAPPHIRERAPIDS, only_haswell, target_HASWELL, 1, nullptr},
      {target_ZEN, only_haswell, target_HASWELL, 1, nullptr},
      {target_EXCAVATOR, only_haswell, target_HASWELL, 1, nullptr},
      {target_HASWELL, only_haswell, target_HASWELL, -1, ""},
      {target_COOPERLAKE, everything, target_COOPERLAKE, -1, ""},
      // Without AVX2 nothing built can stand in: the table stays, and says so.
      {target_PILEDRIVER, only_haswell, target_PILEDRIVER, 0,
       "Tesmira : The Piledriver kernels are not built in this library, and no built "
       "kernel set can stand in for them.\n"},
      {target_PRESCOTT, only_haswell, target_PRESCOTT, 0, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(target_name(r.target));
    // A fresh notice for each row, so that -1 and the empty text cannot be left over from the row
    // before.
    selection_notice n;
    EXPECT_EQ(target_name(built_target_for(r.target, r.built, &n)),
              std::string(target_name(r.expected)));
    EXPECT_EQ(n.level, r.level);
    if (r.text) {
      EXPECT_STREQ(n.text, r.text);
    }
  }
}

// Every target's chain ends on a table built in all four precisions
// (PRESCOTT, the floor), so no selection and no fallback gives a table with
// a trap in a slot; a processor that reports SSE2 and SSE3 and nothing
// newer runs PRESCOTT's table without a notice.
TEST(TargetSelection, EveryChainEndsOnATableBuiltInAllFourPrecisions) {
  // One bit for each precision; the floor must offer all four together, so equality with this mask
  // is required rather than a non-zero result.
  const unsigned all = targets::prec_bit_s | targets::prec_bit_d | targets::prec_bit_c |
                       targets::prec_bit_z;
  for (int t = 0; t < target_count; ++t) {
    SCOPED_TRACE(target_name(t));
    const fallback_chain& c = fallback_chain_of(t);
    // Three cases: a target without a filled table goes straight to PRESCOTT, a chain gives its
    // last entry, and an empty chain leaves the target as its own floor. The check that follows
    // lets the third case pass for PRESCOTT alone, so a new table added without a chain fails
    // here.
    const int floor = t >= filled_target_count ? int(target_PRESCOTT)
                      : c.count > 0           ? c.targets[c.count - 1]
                                              : t;
    EXPECT_EQ(floor, int(target_PRESCOTT));
    EXPECT_EQ(targets::precisions_selectable(floor), all);
  }
  // Three different routes to the same table: an Intel family other than 6, a family 6 model that
  // is not listed, and an AMD extended family without a model rule of its own.
  const struct {
    const char* name;
    fake_cpu cpu;
  } sse3_only[] = {{"family 15 model 3", intel_family(15, 3, no_avx)},
                   {"6/1/8 unlisted", intel(1, 8, no_avx)},
                   {"amd ext family 3", amd(3, 0, 0, no_avx)}};
  for (const auto& p : sse3_only) {
    SCOPED_TRACE(p.name);
    fake_cpu cpu = p.cpu;
    // PRESCOTT's kernels need SSE3. Without this bit the selection could find the table not
    // executable, and the expected absence of notices would not hold.
    cpu.leaf1_ecx |= 1u;  // SSE3
    const target_selection s = select_target(cpu.source(), nullptr);
    EXPECT_EQ(s.target, int(target_PRESCOTT));
    EXPECT_EQ(s.notice_count, 0);
    EXPECT_EQ(targets::precisions_selectable(s.target), all);
  }
}

TEST(TargetSelection, ChainsStayWithinTheTargetsInstructions) {
  // Every chain ends at the baseline, names each target once, and never
  // names a target that needs more than the chain's own (AVX-512 below
  // AVX-512 targets only, AVX2 below AVX2 targets only, BARCELONA's SSE4a
  // nowhere but its own).
  auto level = [](int t) {
    switch (t) {
      case target_SAPPHIRERAPIDS: case target_COOPERLAKE: case target_SKYLAKEX: return 4;
      case target_HASWELL: case target_ZEN: case target_EXCAVATOR: return 3;
      case target_SANDYBRIDGE: case target_BULLDOZER: case target_PILEDRIVER:
      case target_STEAMROLLER: return 2;
      default: return 1;
    }
  };
  for (int t = 0; t < filled_target_count; ++t) {
    SCOPED_TRACE(target_name(t));
    const fallback_chain& c = fallback_chain_of(t);
    // PRESCOTT is the one filled target allowed an empty chain, so it is handled before the
    // assertion that a chain has entries.
    if (t == target_PRESCOTT) {
      EXPECT_EQ(c.count, 0);
      continue;
    }
    ASSERT_GT(c.count, 0);
    EXPECT_EQ(c.targets[c.count - 1], target_PRESCOTT);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_NE(c.targets[i], t);
      EXPECT_NE(c.targets[i], target_BARCELONA);
      // An equal rank is allowed: EXCAVATOR may fall back to HASWELL, both 3. SANDYBRIDGE naming
      // HASWELL would fail, 3 against 2.
      EXPECT_LE(level(c.targets[i]), level(t)) << target_name(c.targets[i]);
      // Each entry is compared with those before it, which covers every pair of the chain once.
      for (int j = 0; j < i; ++j) EXPECT_NE(c.targets[i], c.targets[j]);
    }
  }
}

TEST(TargetSelection, SelectionEndsOnABuiltKernelSet) {
  // A Zen 4 decides COOPERLAKE; while only HASWELL is built it runs there,
  // and says so after the decision's own notices.
  fake_cpu zen4 = amd(10, 1, 1, has_bf16);
  target_selection s = select_target(zen4.source(), nullptr);
  // decision.target keeps what the rules chose, while s.target is the table after the move to one
  // that is built and executable. The two differ exactly when the selection had to step down.
  EXPECT_EQ(s.decision.target, target_COOPERLAKE);
  EXPECT_TRUE(kernel_set_built(s.target));
  // The decision for this processor carries no notice of its own, so when COOPERLAKE is not built
  // the single notice must be the one about the move.
  if (!kernel_set_built(target_COOPERLAKE)) {
    ASSERT_EQ(s.notice_count, 1);
    EXPECT_EQ(s.notices[0].level, 1);
    EXPECT_NE(std::strstr(s.notices[0].text, "Cooperlake kernels are not built"), nullptr);
  }
  // A forced name that is not found: its notice comes first.
  s = select_target(zen4.source(), "Skylake");
  // "Skylake" is not a known name, SkylakeX is. At least one notice is asked for, not exactly one,
  // because the move to a built set may add a second after it.
  ASSERT_GE(s.notice_count, 1);
  EXPECT_STREQ(s.notices[0].text, "Core not found: Skylake\n");
  EXPECT_TRUE(kernel_set_built(s.target));
}

namespace {

// Every name TESMIRA_CORETYPE knows, index 1 onwards.
const char* const coretype_names[] = {
    "Katmai",  "Coppermine", "Northwood",    "Prescott",  "Banias",      "Atom",
    "Core2",   "Penryn",     "Dunnington",   "Nehalem",   "Athlon",      "Opteron",
    "Opteron_SSE3", "Barcelona", "Nano",     "Sandybridge", "Bobcat",    "Bulldozer",
    "Piledriver", "Haswell", "Steamroller",  "Excavator", "Zen",         "SkylakeX",
    "Cooperlake", "SapphireRapids"};

// Processors with the mixes of the classes' instruction sets that matter.
struct described_cpu {
  // The key by which mix() finds the processor, so it has to be unique and spelled as in the
  // tables of the tests.
  const char* what;
  fake_cpu cpu;
};
// Built once and handed out by reference; mix() returns copies, so a test can alter its processor
// without changing the list for the others.
const std::vector<described_cpu>& instruction_mixes() {
  // The levels' registers with leaf 1 ECX bits `off` cleared and `on` set,
  // and leaf 0x80000001 ECX bits `ext` set.
  auto cpu = [](feature_level f, std::uint32_t off, std::uint32_t on = 0, std::uint32_t ext = 0,
                std::uint32_t leaf7_off = 0) {
    fake_cpu c = fake_cpu().features(f);
    // Bits are cleared first and set afterwards, so a bit given in both `off` and `on` ends up
    // set.
    c.leaf1_ecx = (c.leaf1_ecx & ~off) | on;
    c.ext1_ecx |= ext;
    c.leaf7_ebx &= ~leaf7_off;
    return c;
  };
  // SSE4a and FMA4 are reported in leaf 0x80000001 ECX, FMA3 and SSSE3 in leaf 1 ECX. They
  // therefore go to different parameters: the first two through `ext`, the last two through `off`
  // or `on`.
  const std::uint32_t sse4a = 1u << 6, fma4 = 1u << 16, fma3 = 1u << 12, ssse3 = 1u << 9;
  // SSE4.1, SSE4.2 and POPCNT are removed together, so that "ssse3" describes a processor with
  // none of the three.
  const std::uint32_t sse4_2 = (1u << 19) | (1u << 20) | (1u << 23);
  static const std::vector<described_cpu> mixes = {
      {"sse3 only", cpu(no_avx, ssse3 | sse4_2)},
      {"ssse3", cpu(no_avx, sse4_2)},
      {"sse4.2", cpu(no_avx, 0)},
      {"sse4a, no avx", cpu(no_avx, 0, 0, sse4a)},
      {"avx", cpu(has_avx, 0)},
      {"avx2 without fma3", cpu(has_avx2, fma3)},
      {"avx2", cpu(has_avx2, 0)},
      {"zen 3", cpu(has_avx2, 0, 0, sse4a)},
      {"avx-512 without BW", cpu(has_avx512, 0, 0, 0, 1u << 30)},
      {"avx-512, zmm state off", cpu(has_avx512, 0).os_disables(0xe0)},
      {"avx-512", cpu(has_avx512, 0)},
      {"bf16", cpu(has_bf16, 0)},
      {"amx", cpu(has_amx, 0)},
      {"fma4", cpu(has_avx, 0, 0, sse4a | fma4)},
      {"fma3 and fma4", cpu(has_avx, 0, fma3, sse4a | fma4)},
      {"avx2 and fma4", cpu(has_avx2, 0, 0, sse4a | fma4)},
      {"fma4 without avx state", cpu(has_avx, 0, 0, sse4a | fma4).os_disables(0x4)},
  };
  return mixes;
}
fake_cpu mix(const char* what) {
  for (const described_cpu& d : instruction_mixes())
    if (std::string(d.what) == what) return d.cpu;
  // A misspelled name fails the test visibly; the plain processor is returned just so that the
  // function has a value to give back.
  ADD_FAILURE() << "no processor " << what;
  return fake_cpu();
}

// Joins the notices in the order they were given. Tests compare the result with the empty string
// to require that nothing was said.
std::string notices_of(const target_selection& s) {
  std::string all;
  for (int i = 0; i < s.notice_count; ++i) all += s.notices[i].text;
  return all;
}

}  // namespace

// The instruction-set classes against what processors offer, for the
// production build's library and for the emulation build's, whose AVX-512
// and FMA4 classes ask for AVX2 and FMA3 and whose sse4a class asks for
// SSE3 alone; kernels_execute answers for this build.
TEST(TargetSelection, KernelsExecuteWhereTheProcessorHasTheirClass) {
  // One column per target in table order, 1 where the processor runs it:
  // PRESCOTT CORE2 NEHALEM BARCELONA SANDYBRIDGE, BULLDOZER PILEDRIVER
  // STEAMROLLER EXCAVATOR HASWELL, ZEN SKYLAKEX COOPERLAKE SAPPHIRERAPIDS.
  const struct {
    const char* cpu;
    // What the real instructions allow, as one digit per table: "11111 00001 1000" for zen 3 means
    // the first five tables, then HASWELL and ZEN.
    const char* runs;
    // What the emulation build allows for the same processor: with AVX2 and FMA3 present all
    // fourteen digits are 1, without them the AVX-512 and FMA4 tables are 0.
    const char* emulated;
  } rows[] = {
      {"sse3 only", "10100 00000 0000", "10110 00000 0000"},
      {"ssse3", "11100 00000 0000", "11110 00000 0000"},
      {"sse4.2", "11100 00000 0000", "11110 00000 0000"},
      {"sse4a, no avx", "11110 00000 0000", "11110 00000 0000"},
      {"avx", "11101 00000 0000", "11111 00000 0000"},
      {"avx2 without fma3", "11101 00000 0000", "11111 00000 0000"},
      {"avx2", "11101 00001 1000", "11111 11111 1111"},
      {"zen 3", "11111 00001 1000", "11111 11111 1111"},
      {"avx-512 without BW", "11101 00001 1000", "11111 11111 1111"},
      {"avx-512, zmm state off", "11101 00001 1000", "11111 11111 1111"},
      {"avx-512", "11101 00001 1100", "11111 11111 1111"},
      {"bf16", "11101 00001 1111", "11111 11111 1111"},
      {"amx", "11101 00001 1111", "11111 11111 1111"},
      {"fma4", "11111 10000 0000", "11111 00000 0000"},
      {"fma3 and fma4", "11111 11100 0000", "11111 00000 0000"},
      {"avx2 and fma4", "11111 11111 1000", "11111 11111 1111"},
      {"fma4 without avx state", "11110 00000 0000", "11110 00000 0000"},
  };
  // Rows are found by name, so a mix added to the list without a row here would go unnoticed but
  // for this comparison of the sizes.
  ASSERT_EQ(std::size(rows), instruction_mixes().size());
  for (const auto& r : rows) {
    SCOPED_TRACE(r.cpu);
    const fake_cpu c = mix(r.cpu);
    std::string runs, emulated, here;
    for (int t = 0; t < filled_target_count; ++t) {
      // The blanks fall before BULLDOZER and ZEN and split the fourteen digits into groups of 5, 5
      // and 4, as the expected strings are written. The loop follows the enumeration, so
      // reordering the targets shifts the columns.
      if (t == target_BULLDOZER || t == target_ZEN) runs += ' ', emulated += ' ', here += ' ';
      // The last argument picks the class rules, false for the real instructions and true for the
      // emulation. Both are therefore checked in either build, and kernels_execute, which has no
      // such argument, must agree with the one the build was made for.
      runs += kernels_execute_in(c.source(), t, false) ? '1' : '0';
      emulated += kernels_execute_in(c.source(), t, true) ? '1' : '0';
      here += kernels_execute(c.source(), t) ? '1' : '0';
    }
    EXPECT_EQ(runs, r.runs);
    EXPECT_EQ(emulated, r.emulated);
#if defined(TESMIRA_EMULATED_CLASSES)
    EXPECT_EQ(here, r.emulated);
#else
    EXPECT_EQ(here, r.runs);
#endif
  }
}

// A forced name, or the processor rules' choice, that this processor cannot
// execute gives way to the first table down its chain that it can, with a
// level-1 notice that names the missing instructions; on every processor of
// the mix, every name ends on a built table the processor executes, and a
// name it can execute is taken as it is, without a notice.
TEST(TargetSelection, NoNameSelectsATableTheProcessorCannotRun) {
  // All 17 processors with all 26 names, 442 selections, so the general rule is checked for each
  // pair before the chosen rows pin particular ones.
  for (const described_cpu& c : instruction_mixes())
    for (const char* name : coretype_names) {
      SCOPED_TRACE(std::string(c.what) + ", " + name);
      const processor_source src = c.cpu.source();
      const target_selection s = select_target(src, name);
      // The decided table and not the name itself: Katmai is asked for as PRESCOTT, the table it
      // would use, and that is the one whose instructions matter.
      const int asked = s.decision.target;
      EXPECT_TRUE(kernel_set_built(s.target));
      EXPECT_TRUE(kernels_execute(src, s.target)) << target_name(s.target);
      const std::string all = notices_of(s);
      if (kernels_execute(src, asked)) {
        EXPECT_EQ(s.target, asked);
        EXPECT_EQ(all, "");
        continue;
      }
      EXPECT_EQ(s.notice_count, 1);
      EXPECT_EQ(s.notices[0].level, 1);
      // The notice has to name both ends of the move, the table asked for and the one in use, by
      // their display names and not the upper-case ones.
      EXPECT_NE(all.find(std::string("The ") + target_display_name(asked) + " kernels need "),
                std::string::npos)
          << all;
      EXPECT_NE(all.find(", which this processor lacks. Tesmira is using " +
                         std::string(target_display_name(s.target)) + " kernels as a fallback"),
                std::string::npos)
          << all;
      // The nearest of the chain that runs.
      const fallback_chain& chain = fallback_chain_of(asked);
      // Walks the chain independently of select_target and stops at the first table this processor
      // executes. If none did, -1 would remain and match no selected table.
      int nearest = -1;
      for (int i = 0; i < chain.count && nearest < 0; ++i)
        if (kernels_execute(src, chain.targets[i])) nearest = chain.targets[i];
      EXPECT_EQ(s.target, nearest);
    }

#if defined(TESMIRA_EMULATED_CLASSES)
  return;  // the rows below are those of the instructions themselves
#endif
  // Chosen rows, with the table and the instructions the notice names.
  const fake_cpu zen3 = mix("zen 3"), avx512 = mix("avx-512"), bf16 = mix("bf16"),
                 avx = mix("avx"), avx2_no_fma3 = mix("avx2 without fma3"),
                 sse42 = mix("sse4.2"), sse3 = mix("sse3 only"), intel_avx2 = mix("avx2"),
                 fma4 = mix("fma4");
  // Kept apart from the constant processors because the last row gives it a family and model with
  // id(). The rows are initialised in order, so the earlier row has already taken its copy.
  fake_cpu no_bw = mix("avx-512 without BW");
  const struct {
    const char* what;
    fake_cpu cpu;
    const char* name;  // null: the processor rules
    int runs;
    // The one instruction set the notice must name. Where several are lacking the rows fix which:
    // Bulldozer on zen 3 says FMA4, Haswell with AVX but neither AVX2 nor FMA3 says AVX2.
    // SapphireRapids asks for BF16 and not AMX, so it is taken as it is on a processor that has
    // BF16.
    const char* missing;  // null: taken as it is
  } rows[] = {
      {"SkylakeX on zen 3", zen3, "SkylakeX", target_HASWELL, "AVX-512"},
      {"Cooperlake on zen 3", zen3, "Cooperlake", target_HASWELL, "AVX-512 BF16"},
      {"SapphireRapids on zen 3", zen3, "SapphireRapids", target_HASWELL, "AVX-512 BF16"},
      {"Excavator on zen 3", zen3, "Excavator", target_HASWELL, "FMA4"},
      {"Bulldozer on zen 3", zen3, "Bulldozer", target_SANDYBRIDGE, "FMA4"},
      {"Zen on zen 3", zen3, "Zen", target_ZEN, nullptr},
      {"Barcelona on zen 3", zen3, "Barcelona", target_BARCELONA, nullptr},
      {"Cooperlake without BF16", avx512, "Cooperlake", target_SKYLAKEX, "AVX-512 BF16"},
      {"SapphireRapids without AMX", bf16, "SapphireRapids", target_SAPPHIRERAPIDS, nullptr},
      {"SkylakeX without BW", no_bw, "SkylakeX", target_HASWELL, "AVX-512"},
      {"Haswell on avx", avx, "Haswell", target_SANDYBRIDGE, "AVX2"},
      {"Zen on avx", avx, "Zen", target_SANDYBRIDGE, "AVX2"},
      {"Haswell without FMA3", avx2_no_fma3, "Haswell", target_SANDYBRIDGE, "FMA3"},
      {"Sandybridge without AVX", sse42, "Sandybridge", target_NEHALEM, "AVX"},
      {"Core2 without SSSE3", sse3, "Core2", target_PRESCOTT, "SSSE3"},
      {"Nehalem on sse3", sse3, "Nehalem", target_NEHALEM, nullptr},
      {"Barcelona without SSE4a", intel_avx2, "Barcelona", target_PRESCOTT, "SSE4a"},
      {"Piledriver without FMA3", fma4, "Piledriver", target_BULLDOZER, "FMA3"},
      // The rules' SKYLAKEX tests VL alone; BW missing moves it down too.
      {"rules: SkylakeX without BW", no_bw.id(6, 5, 5), nullptr, target_HASWELL, "AVX-512"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const target_selection s = select_target(r.cpu.source(), r.name);
    EXPECT_EQ(target_name(s.target), std::string(target_name(r.runs)));
    const std::string all = notices_of(s);
    if (r.missing == nullptr) {
      EXPECT_EQ(all, "");
    } else {
      // The words after the name are part of the search, so that "AVX-512" is not satisfied by a
      // notice that says "AVX-512 BF16".
      EXPECT_NE(all.find(std::string("kernels need ") + r.missing + ", which this processor lacks."),
                std::string::npos)
          << all;
    }
  }
}

// Where no table of the library runs (a processor without SSE3), a forced
// name is refused with a notice that is always shown, and the processor's
// own selection stands.
TEST(TargetSelection, ForcedNameNothingCanStandInForIsRefused) {
  fake_cpu sse2 = intel(1, 10, no_avx);
  sse2.leaf1_ecx = 0;
  // Selected without a forced name first, to have the processor's own answer that the refused name
  // must leave in place.
  const target_selection detected = select_target(sse2.source(), nullptr);
  const target_selection s = select_target(sse2.source(), "Haswell");
  EXPECT_EQ(s.target, detected.target);
  ASSERT_GE(s.notice_count, 1);
  // Level 0 passes every verbosity setting, since the user asked for something that is not being
  // done.
  EXPECT_EQ(s.notices[0].level, 0);
  EXPECT_STREQ(s.notices[0].text,
               "Tesmira : TESMIRA_CORETYPE=Haswell is ignored: the Haswell kernels need AVX2, "
               "which this processor lacks, and no built kernel set can stand in for them.\n");
}

// The tables of the FMA4 classes run only where the processor has FMA4
// (this build's FMA4 kernels use the instructions): forced, or chosen by
// the processor rules, on a processor without it they count as not built,
// with a notice that says why; with it they are selected as any table.
TEST(TargetSelection, FMA4TablesNeedFMA4) {
#if defined(TESMIRA_EMULATED_CLASSES)
  GTEST_SKIP() << "this build's FMA4 kernels are their emulation";
#endif
  fake_cpu zen4 = amd(10, 1, 1, has_bf16);
  fake_cpu bulldozer = amd(6, 0, 1, has_avx);  // the rules' BULLDOZER
  fake_cpu bulldozer_fma4 = bulldozer;
  bulldozer_fma4.ext1_ecx |= 1u << 16;
  // FMA4 works on the AVX registers, so the feature bit is not enough: with the AVX state switched
  // off by the system, fma4_usable must say no.
  fake_cpu fma4_without_avx_state = bulldozer_fma4;
  fma4_without_avx_state.os_disables(0x4);
  // BF16 level plus SSE4a from amd() and the FMA4 bit. AMX is not needed, because the
  // SAPPHIRERAPIDS class does not ask for it.
  fake_cpu everything = zen4;  // every class's instructions
  everything.ext1_ecx |= 1u << 16;
  EXPECT_FALSE(fma4_usable(zen4.source()));
  EXPECT_FALSE(fma4_usable(bulldozer.source()));
  EXPECT_TRUE(fma4_usable(bulldozer_fma4.source()));
  EXPECT_FALSE(fma4_usable(fma4_without_avx_state.source()));
  for (int t = 0; t < filled_target_count; ++t) {
    SCOPED_TRACE(target_display_name(t));
    // Relies on the four FMA4 tables, BULLDOZER to EXCAVATOR, being neighbours in the enumeration.
    // The Zen 4 must execute the other ten and none of these.
    const bool fma4 = t >= target_BULLDOZER && t <= target_EXCAVATOR;
    EXPECT_EQ(kernels_execute(zen4.source(), t), !fma4);
    EXPECT_TRUE(kernels_execute(everything.source(), t));
  }

  for (const char* name : {"Bulldozer", "Piledriver", "Steamroller", "Excavator"}) {
    SCOPED_TRACE(name);
    // The decision alone, which ignores what the processor can execute, supplies the table whose
    // name the notice must carry.
    const target_decision forced = decide_target(zen4.source(), name);
    const target_selection s = select_target(zen4.source(), name);
    EXPECT_FALSE(targets::fma4_target(s.target));
    EXPECT_TRUE(kernel_set_built(s.target));
    const std::string all = notices_of(s);
    EXPECT_NE(all.find(std::string(target_display_name(forced.target)) +
                       " kernels need FMA4, which this processor lacks. Tesmira is using"),
              std::string::npos)
        << all;
  }

  // The processor rules' BULLDOZER without FMA4 moves down its chain too.
  const target_selection by_rules = select_target(bulldozer.source(), nullptr);
  // The decision still records BULLDOZER; only the table in use changes.
  EXPECT_EQ(by_rules.decision.target, int(target_BULLDOZER));
  EXPECT_EQ(by_rules.target, int(target_SANDYBRIDGE));
  // With FMA4 the selection is the one for any table.
  EXPECT_EQ(select_target(bulldozer_fma4.source(), nullptr).target, int(target_BULLDOZER));
  // With all the instructions present the forced table is taken unchanged and silently, which
  // shows that the refusals above came from the missing FMA4 and nothing else.
  for (const char* name : {"Bulldozer", "Excavator"}) {
    SCOPED_TRACE(name);
    const target_selection s = select_target(everything.source(), name);
    EXPECT_EQ(s.target, s.decision.target);
    EXPECT_EQ(notices_of(s), "");
  }
}

// The processors the rules take for STEAMROLLER and EXCAVATOR run those
// tables where they have FMA4; without it they get the first built table
// down the chain that they execute (STEAMROLLER's chain passes PILEDRIVER,
// held back, and BULLDOZER, an FMA4 table, to SANDYBRIDGE; EXCAVATOR's
// passes STEAMROLLER and PILEDRIVER to HASWELL), with the notice that says
// why.
TEST(TargetSelection, SteamrollerAndExcavatorWithoutFMA4GetATableTheyRun) {
  struct row {
    const char* what;
    fake_cpu cpu;
    // Whether the FMA4 bit is added to the processor, which tells apart the rows that share one.
    bool fma4;
    int decided, runs;
  };
  const row rows[] = {
      {"steamroller", amd(6, 3, 8, has_avx), true, target_STEAMROLLER, target_STEAMROLLER},
      {"steamroller", amd(6, 3, 8, has_avx), false, target_STEAMROLLER, target_SANDYBRIDGE},
      {"excavator m5", amd(6, 0, 5, has_avx2), true, target_EXCAVATOR, target_EXCAVATOR},
      {"excavator m5", amd(6, 0, 5, has_avx2), false, target_EXCAVATOR, target_HASWELL},
      {"excavator ext 6", amd(6, 6, 0, has_avx2), false, target_EXCAVATOR, target_HASWELL},
  };
  // The row is copied because its processor gets further bits below.
  for (row r : rows) {
    SCOPED_TRACE(std::string(r.what) + (r.fma4 ? " with FMA4" : " without FMA4"));
    // STEAMROLLER and EXCAVATOR need FMA3 as well as FMA4, and the has_avx level does not include
    // it. Setting it in each row leaves FMA4 as the single difference; otherwise the rows with
    // FMA4 would still be moved down the chain.
    r.cpu.leaf1_ecx |= 1u << 12;  // FMA3, which every FMA4 processor but the first had
    if (r.fma4) r.cpu.ext1_ecx |= 1u << 16;
    const target_selection s = select_target(r.cpu.source(), nullptr);
    EXPECT_EQ(s.decision.target, r.decided);
    EXPECT_EQ(target_name(s.target), std::string(target_name(r.runs)));
    EXPECT_TRUE(kernels_execute(r.cpu.source(), s.target));
    EXPECT_TRUE(kernel_set_built(s.target));
    std::string all;
    for (int i = 0; i < s.notice_count; ++i) all += s.notices[i].text;
    const std::string refusal = std::string("The ") + target_display_name(r.decided) +
                                " kernels need FMA4, which this processor lacks. Tesmira is " +
                                "using " + target_display_name(r.runs) + " kernels as a fallback";
    // One check for both directions: the refusal must be there without FMA4 and must not be there
    // with it.
    EXPECT_EQ(all.find(refusal) != std::string::npos, !r.fma4) << all;
    if (r.fma4) EXPECT_EQ(all, "");
  }
}

// ------------------------------------------------------------ kolvane

namespace {

// Runs a selection against a fake processor and an environment, and puts
// the process's own selection back afterwards.
class Selection : public ::testing::Test {
 protected:
  // Saves the process's selection, then clears it with kolvane_dynamic_quit, because an init that
  // finds a table already selected does nothing. Each test thus starts with kolvane null.
  void SetUp() override {
    saved_ = kolvane;
    // Saved by value and not by address, since the tests write into this table: a block size in
    // one, the set-up slot in another.
    saved_haswell_ = kolvane_HASWELL;
    // The value is copied because a later setenv may invalidate what getenv returned. The flag
    // keeps an unset variable apart from an empty one, which would be looked up as a name.
    if (const char* v = std::getenv("TESMIRA_CORETYPE")) saved_coretype_ = v, had_coretype_ = true;
    kolvane_dynamic_quit();
  }
  // The environment is put right before tesmira_read_env, so that the settings read from it are
  // the restored ones. The table pointer is then assigned directly instead of through another
  // init, which would run the set-up again and might print notices.
  void TearDown() override {
    set_processor_source(nullptr);
    if (had_coretype_) setenv("TESMIRA_CORETYPE", saved_coretype_.c_str(), 1);
    else unsetenv("TESMIRA_CORETYPE");
    unsetenv("TESMIRA_VERBOSE");
    tesmira_read_env();
    kolvane = saved_;
    // Brings back the block sizes and the set-up slot a test changed; when HASWELL is the
    // process's own table, later tests depend on both.
    kolvane_HASWELL = saved_haswell_;
  }
  tesmira::target_table* saved_ = nullptr;
  tesmira::target_table saved_haswell_{};
  std::string saved_coretype_;
  bool had_coretype_ = false;
};

}  // namespace

TEST_F(Selection, CorenameFollowsTheTableInUse) {
  EXPECT_STREQ(kolvane_corename(), "Unknown");
  unsetenv("TESMIRA_CORETYPE");
  fake_cpu zen4 = amd(10, 1, 1, has_bf16);
  use_fake_cpu guard(zen4);
  kolvane_dynamic_init();
  // The expected table is computed with select_target and not written down, because it depends on
  // which kernel sets this build holds.
  EXPECT_EQ(kolvane, target_instance(select_target(zen4.source(), nullptr).target));
  EXPECT_STREQ(kolvane_corename(), target_display_name(select_target(zen4.source(), nullptr).target));
  kolvane_dynamic_quit();
  EXPECT_EQ(kolvane, nullptr);
  EXPECT_STREQ(kolvane_corename(), "Unknown");

  setenv("TESMIRA_CORETYPE", "Haswell", 1);
  // The forced name works on this Zen 4 because it has AVX2 and FMA3, all that HASWELL's class
  // asks for.
  kolvane_dynamic_init();
  EXPECT_EQ(kolvane, &kolvane_HASWELL);
  EXPECT_STREQ(kolvane_corename(), "Haswell");

  // Any other pointer has no name.
  tesmira::target_table elsewhere{};
  // The name belongs to the address of a known table, so even a valid table object elsewhere is
  // "Unknown".
  kolvane = &elsewhere;
  EXPECT_STREQ(kolvane_corename(), "Unknown");
}

TEST_F(Selection, SecondInitRunsNoSetUp) {
  // On a described processor that runs HASWELL (with a 1 MB L2), so that the
  // selection takes the forced table wherever the test runs; the set-up is
  // the runtime's own code.
  use_fake_cpu guard(intel(5, 5, has_avx2));
  setenv("TESMIRA_CORETYPE", "Haswell", 1);
  kolvane_dynamic_init();
  ASSERT_EQ(kolvane, &kolvane_HASWELL);
  // The sizes the set-up derives for the described processor; they show that it has run and give
  // the value to look for after the second start.
  EXPECT_EQ(kolvane_HASWELL.dgemm_block_m, 512);
  EXPECT_EQ(kolvane_HASWELL.dgemm_block_n, 65008);
  // A marker no set-up would write: if it survives the next init, the set-up was not run again.
  // After a quit the same init has to replace it with 512.
  kolvane_HASWELL.dgemm_block_m = -7;   // the set-up would write 512 again
  kolvane_dynamic_init();
  EXPECT_EQ(kolvane_HASWELL.dgemm_block_m, -7);
  kolvane_dynamic_quit();
  kolvane_dynamic_init();
  EXPECT_EQ(kolvane_HASWELL.dgemm_block_m, 512);
}

TEST_F(Selection, NoticesGoThroughTheVerbosityFilter) {
  fake_cpu cpu = intel(5, 5, has_avx2);   // warned Haswell chain
  use_fake_cpu guard(cpu);
  // The features then choose HASWELL without the W_AVX512 warning, which belongs to the model
  // rules, so at level 1 the unknown name is the only line.
  setenv("TESMIRA_CORETYPE", "Hasw", 1);  // not found, then the feature fallback
  struct row {
    const char* verbose;
    const char* expected;
  };
  // Level 0 hides the level-1 notice, level 1 shows it, and level 2 adds the line that names the
  // core in use.
  const row rows[] = {
      {"0", ""},
      {"1", "Core not found: Hasw\n"},
      {"2", "Core not found: Hasw\nCore: Haswell\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.verbose);
    setenv("TESMIRA_VERBOSE", r.verbose, 1);
    // The new verbosity takes effect through this call, so it has to come before the init whose
    // output is captured. The quit that follows makes that init select afresh; otherwise it would
    // return early and print nothing.
    tesmira_read_env();
    kolvane_dynamic_quit();
    ::testing::internal::CaptureStderr();
    kolvane_dynamic_init();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), r.expected);
  }
  // The processor rules' own warning, at level 1.
  unsetenv("TESMIRA_CORETYPE");
  setenv("TESMIRA_VERBOSE", "1", 1);
  tesmira_read_env();
  kolvane_dynamic_quit();
  ::testing::internal::CaptureStderr();
  kolvane_dynamic_init();
  // Without a forced name the model rules decide, and their warning is now all that is printed.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), W_AVX512);
  EXPECT_EQ(kolvane, &kolvane_HASWELL);
}

TEST_F(Selection, ThisMachineRunsABuiltTable) {
  unsetenv("TESMIRA_CORETYPE");
  kolvane_dynamic_init();
  ASSERT_NE(kolvane, nullptr);
  // Recovers the target number from the pointer, since kernel_set_built and the names are asked by
  // number.
  int in_use = -1;
  for (int t = 0; t < target_count; ++t)
    if (target_instance(t) == kolvane) in_use = t;
  EXPECT_TRUE(kernel_set_built(in_use)) << target_name(in_use);
  EXPECT_STREQ(kolvane_corename(), target_display_name(in_use));
  // The block sizes of a table are zero until its set-up writes them, so a positive one shows that
  // init ran it on the selected table.
  EXPECT_GT(kolvane->dgemm_block_m, 0);
}

TEST_F(Selection, RefusedOverrideKeepsTheDetectedTable) {
  unsetenv("TESMIRA_CORETYPE");
  kolvane_dynamic_init();
  tesmira::target_table* detected = kolvane;
  kolvane_dynamic_quit();
  setenv("TESMIRA_CORETYPE", "Sandybridge", 1);
  // At this verbosity level-1 notices are silent, so a refusal that still reaches stderr must have
  // level 0.
  setenv("TESMIRA_VERBOSE", "0", 1);
  tesmira_read_env();
  ::testing::internal::CaptureStderr();
  kolvane_dynamic_init();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The skip stands after the capture has been read, so that leaving here does not leave stderr
  // redirected.
  if (kernel_set_built(target_SANDYBRIDGE)) GTEST_SKIP() << "Sandybridge kernels are built";
  EXPECT_EQ(kolvane, detected);
  EXPECT_NE(err.find("TESMIRA_CORETYPE=Sandybridge is ignored"), std::string::npos) << err;
}

TEST_F(Selection, ATableWithoutSetUpEndsTheProcess) {
  // In this style the child starts the test binary anew and runs this test up to the EXPECT_EXIT,
  // so the fake processor, the variable and the null slot are set up again there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // On a described processor that runs HASWELL, so that the selection takes
  // the forced table wherever the test (and its child) runs.
  use_fake_cpu guard(intel(5, 5, has_avx2));
  setenv("TESMIRA_CORETYPE", "Haswell", 1);
  // Takes the set-up away from the table about to be selected. The parent's copy is changed as
  // well, and TearDown restores it from saved_haswell_.
  kolvane_HASWELL.init_parameter = nullptr;
  // The init runs in the child, so its exit does not end the test run. The anchors require the
  // message to be all of stderr, with no notice before it.
  EXPECT_EXIT(kolvane_dynamic_init(), ::testing::ExitedWithCode(1),
              "^Tesmira : Architecture Initialization failed. No initialization function "
              "found.\n$");
}
