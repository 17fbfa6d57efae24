// The PILEDRIVER double set's Level-1 kernels, built again as the STEAMROLLER
// set's (kernels.h: the same lines).
#include "kernel/PILEDRIVER/dl1.cpp"
