// Records shared by entry points, drivers, partitioners and the thread
// server, the option codes and the bits of a mode word.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tesmira {

// The argument record of every driver and threaded part.
struct driver_args {
  void* a;
  void* b;
  void* c;
  void* d;
  void* alpha;
  void* beta;
  std::int64_t m, n, k;
  std::int64_t lda, ldb, ldc, ldd;
  void* shared_job;
  std::int64_t num_threads;
  void* batch_routine;
  std::int32_t batch_mode;
};

// Half-open range of indices: [begin, end).
struct index_range {
  std::int64_t begin;
  std::int64_t end;
};

struct queue_entry;

// Every driver, threaded part and LAPACK driver has this signature.
using driver_fn = int (*)(driver_args* args, index_range* range_m,
                          index_range* range_n, void* pack_a, void* pack_b,
                          std::int64_t part_index);

// One part of a threaded job. Entries of one job lie in one array.
struct queue_entry {
  void* work_fn;             // driver_fn, legacy or thread-call routine
  std::int64_t part_index;   // written by the thread server
  std::int64_t worker;       // written and read by the thread server
  driver_args* args;
  index_range* range_m;      // null: all rows
  index_range* range_n;      // null: all columns
  void* pack_a;
  void* pack_b;
  queue_entry* next;
  unsigned char reserved_sync[88];
  std::int32_t mode;         // a mode word
  std::int32_t reserved_int;
};

static_assert(sizeof(queue_entry) == 168, "queue_entry layout");
static_assert(offsetof(queue_entry, mode) == 160, "queue_entry layout");
static_assert(sizeof(driver_args) == 136, "driver_args layout");

// Bits of a mode word.
enum mode_bits : std::int32_t {
  mode_prec_mask = 0xF,
  mode_elem1 = 0,
  mode_elem2 = 1,
  mode_single = 2,
  mode_double = 3,
  mode_elem16 = 4,
  mode_single_elem2 = 8,
  mode_double_elem2 = 9,
  mode_elem2_single = 10,
  mode_elem2_double = 11,
  mode_trans_a = 0x30,
  mode_trans_a_shift = 4,
  mode_trans_b = 0x100,
  mode_right = 0x400,
  mode_right_shift = 10,
  mode_lower = 0x800,
  mode_complex = 0x1000,
  mode_gemm_driver = 0x2000,
  mode_thread_call = 0x4000,
  mode_legacy = 0x8000,
  mode_small_kernel = 0x10000,
  mode_small_beta0 = 0x20000,
};

// Element widths in bytes of the a and b operands of a mode word.
struct elem_widths {
  int a;
  int b;
};

constexpr elem_widths mode_elem_widths(std::int32_t mode) {
  int a = 1, b = 1;
  switch (mode & mode_prec_mask) {
    case mode_elem2: a = b = 2; break;
    case mode_single: a = b = 4; break;
    case mode_double: a = b = 8; break;
    case mode_elem16: a = b = 16; break;
    case mode_single_elem2: a = 4; b = 2; break;
    case mode_double_elem2: a = 8; b = 2; break;
    case mode_elem2_single: a = 2; b = 4; break;
    case mode_elem2_double: a = 2; b = 8; break;
    default: break;
  }
  if (mode & mode_complex) {
    a *= 2;
    b *= 2;
  }
  return {a, b};
}

// Option codes.
enum trans_code : int { trans_n = 0, trans_t = 1, trans_r = 2, trans_c = 3 };
enum uplo_code : int { uplo_u = 0, uplo_l = 1 };
enum diag_code : int { diag_unit = 0, diag_nonunit = 1 };
enum side_code : int { side_l = 0, side_r = 1 };

constexpr char upper_letter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Decoders of option letters; -1 for a letter that is not an option.
constexpr int decode_trans(char c) {
  switch (upper_letter(c)) {
    case 'N': return trans_n;
    case 'T': return trans_t;
    case 'R': return trans_r;
    case 'C': return trans_c;
    default: return -1;
  }
}
// Real routines read R as N and C as T.
constexpr int decode_trans_real(char c) {
  int t = decode_trans(c);
  return t < 0 ? -1 : (t & 1);
}
constexpr int decode_uplo(char c) {
  switch (upper_letter(c)) {
    case 'U': return uplo_u;
    case 'L': return uplo_l;
    default: return -1;
  }
}
constexpr int decode_diag(char c) {
  switch (upper_letter(c)) {
    case 'U': return diag_unit;
    case 'N': return diag_nonunit;
    default: return -1;
  }
}
constexpr int decode_side(char c) {
  switch (upper_letter(c)) {
    case 'L': return side_l;
    case 'R': return side_r;
    default: return -1;
  }
}

// CBLAS enumeration values.
enum cblas_values : int {
  cblas_row_major = 101,
  cblas_col_major = 102,
  cblas_no_trans = 111,
  cblas_trans = 112,
  cblas_conj_trans = 113,
  cblas_conj_no_trans = 114,
  cblas_upper = 121,
  cblas_lower = 122,
  cblas_non_unit = 131,
  cblas_unit = 132,
  cblas_left = 141,
  cblas_right = 142,
};

constexpr int decode_cblas_trans(int v) {
  switch (v) {
    case cblas_no_trans: return trans_n;
    case cblas_trans: return trans_t;
    case cblas_conj_no_trans: return trans_r;
    case cblas_conj_trans: return trans_c;
    default: return -1;
  }
}
constexpr int decode_cblas_trans_real(int v) {
  int t = decode_cblas_trans(v);
  return t < 0 ? -1 : (t & 1);
}
constexpr int decode_cblas_uplo(int v) {
  return v == cblas_upper ? uplo_u : v == cblas_lower ? uplo_l : -1;
}
constexpr int decode_cblas_diag(int v) {
  return v == cblas_unit ? diag_unit : v == cblas_non_unit ? diag_nonunit : -1;
}
constexpr int decode_cblas_side(int v) {
  return v == cblas_left ? side_l : v == cblas_right ? side_r : -1;
}

}  // namespace tesmira
