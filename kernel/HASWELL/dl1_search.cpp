// Value and index searches of the double-precision block, on 128-bit
// vectors with eight partial extremes.
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_search.h"

#define TK_SEARCH TESMIRA_KNS::search
TESMIRA_KERNEL(damax_k, reduce, double, TK_SEARCH::value_search<true, true>)
TESMIRA_KERNEL(damin_k, reduce, double, TK_SEARCH::value_search<false, true>)
TESMIRA_KERNEL(dmax_k, reduce, double, TK_SEARCH::value_search<true, false>)
TESMIRA_KERNEL(dmin_k, reduce, double, TK_SEARCH::value_search<false, false>)
TESMIRA_KERNEL(idamax_k, ireduce, double, TK_SEARCH::index_search<true, true>)
TESMIRA_KERNEL(idamin_k, ireduce, double, TK_SEARCH::index_search<false, true>)
TESMIRA_KERNEL(idmax_k, ireduce, double, TK_SEARCH::index_search<true, false>)
TESMIRA_KERNEL(idmin_k, ireduce, double, TK_SEARCH::index_search<false, false>)
#undef TK_SEARCH
