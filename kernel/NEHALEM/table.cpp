// The NEHALEM table: static values and the kernels this target has built.
#define TESMIRA_TARGET NEHALEM
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(NEHALEM)

// Set-up routine.
TESMIRA_SETUP_SLOT()

TESMIRA_DEFINE_TABLE(64, 4, 32, 0, 16383, {4, 8, 8}, 0, {2, 8, 8}, {2, 4, 4}, {4, 8, 8}, {1, 4, 4}, {2, 8, 8}, 8, 4, 1, 0)
