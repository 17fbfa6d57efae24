// The Level-1 split word: which Level-1 routines a table splits among
// threads and from which length.
#pragma once
#include <cstdint>

namespace tesmira {

// Which Level-1 routines a table splits among threads, and from which
// length, as its descriptor states them (threads_level1, kernel/target_def.h)
// and its split word (the table's last spare integer) carries them to the
// Level-1 driver (driver/level1/level1.h). Every length is 0 (never split)
// or a power of ten from 10 to 10^7:
//   asum_<p>  the sum of absolute values splits when n > length and incx > 0,
//             into min(threads, n / length) parts (each part holds at least
//             `length` elements);
//   dot_d     the real dot product, and dot_z the double-complex dotu and
//             dotc, split when n > length and neither increment is 0, into
//             as many parts as threads;
//   rot_<p>   the real plane rotation, likewise.
struct level1_split_lengths {
  std::int64_t asum_s = 0, asum_d = 0, asum_c = 0, asum_z = 0;
  std::int64_t dot_d = 0, dot_z = 0;
  std::int64_t rot_s = 0, rot_d = 0;
};

// The fields of the split word, three bits each: the length's power of ten
// (0: never split).
enum level1_split_field : int {
  split_asum_s, split_asum_d, split_asum_c, split_asum_z,
  split_dot_d, split_dot_z, split_rot_s, split_rot_d,
  split_never = -1,  // a routine that no table splits
};
inline constexpr int split_field_bits = 3;

// The power of ten of a length (0 for 0), or -1 when it is none of those
// the word can carry.
constexpr int split_exponent(std::int64_t length) {
  if (length == 0) return 0;
  std::int64_t p = 10;
  for (int e = 1; e < (1 << split_field_bits); ++e, p *= 10)
    if (length == p) return e;
  return -1;
}

// The split word of a descriptor's lengths; -1 when one cannot be carried.
constexpr int level1_split_word(const level1_split_lengths& l) {
  const std::int64_t in_order[] = {l.asum_s, l.asum_d, l.asum_c, l.asum_z,
                                   l.dot_d, l.dot_z, l.rot_s, l.rot_d};
  int word = 0, field = 0;
  for (std::int64_t length : in_order) {
    const int e = split_exponent(length);
    if (e < 0) return -1;
    word |= e << (split_field_bits * field++);
  }
  return word;
}

// The length a split word gives a routine: 0 when it never splits.
constexpr std::int64_t level1_split_length(int word, int field) {
  if (field < 0) return 0;
  const int e = (word >> (split_field_bits * field)) & ((1 << split_field_bits) - 1);
  std::int64_t length = e == 0 ? 0 : 1;
  for (int i = 0; i < e; ++i) length *= 10;
  return length;
}

}  // namespace tesmira
