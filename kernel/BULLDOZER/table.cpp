// The BULLDOZER table: static values and the kernels this target has built.
#define TESMIRA_TARGET BULLDOZER
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(BULLDOZER)

// Set-up routine.
TESMIRA_SETUP_SLOT()

TESMIRA_DEFINE_TABLE(32, 2, 64, 832, 4095, {16, 2, 16}, 1, {8, 2, 16}, {4, 2, 4}, {8, 4, 8}, {2, 2, 2}, {4, 4, 4}, 8, 4, 1, 0)
