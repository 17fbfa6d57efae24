// The PILEDRIVER double set's TRMM and TRSM kernels and
// triangular and symmetric copies, built again as the STEAMROLLER
// set's (kernels.h: the same lines).
#include "kernel/PILEDRIVER/dtri.cpp"
