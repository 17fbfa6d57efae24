# Per-target kernel compilation. Each target's kernel sources (every .cpp in
# kernel/<TARGET>/ but the table file) are compiled with the target's
# instruction-set flags, inside a namespace of the target's own, into an
# object library that joins the shared library.

set(TESMIRA_FLAGS_PRESCOTT -msse3)
set(TESMIRA_FLAGS_CORE2 -mssse3)
set(TESMIRA_FLAGS_NEHALEM -msse4.2 -mpopcnt)
set(TESMIRA_FLAGS_BARCELONA -msse3 -msse4a)
set(TESMIRA_FLAGS_SANDYBRIDGE -mavx)
# No FMA4 hardware is assumed: the FMA4 targets build on AVX and get their
# fused operations from a layer of their own.
set(TESMIRA_FLAGS_BULLDOZER -mavx)
set(TESMIRA_FLAGS_PILEDRIVER -mavx -mfma)
set(TESMIRA_FLAGS_STEAMROLLER -mavx -mfma)
set(TESMIRA_FLAGS_EXCAVATOR -mavx2 -mfma)
set(TESMIRA_FLAGS_HASWELL -mavx2 -mfma)
set(TESMIRA_FLAGS_ZEN -mavx2 -mfma)
set(TESMIRA_AVX512_FLAGS -mavx2 -mfma -mavx512f -mavx512cd -mavx512bw -mavx512dq -mavx512vl)
set(TESMIRA_FLAGS_SKYLAKEX ${TESMIRA_AVX512_FLAGS})
set(TESMIRA_FLAGS_COOPERLAKE ${TESMIRA_AVX512_FLAGS} -mavx512bf16)
set(TESMIRA_FLAGS_SAPPHIRERAPIDS ${TESMIRA_AVX512_FLAGS} -mavx512bf16)

set(TESMIRA_TARGETS PRESCOTT CORE2 NEHALEM BARCELONA SANDYBRIDGE BULLDOZER
    PILEDRIVER STEAMROLLER EXCAVATOR HASWELL ZEN SKYLAKEX COOPERLAKE
    SAPPHIRERAPIDS)

# Adds the kernel object library of every target that has kernel sources;
# sets TESMIRA_KERNEL_OBJECTS and TESMIRA_TABLE_SOURCES in the caller.
function(tesmira_add_kernel_targets)
  set(objects)
  set(tables)
  set(built)
  foreach(t ${TESMIRA_TARGETS})
    set(dir ${PROJECT_SOURCE_DIR}/kernel/${t})
    list(APPEND tables ${dir}/table.cpp)
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(REMOVE_ITEM srcs ${dir}/table.cpp)
    if(srcs)
      add_library(kernels_${t} OBJECT ${srcs})
      target_compile_options(kernels_${t} PRIVATE ${TESMIRA_FLAGS_${t}})
      target_link_libraries(kernels_${t} PRIVATE tesmira_build_flags)
      target_compile_definitions(kernels_${t} PRIVATE
        TESMIRA_TARGET=${t} TESMIRA_KNS=tesmira_k_${t})
      target_include_directories(kernels_${t} PRIVATE ${PROJECT_SOURCE_DIR})
      set_target_properties(kernels_${t} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      list(APPEND objects $<TARGET_OBJECTS:kernels_${t}>)
      list(APPEND built ${t})
    endif()
  endforeach()
  set(TESMIRA_KERNEL_OBJECTS ${objects} PARENT_SCOPE)
  set(TESMIRA_TABLE_SOURCES ${tables} PARENT_SCOPE)
  set(TESMIRA_TARGETS_WITH_KERNELS ${built} PARENT_SCOPE)
endfunction()
