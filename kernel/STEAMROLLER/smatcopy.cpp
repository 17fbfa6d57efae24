// The BULLDOZER single set's small-matrix and matrix-copy kernels, built again
// as the STEAMROLLER set's (kernels.h: the same lines).
#include "kernel/BULLDOZER/smatcopy.cpp"
