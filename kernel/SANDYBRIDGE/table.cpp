// The SANDYBRIDGE table: static values and the kernels this target has built.
#define TESMIRA_TARGET SANDYBRIDGE
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(SANDYBRIDGE)

// Set-up routine.
TESMIRA_SETUP_SLOT()

TESMIRA_DEFINE_TABLE(64, 4, 0, 0, 16383, {16, 4, 16}, 0, {8, 4, 8}, {8, 2, 8}, {4, 8, 8}, {1, 4, 4}, {2, 8, 8}, 8, 4, 1, 0)
