// The SAPPHIRERAPIDS table: static values and the kernels this target has built.
#define TESMIRA_TARGET SAPPHIRERAPIDS
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(SAPPHIRERAPIDS)

// Set-up routine.
TESMIRA_SETUP_SLOT()

TESMIRA_DEFINE_TABLE(64, 16, 0, 0, 16383, {16, 4, 32}, 0, {16, 2, 32}, {8, 2, 8}, {8, 4, 8}, {4, 2, 4}, {4, 4, 4}, 16, 8, 1, 0)
