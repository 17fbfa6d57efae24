// The BULLDOZER single set's Level-2 kernels, built again as the STEAMROLLER
// set's (kernels.h: the same lines).
#include "kernel/BULLDOZER/sl2.cpp"
