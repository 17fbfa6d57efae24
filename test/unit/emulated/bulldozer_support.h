// The skip of the single Level-2 family test (kernel_level2_fma4_test.cpp),
// which includes it by this name: the tables it runs use FMA4
// (fma4_table.h). The family tests of the FMA4 sets' shared code take
// their rows from fma4_table.h.
#pragma once
#include "unit/emulated/fma4_table.h"

#define SKIP_WITHOUT_TABLE() SKIP_WITHOUT_FMA4_TABLE()
