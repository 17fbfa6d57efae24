// Work partitioners: cut the rows, columns or triangle of one driver call
// into near-equal parts and run them as one threaded job of independent
// parts. At most 16 parts: larger thread counts are clamped to 16.
#pragma once
#include <cstdint>

#include "include/tesmira_export.h"
#include "include/tesmira_records.h"

// Entry i (2..64) is floor(2^32 / i) + 1; quick division of x by y is the
// upper 32 bits of x * entry[y].
extern "C" TESMIRA_VISIBLE const unsigned int blas_quick_divide_table[65];

namespace tesmira {

inline unsigned int quick_divide(unsigned int x, unsigned int y) {
  return static_cast<unsigned int>(
      (static_cast<std::uint64_t>(x) * blas_quick_divide_table[y]) >> 32);
}

// Near-equal split of [begin, end) into at most `parts` parts (1..16):
// writes bounds[0..count] and returns the part count (0 for an empty range).
int split_range(std::int64_t begin, std::int64_t end, int parts,
                std::int64_t* bounds);

// The width every chunk of a part of the row (rows) or column partitioner
// is a multiple of, but a part's last, for the mode's precision.
std::int64_t split_chunk_unit(int mode, bool rows);

// How many of a job's `helpers` parts beyond the caller's would find no
// free worker now (busy elsewhere, or left out while other programs want
// their cores), and in *crowded whether any worker is left out. None, and
// not crowded, when a threads callback runs the entries.
int split_parts_without_thread(int helpers, bool* crowded);

// The row and column partitioners cut each part into up to
// split_chunks_per_part chunks of at least split_min_chunk rows or columns
// (a narrower part runs as one chunk).
inline constexpr int split_chunks_per_part = 4;
inline constexpr std::int64_t split_min_chunk = 256;

}  // namespace tesmira

TESMIRA_API int gemm_thread_m(int mode, tesmira::driver_args* args,
                              tesmira::index_range* range_m,
                              tesmira::index_range* range_n,
                              tesmira::driver_fn work_fn, void* pack_a,
                              void* pack_b, std::int64_t num_threads);
TESMIRA_API int gemm_thread_n(int mode, tesmira::driver_args* args,
                              tesmira::index_range* range_m,
                              tesmira::index_range* range_n,
                              tesmira::driver_fn work_fn, void* pack_a,
                              void* pack_b, std::int64_t num_threads);
TESMIRA_API int gemm_thread_mn(int mode, tesmira::driver_args* args,
                               tesmira::index_range* range_m,
                               tesmira::index_range* range_n,
                               tesmira::driver_fn work_fn, void* pack_a,
                               void* pack_b, std::int64_t num_threads);
TESMIRA_API int gemm_thread_variable(int mode, tesmira::driver_args* args,
                                     tesmira::index_range* range_m,
                                     tesmira::index_range* range_n,
                                     tesmira::driver_fn work_fn, void* pack_a,
                                     void* pack_b, std::int64_t row_parts,
                                     std::int64_t col_parts);
TESMIRA_API int syrk_thread(int mode, tesmira::driver_args* args,
                            tesmira::index_range* range_m,
                            tesmira::index_range* range_n,
                            tesmira::driver_fn work_fn, void* pack_a,
                            void* pack_b, std::int64_t num_threads);
