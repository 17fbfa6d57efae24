// The PILEDRIVER double set's Level-1 kernels, built again as the STEAMROLLER
// set's (kernels.h: the same lines).
#include "kernel/PILEDRIVER/dl1.cpp"

namespace TESMIRA_KNS {
// sdsdot_k: the same code as the dsdot_k line, exported under its own
// name; no slot holds it (the sdsdot entry points go through the dsdot_k
// slot).
extern "C" TESMIRA_VISIBLE TF_dsdot_RET(float) TESMIRA_KNAME(sdsdot_k) TF_dsdot_PARAMS(float) {
  return reduce::dsdot_4lane_v<simd::fma3_128<float>> TF_dsdot_ARGS;
}
}  // namespace TESMIRA_KNS
