// The ZEN table: static values and the kernels this target has built.
#define TESMIRA_TARGET ZEN
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(ZEN)

// Set-up routine.
TESMIRA_SETUP_SLOT()

TESMIRA_DEFINE_TABLE(64, 8, 0, 0, 16383, {8, 4, 8}, 0, {4, 8, 8}, {8, 2, 8}, {8, 4, 8}, {4, 2, 4}, {4, 4, 4}, 16, 8, 1, 0)
