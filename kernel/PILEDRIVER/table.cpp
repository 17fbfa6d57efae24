// The PILEDRIVER table: static values and the kernels this target has built.
#define TESMIRA_TARGET PILEDRIVER
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(PILEDRIVER)

// Set-up routine.
TESMIRA_SETUP_SLOT()

TESMIRA_DEFINE_TABLE(64, 2, 64, 832, 4095, {16, 2, 16}, 1, {8, 2, 8}, {4, 2, 4}, {8, 4, 8}, {2, 2, 2}, {4, 4, 4}, 8, 4, 1, 0)
