// What the Level-1 entry points share beyond the common frame: the Level-1
// driver (driver/level1/level1.h: the slots of each precision, and the
// splits of long vectors among threads).
//
// The Level-1 entry points check no argument and never report through
// xerbla_: a size of 0 or less returns at once, other values are passed on
// to the driver or the slot, or end in a quick return. They keep no state and take no work
// buffer.
#pragma once
#include <cstdint>

#include "driver/level1/level1.h"
#include "interface/frame.h"
#include "runtime/precision.h"
#include "runtime/slot_families.h"
#include "runtime/target_table.h"
