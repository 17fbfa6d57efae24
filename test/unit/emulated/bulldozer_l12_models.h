// The FMA4 sets' Level-1 and Level-2 models under the name the single
// Level-2 family test includes them by: fma4_l12_models.h.
#pragma once
#include "unit/emulated/fma4_l12_models.h"

namespace bd_models = fma4_l12;
