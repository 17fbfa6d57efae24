// The shared records' layout, the mode-word element widths and the option
// decoders.
#include <gtest/gtest.h>

#include <cstddef>

#include "include/tesmira_records.h"

using namespace tesmira;

// Pins the record's size and the offset of each field named here, so inserting, reordering or
// resizing a field fails the test. The numbers assume 8-byte pointers. The space from
// reserved_sync at 72 up to mode at 160 is 88 bytes, and mode's slot fills the last 8 of the 168.
TEST(Records, QueueEntryLayout) {
  EXPECT_EQ(sizeof(queue_entry), 168u);
  EXPECT_EQ(offsetof(queue_entry, work_fn), 0u);
  EXPECT_EQ(offsetof(queue_entry, part_index), 8u);
  EXPECT_EQ(offsetof(queue_entry, worker), 16u);
  EXPECT_EQ(offsetof(queue_entry, args), 24u);
  EXPECT_EQ(offsetof(queue_entry, range_m), 32u);
  EXPECT_EQ(offsetof(queue_entry, range_n), 40u);
  EXPECT_EQ(offsetof(queue_entry, pack_a), 48u);
  EXPECT_EQ(offsetof(queue_entry, pack_b), 56u);
  EXPECT_EQ(offsetof(queue_entry, next), 64u);
  EXPECT_EQ(offsetof(queue_entry, reserved_sync), 72u);
  EXPECT_EQ(offsetof(queue_entry, mode), 160u);
  queue_entry q[16];
  // Entries in an array sit exactly one record size apart, so the sixteenth starts 2520 bytes
  // after the first.
  EXPECT_EQ(reinterpret_cast<char*>(&q[15]) - reinterpret_cast<char*>(&q[0]),
            15 * 168);
}

// Only selected offsets are pinned, but a shift in a field between them still shows: m at 48 and
// ldd at 96 leave room for six 8-byte slots. The total size is not checked, so a field added after
// batch_mode would pass.
TEST(Records, DriverArgsFieldOrder) {
  EXPECT_EQ(offsetof(driver_args, a), 0u);
  EXPECT_EQ(offsetof(driver_args, d), 24u);
  EXPECT_EQ(offsetof(driver_args, alpha), 32u);
  EXPECT_EQ(offsetof(driver_args, beta), 40u);
  EXPECT_EQ(offsetof(driver_args, m), 48u);
  EXPECT_EQ(offsetof(driver_args, ldd), 96u);
  EXPECT_EQ(offsetof(driver_args, shared_job), 104u);
  EXPECT_EQ(offsetof(driver_args, num_threads), 112u);
  EXPECT_EQ(offsetof(driver_args, batch_routine), 120u);
  EXPECT_EQ(offsetof(driver_args, batch_mode), 128u);
}

// The complex bit doubles both widths: mode_double_elem2 gives 8 and 2, with the bit 16 and 4. The
// raw codes 5 and 15 expect a base width of 1, which the bit makes 2 for 15.
TEST(Records, ElementWidthsOfModeWords) {
  struct Case {
    int mode, a, b;
  } cases[] = {
      {mode_elem1, 1, 1},         {mode_elem2, 2, 2},
      {mode_single, 4, 4},        {mode_double, 8, 8},
      {mode_elem16, 16, 16},      {mode_single_elem2, 4, 2},
      {mode_double_elem2, 8, 2},  {mode_elem2_single, 2, 4},
      {mode_elem2_double, 2, 8},  {mode_double | mode_complex, 16, 16},
      {mode_single | mode_complex, 8, 8},
      {mode_double_elem2 | mode_complex, 16, 4},
      {5, 1, 1},                  {15 | mode_complex, 2, 2},
  };
  for (const Case& c : cases) {
    elem_widths w = mode_elem_widths(c.mode);
    EXPECT_EQ(w.a, c.a) << c.mode;
    EXPECT_EQ(w.b, c.b) << c.mode;
  }
}

// The real decoder folds conjugation away, so R (2) becomes 0 and C (3) becomes 1.
TEST(Records, OptionLetters) {
  struct Case {
    char c;
    int trans, trans_real, uplo, diag, side;
  } cases[] = {
      {'N', 0, 0, -1, 1, -1}, {'n', 0, 0, -1, 1, -1}, {'T', 1, 1, -1, -1, -1},
      {'t', 1, 1, -1, -1, -1}, {'R', 2, 0, -1, -1, 1}, {'r', 2, 0, -1, -1, 1},
      {'C', 3, 1, -1, -1, -1}, {'c', 3, 1, -1, -1, -1}, {'U', -1, -1, 0, 0, -1},
      {'l', -1, -1, 1, -1, 0}, {'X', -1, -1, -1, -1, -1}, {'\0', -1, -1, -1, -1, -1},
  };
  // Each letter goes through all five decoders, so one that is valid for one option must still
  // give -1 where it has no meaning.
  for (const Case& c : cases) {
    EXPECT_EQ(decode_trans(c.c), c.trans) << c.c;
    EXPECT_EQ(decode_trans_real(c.c), c.trans_real) << c.c;
    EXPECT_EQ(decode_uplo(c.c), c.uplo) << c.c;
    EXPECT_EQ(decode_diag(c.c), c.diag) << c.c;
    EXPECT_EQ(decode_side(c.c), c.side) << c.c;
  }
}

TEST(Records, CblasValues) {
  EXPECT_EQ(decode_cblas_trans(111), 0);
  EXPECT_EQ(decode_cblas_trans(112), 1);
  // The conjugated values cross over: 113 gives 3 and 114 gives 2, matching letters C and R, so
  // subtracting 111 would be wrong.
  EXPECT_EQ(decode_cblas_trans(113), 3);
  EXPECT_EQ(decode_cblas_trans(114), 2);
  EXPECT_EQ(decode_cblas_trans_real(113), 1);
  EXPECT_EQ(decode_cblas_trans_real(114), 0);
  EXPECT_EQ(decode_cblas_trans(110), -1);
  EXPECT_EQ(decode_cblas_uplo(121), 0);
  EXPECT_EQ(decode_cblas_uplo(122), 1);
  // Diag runs backwards, 132 to 0 and 131 to 1, to agree with letters U and N.
  EXPECT_EQ(decode_cblas_diag(132), 0);
  EXPECT_EQ(decode_cblas_diag(131), 1);
  EXPECT_EQ(decode_cblas_side(141), 0);
  EXPECT_EQ(decode_cblas_side(142), 1);
  EXPECT_EQ(decode_cblas_side(143), -1);
}
