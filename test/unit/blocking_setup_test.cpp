// Blocking-parameter set-up: every table's init_parameter slot fills P, Q
// and R of its six blocks from its fixed values or the L2 cache size.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "runtime/setparam.h"
#include "support/fake_cpu.h"

using namespace tesmira;
using tesmira::testing::fake_cpu;
using tesmira::testing::use_fake_cpu;

namespace {

// Runs the block-size set-up of the processor tables under a made-up processor and TESMIRA_L2_SIZE
// value, and compares the sizes it writes and the text it prints with fixed expectations. The
// first three tests go through run_setup, which snapshots a table, lets its init_parameter slot
// fill it, copies the results out and puts the table back. Both sides are then rendered as strings
// and compared. The last test calls target_block_sizes directly and checks bounds rather than
// exact values. The tables and the environment are shared by the whole process, so rows stay
// independent only because run_setup cleans up after itself.
struct pqr {
  int p, q, r;
};
// Expected sizes in the columns single, double, single complex, double
// complex, single 3M, double 3M.
struct expected_sizes {
  pqr v[6];
};

// Maps the block_m, block_k and block_n fields to p, q and r. The order of the six triples must
// match the expected rows and element_bytes below, because columns are matched by position alone.
expected_sizes fields_of(const target_table& t) {
  return {{{t.sgemm_block_m, t.sgemm_block_k, t.sgemm_block_n},
           {t.dgemm_block_m, t.dgemm_block_k, t.dgemm_block_n},
           {t.cgemm_block_m, t.cgemm_block_k, t.cgemm_block_n},
           {t.zgemm_block_m, t.zgemm_block_k, t.zgemm_block_n},
           {t.cgemm3m_block_m, t.cgemm3m_block_k, t.cgemm3m_block_n},
           {t.zgemm3m_block_m, t.zgemm3m_block_k, t.zgemm3m_block_n}}};
}

// Renders the six triples as "p/q/r " in column order, such as "504/512/65008 504/256/65008 ...".
// Comparing strings makes one failed check show all the sizes at once, and the struct needs no
// equality operator.
std::string text(const expected_sizes& s) {
  std::string o;
  for (const pqr& v : s.v)
    o += std::to_string(v.p) + "/" + std::to_string(v.q) + "/" + std::to_string(v.r) + " ";
  return o;
}

// Runs a table's own set-up slot against a fake processor and a
// TESMIRA_L2_SIZE value (null: unset), and returns what it wrote and what it
// printed on standard error. The table is put back afterwards.
struct setup_result {
  expected_sizes sizes;
  std::string err;
};
setup_result run_setup(int target, const fake_cpu& cpu, const char* l2_env) {
  target_table* t = target_instance(target);
  // The slot writes into the live table, so a full copy is taken before it runs.
  target_table saved = *t;
  // A null value has to remove the variable: a setting inherited from the shell would otherwise
  // override the fake processor's size.
  if (l2_env) setenv("TESMIRA_L2_SIZE", l2_env, 1);
  else unsetenv("TESMIRA_L2_SIZE");
  setup_result res;
  {
    // The fake processor is in force for this inner block only, which therefore has to enclose the
    // init_parameter call.
    use_fake_cpu guard(cpu);
    ::testing::internal::CaptureStderr();
    t->init_parameter();
    res.err = ::testing::internal::GetCapturedStderr();
  }
  // Must be read before the next line restores the table, or the old sizes would be returned.
  res.sizes = fields_of(*t);
  *t = saved;
  unsetenv("TESMIRA_L2_SIZE");
  return res;
}

// A default fake processor apart from its L2 size in KB; 0 plays a processor that reports no size.
fake_cpu with_l2(unsigned kb) {
  fake_cpu c;
  c.l2_kb = kb;
  return c;
}

// Compared in full, newline included, so a change of wording in the set-up has to be made here
// too.
const char* const no_l2_warning =
    "Tesmira WARNING - could not determine the L2 cache size on this system, assuming 256k\n";

}  // namespace

TEST(BlockingSetup, FixedTargets) {
  struct row {
    int target;
    expected_sizes e;
  };
  const row rows[] = {
      {target_NEHALEM, {{{504, 512, 65008}, {504, 256, 65008}, {252, 512, 32496},
                         {252, 256, 32496}, {504, 512, 32240}, {504, 256, 32240}}}},
      {target_BARCELONA, {{{448, 224, 149328}, {224, 224, 74656}, {224, 224, 74656},
                           {112, 224, 37312}, {448, 224, 74432}, {224, 224, 37200}}}},
      {target_SANDYBRIDGE, {{{768, 384, 86592}, {512, 256, 65008}, {768, 512, 31984},
                             {512, 192, 43152}, {448, 224, 74432}, {224, 224, 37200}}}},
      {target_BULLDOZER, {{{768, 168, 198928}, {384, 168, 99456}, {224, 224, 74656},
                           {112, 224, 37312}, {448, 224, 74432}, {224, 224, 37200}}}},
      {target_PILEDRIVER, {{{768, 192, 173968}, {768, 168, 99072}, {768, 168, 99072},
                            {384, 168, 49520}, {448, 224, 74432}, {224, 224, 37200}}}},
      {target_STEAMROLLER, {{{768, 192, 173968}, {576, 160, 104256}, {576, 160, 104256},
                             {288, 160, 52112}, {448, 224, 74432}, {224, 224, 37200}}}},
      {target_EXCAVATOR, {{{768, 192, 173968}, {576, 160, 104256}, {576, 160, 104256},
                           {288, 160, 52112}, {448, 224, 74432}, {224, 224, 37200}}}},
      {target_HASWELL, {{{320, 320, 104512}, {512, 256, 65008}, {64, 256, 65456},
                         {192, 192, 43472}, {96, 320, 52304}, {256, 256, 32496}}}},
      {target_ZEN, {{{320, 320, 104512}, {512, 256, 65008}, {64, 256, 65456},
                     {192, 192, 43472}, {96, 320, 52304}, {256, 256, 32496}}}},
      {target_SKYLAKEX, {{{448, 448, 74432}, {192, 384, 43472}, {384, 192, 86976},
                          {256, 128, 65264}, {320, 320, 52080}, {256, 256, 32496}}}},
      {target_COOPERLAKE, {{{640, 320, 104192}, {192, 384, 43472}, {384, 192, 86976},
                            {256, 128, 65264}, {320, 320, 52080}, {256, 256, 32496}}}},
      {target_SAPPHIRERAPIDS, {{{640, 320, 104192}, {192, 384, 43472}, {384, 192, 86976},
                                {256, 128, 65264}, {320, 320, 52080}, {256, 256, 32496}}}},
  };
  // Each row runs three times: variable unset, a valid size, and a negative one. The negative size
  // must not even print a warning, since these tables do not depend on it. The cast on nullptr
  // gives the list a single element type, without which it would not compile.
  for (const row& r : rows) {
    SCOPED_TRACE(target_name(r.target));
    // The L2 size, from either source, changes nothing here.
    for (const char* env : {(const char*)nullptr, "4096", "-5"}) {
      setup_result res = run_setup(r.target, with_l2(1024), env);
      EXPECT_EQ(text(res.sizes), text(r.e));
      EXPECT_EQ(res.err, "");
    }
  }
}

TEST(BlockingSetup, CacheSizedTargets) {
  struct row {
    int target;
    unsigned cpuid_l2;
    const char* env;
    expected_sizes e;
    const char* err;
  };
  // PRESCOTT's P grows by whole steps of 128 KB, 56 for single precision: 128 gives 56, 1024 gives
  // 8 * 56 = 448, 4096 gives 1792. R shrinks as P grows, because both share one buffer. At 299519
  // there are 2339 whole steps, so P is 2339 * 56 = 130984 and the double 3M R is down to 16, the
  // smallest accepted. The row with cpuid 512 and variable 1024 shows that the variable wins.
  const row rows[] = {
      {target_PRESCOTT, 1024, nullptr, {{{448, 128, 261616}, {224, 128, 130800},
        {224, 128, 130800}, {112, 128, 65392}, {448, 128, 130608}, {224, 128, 65296}}}, ""},
      {target_PRESCOTT, 512, "1024", {{{448, 128, 261616}, {224, 128, 130800},
        {224, 128, 130800}, {112, 128, 65392}, {448, 128, 130608}, {224, 128, 65296}}}, ""},
      // "0" and text without digits count as unset: cpuid decides.
      {target_PRESCOTT, 4096, "0", {{{1792, 128, 260336}, {896, 128, 130160},
        {896, 128, 130160}, {448, 128, 65072}, {1792, 128, 129264}, {896, 128, 64624}}}, ""},
      {target_PRESCOTT, 4096, "abc", {{{1792, 128, 260336}, {896, 128, 130160},
        {896, 128, 130160}, {448, 128, 65072}, {1792, 128, 129264}, {896, 128, 64624}}}, ""},
      // No size from either source: the warning, whatever the verbosity, and 256 KB.
      {target_PRESCOTT, 0, nullptr, {{{112, 128, 262000}, {56, 128, 130992},
        {56, 128, 130992}, {28, 128, 65488}, {112, 128, 130928}, {56, 128, 65456}}},
       no_l2_warning},
      {target_CORE2, 0, nullptr, {{{8, 256, 131040}, {8, 256, 65504}, {4, 256, 65504},
        {4, 256, 32736}, {8, 256, 65504}, {8, 256, 32736}}}, no_l2_warning},
      {target_CORE2, 1024, nullptr, {{{192, 256, 130848}, {100, 256, 65408},
        {96, 256, 65408}, {50, 256, 32688}, {192, 256, 65312}, {100, 256, 32640}}}, ""},
      {target_CORE2, 0, "4096", {{{744, 256, 130304}, {376, 256, 65136}, {372, 256, 65136},
        {188, 256, 32560}, {744, 256, 64768}, {376, 256, 32368}}}, ""},
      // The largest sizes that still give usable blocks.
      {target_PRESCOTT, 1024, "299519", {{{130984, 128, 131056}, {65492, 128, 65520},
        {65492, 128, 65520}, {32746, 128, 32752}, {130984, 128, 48}, {65492, 128, 16}}}, ""},
      {target_CORE2, 1024, "364543", {{{65424, 256, 65616}, {32716, 256, 32800},
        {32712, 256, 32800}, {16358, 256, 16384}, {65424, 256, 80}, {32716, 256, 32}}}, ""},
      {target_PRESCOTT, 1024, "128", {{{56, 128, 262000}, {28, 128, 130992},
        {28, 128, 130992}, {14, 128, 65488}, {56, 128, 130992}, {28, 128, 65488}}}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(target_name(r.target)) + " cpuid " + std::to_string(r.cpuid_l2) +
                 " env " + (r.env ? r.env : "unset"));
    setup_result res = run_setup(r.target, with_l2(r.cpuid_l2), r.env);
    EXPECT_EQ(text(res.sizes), text(r.e));
    EXPECT_EQ(res.err, r.err);
  }
}

TEST(BlockingSetup, SizesThatWouldBreakTheDriversFallBackTo256k) {
  // A size giving a P of 0 or less, or an R below 16, never reaches the
  // table: the set-up says so and uses 256 KB.
  const expected_sizes prescott_256 = {{{112, 128, 262000}, {56, 128, 130992},
      {56, 128, 130992}, {28, 128, 65488}, {112, 128, 130928}, {56, 128, 65456}}};
  const expected_sizes core2_256 = {{{8, 256, 131040}, {8, 256, 65504}, {4, 256, 65504},
      {4, 256, 32736}, {8, 256, 65504}, {8, 256, 32736}}};
  struct row {
    int target;
    const char* env;
    unsigned cpuid_l2;
    const expected_sizes* e;
  };
  // These sit just past the limits of the previous test. 127 holds no whole 128 KB step, so
  // PRESCOTT's P would be 0; 299520 and 364544 are one above the largest accepted sizes.
  // 99999999999 does not fit an int.
  const row rows[] = {
      {target_PRESCOTT, "64", 1024, &prescott_256},
      {target_PRESCOTT, "127", 1024, &prescott_256},
      {target_PRESCOTT, "-5", 1024, &prescott_256},
      {target_PRESCOTT, "299520", 1024, &prescott_256},
      {target_PRESCOTT, "2147483647", 1024, &prescott_256},
      {target_PRESCOTT, "99999999999", 1024, &prescott_256},
      {target_PRESCOTT, nullptr, 64, &prescott_256},       // a small cpuid size too
      {target_CORE2, "-1", 1024, &core2_256},
      {target_CORE2, "364544", 1024, &core2_256},
      {target_CORE2, "-2147483648", 1024, &core2_256},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(target_name(r.target)) + " " + (r.env ? r.env : "cpuid"));
    setup_result res = run_setup(r.target, with_l2(r.cpuid_l2), r.env);
    EXPECT_EQ(text(res.sizes), text(*r.e));
    // Only this part of the message is matched, so the text around it may differ between rows.
    EXPECT_NE(res.err.find("gives no usable block size, assuming 256k"), std::string::npos)
        << res.err;
  }
}

TEST(BlockingSetup, EveryResultFitsOneBuffer) {
  const int element_bytes[6] = {4, 8, 8, 16, 8, 16};  // column order above
  const int sizes[] = {INT_MIN, -1, 0, 1, 127, 128, 256, 1000, 1024, 65535,
                       299519, 299520, 364544, 1 << 24, INT_MAX};
  // Calls the calculation without the slot, so sizes are passed as plain ints and neither the
  // environment nor the live table is touched. Unusable sizes such as INT_MIN and 0 are included
  // on purpose: the bounds must hold for them as well.
  for (int t = 0; t < filled_target_count; ++t) {
    const target_table& tt = *target_instance(t);
    for (int l2 : sizes) {
      SCOPED_TRACE(std::string(target_name(t)) + " " + std::to_string(l2));
      block_sizes s = target_block_sizes(t, l2, tt.pack_a_offset, tt.pack_align_mask);
      // Results are indexed by enumerator, so this list puts them in the column order of
      // element_bytes.
      const gemm_block order[6] = {block_s, block_d, block_c, block_z, block_c3m, block_z3m};
      for (int i = 0; i < 6; ++i) {
        const block_size& v = s.b[order[i]];
        EXPECT_GE(v.p, 1);
        EXPECT_GE(v.r, 16);
        EXPECT_EQ(v.r % 16, 0);
        // The packed P by Q block, the offset and the R by Q block must fit together in 134217728
        // bytes. For PRESCOTT at 256 KB in single precision, 112 * 128 * 4 = 57344 and 262000 *
        // 128 * 4 = 134144000, which leaves 16384 bytes for the offset. The casts keep an
        // oversized result from overflowing int and slipping under the limit.
        long long used = (long long)v.p * v.q * element_bytes[i] + tt.pack_a_offset +
                         (long long)v.r * v.q * element_bytes[i];
        EXPECT_LE(used, 134217728LL);
      }
    }
  }
}
