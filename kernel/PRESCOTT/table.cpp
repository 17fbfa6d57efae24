// The PRESCOTT table: static values and the kernels this target has built.
#define TESMIRA_TARGET PRESCOTT
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(PRESCOTT)

// Set-up routine.
TESMIRA_SETUP_SLOT()

TESMIRA_DEFINE_TABLE(64, 2, 0, 256, 65535, {8, 4, 8}, 0, {4, 4, 4}, {4, 2, 4}, {8, 4, 8}, {2, 2, 2}, {4, 4, 4}, 4, 2, 1, 0)
