// The BARCELONA table: static values and the kernels this target has built.
#define TESMIRA_TARGET BARCELONA
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(BARCELONA)

// Set-up routine.
TESMIRA_SETUP_SLOT()

TESMIRA_DEFINE_TABLE(48, 2, 64, 832, 4095, {8, 4, 8}, 1, {4, 4, 4}, {4, 2, 4}, {8, 4, 8}, {2, 2, 2}, {4, 4, 4}, 8, 4, 1, 0)
