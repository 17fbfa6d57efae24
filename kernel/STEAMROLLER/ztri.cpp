// The BULLDOZER double-complex set's TRMM and TRSM kernels and copies, built
// again as the STEAMROLLER set's (kernels.h: the same lines).
#include "kernel/BULLDOZER/ztri.cpp"
