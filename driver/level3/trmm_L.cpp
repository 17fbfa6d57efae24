// The serial TRMM drivers with A on the left of B, ?trmm_LNUU ...
// ?trmm_LCLN of every precision, from the loop nests of trsm_loop.h.
#include "driver/level3/level3.h"
#include "driver/level3/trsm_loop.h"

TESMIRA_TRI_DEFINE_SIDE(TT_L3_DEF_TRMM, trmm, L, 0)
