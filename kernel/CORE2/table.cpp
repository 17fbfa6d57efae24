// The CORE2 table: static values and the kernels this target has built.
#define TESMIRA_TARGET CORE2
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(CORE2)

// Set-up routine.
TESMIRA_SETUP_SLOT()

TESMIRA_DEFINE_TABLE(256, 4, 448, 128, 16383, {8, 4, 8}, 0, {4, 4, 4}, {4, 2, 4}, {8, 4, 8}, {2, 2, 2}, {4, 4, 4}, 8, 4, 1, 0)
