// Blocking-parameter set-up: the GEMM block sizes P, Q and R of every
// precision block of a table, filled once the table is selected.
#pragma once
#include "runtime/cpu_probe.h"
#include "runtime/target_table.h"

namespace tesmira {

// The six precision blocks, in table order.
enum gemm_block : int {
  block_s, block_d, block_c, block_c3m, block_z, block_z3m, gemm_block_count
};

struct block_size {
  int p;   // rows of A packed at a time (`?gemm_block_m`)
  int q;   // depth of one packed block (`?gemm_block_k`)
  int r;   // columns of B per outer step (`?gemm_block_n`)
};
struct block_sizes {
  block_size b[gemm_block_count];
};

// Bytes of one pool buffer, which holds the packed A block and a B panel.
inline constexpr int setparam_buffer_bytes = 134217728;
// L2 size assumed when none can be determined, in KB.
inline constexpr int default_l2_kb = 256;

// L2 size in KB: a non-zero TESMIRA_L2_SIZE value (`env_value`, null when
// unset), else cpuid leaf 0x80000006 ECX bits 16-31. 0 when neither gives
// one.
int l2_size_kb(const processor_source& cpu, const char* env_value);

// Block sizes of `target` for an L2 size of `l2_kb`, with R computed from the
// table's pack_a_offset and pack_align_mask, as they come out of the rules
// (computed in 64 bits; may be unusable for a bad L2 size).
block_sizes raw_block_sizes(int target, long long l2_kb, int pack_a_offset,
                            int pack_align_mask);
// Every P at least 1, every R at least 16 and the packed A block with a
// B panel of R columns within one buffer: what the drivers need.
bool block_sizes_usable(const block_sizes& s);
// raw_block_sizes, except that an L2 size giving unusable sizes is replaced
// by default_l2_kb (*replaced says so when not null).
block_sizes target_block_sizes(int target, int l2_kb, int pack_a_offset,
                               int pack_align_mask, bool* replaced = nullptr);

// Fills the 18 block fields of `target`'s own table: the set-up of that
// table, reading TESMIRA_L2_SIZE and the processor source.
void setup_table(int target);

// The set-up routine of each filled table (its `init_parameter` slot).
#define TESMIRA_DECLARE_SETUP(t) void init_parameter_##t();
TESMIRA_FILLED_TARGETS(TESMIRA_DECLARE_SETUP)
#undef TESMIRA_DECLARE_SETUP

}  // namespace tesmira
