// The BULLDOZER single set's GEMM, TRMM and TRSM kernels and copies, built
// again as the STEAMROLLER set's (kernels.h: the same lines).
#include "kernel/BULLDOZER/sgemm.cpp"
