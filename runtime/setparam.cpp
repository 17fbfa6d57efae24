// Blocking-parameter set-up of every filled table: P and Q from the target's
// fixed values or from the L2 cache size, as its descriptor says (its
// record, runtime/target_registry.h), R from the space left in one pool buffer after
// the packed A block.
#include "runtime/setparam.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/env.h"
#include "runtime/target_registry.h"

namespace tesmira {
namespace {

// Element bytes of each block, in table order (s, d, c, c3m, z, z3m).
constexpr int element_bytes[gemm_block_count] = {4, 8, 8, 8, 16, 16};

long long round_down(long long v, long long m) { return v / m * m; }

// R for one block: the Q-deep B columns that fit beside the packed A block
// (rounded up to the alignment, after the offset), less a margin of 15,
// rounded down to a multiple of 16.
long long block_r(long long p, long long q, long long e, long long offset, long long mask) {
  long long a = (p * q * e + offset + mask) & ~mask;
  long long room = setparam_buffer_bytes - a;
  long long qe = q * e;
  if (qe <= 0) return 0;
  return (room / qe - 15) & ~15LL;
}

int clamp_int(long long v) {
  if (v > 0x7fffffffLL) return 0x7fffffff;
  if (v < -0x7fffffffLL - 1) return -0x7fffffff - 1;
  return static_cast<int>(v);
}

}  // namespace

int l2_size_kb(const processor_source& cpu, const char* env_value) {
  if (env_value) {
    int v = env_int_value(env_value);
    if (v != 0) return v;
  }
  return static_cast<int>(cpu.query(0x80000006u).ecx >> 16);
}

block_sizes raw_block_sizes(int target, long long l2_kb, int pack_a_offset,
                            int pack_align_mask) {
  long long p[gemm_block_count] = {};
  long long q[gemm_block_count] = {};
  const targets::target_record* r = targets::record_of(target);
  const targets::gemm_blocking* g = r ? &r->blocking : nullptr;
  if (g && g->rule == targets::block_rule::prescott_l2) {
    long long u = l2_kb >> 7;
    const long long per_u[gemm_block_count] = {56, 28, 28, 56, 14, 28};
    for (int b = 0; b < gemm_block_count; ++b) p[b] = per_u[b] * u, q[b] = 128;
  } else if (g && g->rule == targets::block_rule::core2_l2) {
    long long u = l2_kb >> 9;
    p[block_s] = p[block_c3m] = round_down(92 * u + 15, 8);
    p[block_d] = p[block_z3m] = round_down(46 * u + 11, 4);
    p[block_c] = round_down(46 * u + 7, 4);
    p[block_z] = round_down(23 * u + 5, 2);
    for (long long& v : q) v = 256;
  } else if (g) {
    const targets::pq fixed[gemm_block_count] = {g->s, g->d, g->c, g->c3m, g->z, g->z3m};
    for (int b = 0; b < gemm_block_count; ++b) p[b] = fixed[b].p, q[b] = fixed[b].q;
  }
  block_sizes s{};
  for (int b = 0; b < gemm_block_count; ++b) {
    long long r = block_r(p[b], q[b], element_bytes[b], pack_a_offset, pack_align_mask);
    s.b[b] = {clamp_int(p[b]), clamp_int(q[b]), clamp_int(r)};
  }
  return s;
}

bool block_sizes_usable(const block_sizes& s) {
  for (int b = 0; b < gemm_block_count; ++b) {
    const block_size& v = s.b[b];
    if (v.p < 1 || v.q < 1 || v.r < 16) return false;
    long long e = element_bytes[b];
    long long bytes = (static_cast<long long>(v.p) + v.r) * v.q * e;
    if (bytes > setparam_buffer_bytes) return false;
  }
  return true;
}

block_sizes target_block_sizes(int target, int l2_kb, int pack_a_offset,
                               int pack_align_mask, bool* replaced) {
  block_sizes s = raw_block_sizes(target, l2_kb, pack_a_offset, pack_align_mask);
  bool bad = !block_sizes_usable(s);
  if (bad) s = raw_block_sizes(target, default_l2_kb, pack_a_offset, pack_align_mask);
  if (replaced) *replaced = bad;
  return s;
}

void setup_table(int target) {
  int l2 = l2_size_kb(current_processor(), std::getenv("TESMIRA_L2_SIZE"));
  if (l2 == 0) {
    std::fputs("Tesmira WARNING - could not determine the L2 cache size on this system, "
               "assuming 256k\n",
               stderr);
    l2 = default_l2_kb;
  }
  target_table* t = target_instance(target);
  bool replaced = false;
  block_sizes s = target_block_sizes(target, l2, t->pack_a_offset, t->pack_align_mask, &replaced);
  if (replaced)
    std::fprintf(stderr,
                 "Tesmira WARNING - an L2 cache size of %dk gives no usable block size, "
                 "assuming 256k\n",
                 l2);

  t->sgemm_block_m = s.b[block_s].p, t->sgemm_block_k = s.b[block_s].q;
  t->sgemm_block_n = s.b[block_s].r;
  t->dgemm_block_m = s.b[block_d].p, t->dgemm_block_k = s.b[block_d].q;
  t->dgemm_block_n = s.b[block_d].r;
  t->cgemm_block_m = s.b[block_c].p, t->cgemm_block_k = s.b[block_c].q;
  t->cgemm_block_n = s.b[block_c].r;
  t->cgemm3m_block_m = s.b[block_c3m].p, t->cgemm3m_block_k = s.b[block_c3m].q;
  t->cgemm3m_block_n = s.b[block_c3m].r;
  t->zgemm_block_m = s.b[block_z].p, t->zgemm_block_k = s.b[block_z].q;
  t->zgemm_block_n = s.b[block_z].r;
  t->zgemm3m_block_m = s.b[block_z3m].p, t->zgemm3m_block_k = s.b[block_z3m].q;
  t->zgemm3m_block_n = s.b[block_z3m].r;
}

// Each table's own set-up routine, reached through its init_parameter slot.
#define TESMIRA_DEFINE_SETUP(t) \
  void init_parameter_##t() { setup_table(target_##t); }
TESMIRA_FILLED_TARGETS(TESMIRA_DEFINE_SETUP)
#undef TESMIRA_DEFINE_SETUP

}  // namespace tesmira
