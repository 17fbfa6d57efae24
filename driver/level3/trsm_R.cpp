// The serial TRSM drivers with A on the right of B, ?trsm_RNUU ...
// ?trsm_RCLN of every precision, from the loop nests of trsm_loop.h.
#include "driver/level3/level3.h"
#include "driver/level3/trsm_loop.h"

TESMIRA_TRI_DEFINE_SIDE(TT_L3_DEF_TRSM, trsm, R, 1)
