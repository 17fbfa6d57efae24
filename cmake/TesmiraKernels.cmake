# Per-target kernel compilation, driven by the target descriptors
# (kernel/<TARGET>/target.h). Of each descriptor this reads these lines:
#   #define <T>_ISA <class>     the instruction-set class, whose flags are below
#   #define <T>_BASE <SET>      the kernel set the target builds (NO_SET: none)
#   #define <T>_SET_<p> <SET>   the set of precision p (s, d, c, z) where it is
#                               not the base
# A kernel folder's translation units are the <F>_UNIT_<name> macros of its
# kernel/<F>/units.h: the name begins with the unit's precision (s, d, c, z),
# and an <F>_OPTIMIZE_<name> line, where present, gives the GCC optimize
# options that open it. For each target this generates one source per unit of
# each of its precisions' sets (build/kernels/<T>/<name>.cpp) and, when the
# target is not itself one of its sets, one per unit of its own folder; they
# are compiled with the class's flags, inside a namespace of the target's
# own, into an object library that joins the shared library: a precision
# that comes from another target's set is that set's code built again for
# this target. Each target's table instance is a generated unit that
# includes runtime/target_instance.h.

# Compile flags of each instruction-set class. The FMA4 classes compile with
# -mfma4 (and, from PILEDRIVER on, -mfma as well), so their kernels use the
# FMA4 backends of the vector layer natively; a build with
# TESMIRA_SIMD_EMULATION (cmake/TesmiraSimd.cmake) runs them on the layer's
# exact emulation instead. What code of a class may contain is checked by
# test/scripts/check_isa.py.
set(TESMIRA_ISA_FLAGS_sse2 -msse2)
set(TESMIRA_ISA_FLAGS_sse3 -msse3)
set(TESMIRA_ISA_FLAGS_ssse3 -mssse3)
set(TESMIRA_ISA_FLAGS_sse4_2 -msse4.2 -mpopcnt)
set(TESMIRA_ISA_FLAGS_sse4a -msse3 -msse4a)
set(TESMIRA_ISA_FLAGS_avx -mavx)
set(TESMIRA_ISA_FLAGS_avx_fma4 -mavx -mfma4)
set(TESMIRA_ISA_FLAGS_avx_fma3_fma4 -mavx -mfma -mfma4)
set(TESMIRA_ISA_FLAGS_avx2_fma4 -mavx2 -mfma -mfma4)
set(TESMIRA_ISA_FLAGS_avx2 -mavx2 -mfma)
set(TESMIRA_ISA_FLAGS_avx512 -mavx2 -mfma -mavx512f -mavx512cd -mavx512bw -mavx512dq -mavx512vl)
set(TESMIRA_ISA_FLAGS_avx512_bf16 ${TESMIRA_ISA_FLAGS_avx512} -mavx512bf16)
# Every class, and its flags as above whatever the emulation option says
# (the check objects of test/ are built with these).
set(TESMIRA_ISA_CLASSES sse2 sse3 ssse3 sse4_2 sse4a avx avx_fma4 avx_fma3_fma4 avx2_fma4 avx2
    avx512 avx512_bf16)
foreach(class ${TESMIRA_ISA_CLASSES})
  set(TESMIRA_ISA_NATIVE_FLAGS_${class} ${TESMIRA_ISA_FLAGS_${class}})
endforeach()

# Reads <T>_ISA, <T>_BASE and <T>_SET_<p> of target t into TESMIRA_ISA_<t>,
# TESMIRA_BASE_<t> and TESMIRA_SET_<p>_<t> (the base where the descriptor
# names no set of its own for p) in the caller.
function(tesmira_read_descriptor t)
  set(file ${PROJECT_SOURCE_DIR}/kernel/${t}/target.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines REGEX "^#define ${t}_(ISA|BASE|SET_[sdcz]) ")
  set(base)
  foreach(line ${lines})
    if(line MATCHES "^#define ${t}_(ISA|BASE|SET_[sdcz]) +([A-Za-z0-9_]+)")
      set(TESMIRA_${CMAKE_MATCH_1}_${t} ${CMAKE_MATCH_2} PARENT_SCOPE)
      set(value_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    endif()
  endforeach()
  foreach(p s d c z)
    if(NOT DEFINED value_SET_${p})
      set(TESMIRA_SET_${p}_${t} ${value_BASE} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Reads the units of kernel/<F>/units.h into <out>_NAMES (sorted) and, for
# each name n, <out>_OPT_<n> (its optimize options, or empty), in the caller.
function(tesmira_read_units F out)
  set(file ${PROJECT_SOURCE_DIR}/kernel/${F}/units.h)
  set(names)
  if(EXISTS ${file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    string(REGEX MATCHALL "\n#define ${F}_UNIT_[A-Za-z0-9_]+" units "${text}")
    foreach(unit ${units})
      string(REGEX REPLACE "^\n#define ${F}_UNIT_" "" name "${unit}")
      if(NOT name MATCHES "^[sdcz]")
        message(FATAL_ERROR "kernel/${F}/units.h: a unit's name begins with its precision (s, d, c or z): ${name}")
      endif()
      list(APPEND names ${name})
    endforeach()
    string(REGEX MATCHALL "\n#define ${F}_OPTIMIZE_[A-Za-z0-9_]+ [^\n]+" opts "${text}")
    foreach(line ${opts})
      string(REGEX MATCH "^\n#define ${F}_OPTIMIZE_([A-Za-z0-9_]+) +(.+)$" m "${line}")
      set(opt_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endforeach()
    list(SORT names)
  endif()
  foreach(name ${names})
    set(${out}_OPT_${name} "${opt_${name}}" PARENT_SCOPE)
  endforeach()
  set(${out}_NAMES ${names} PARENT_SCOPE)
endfunction()

# Writes the source of unit <name> of folder F for target t to
# build/kernels/<t>/<name>.cpp and appends it to the list <list> in the
# caller.
function(tesmira_write_unit t F name opt list)
  set(src ${CMAKE_BINARY_DIR}/kernels/${t}/${name}.cpp)
  set(content "// Generated: unit ${name} of kernel/${F}/units.h, for ${t}.\n")
  if(opt)
    string(APPEND content "#pragma GCC optimize(${opt})\n")
  endif()
  string(APPEND content "#include \"kernel/${F}/units.h\"\n\nnamespace TESMIRA_KNS {\n${F}_UNIT_${name}\n}  // namespace TESMIRA_KNS\n")
  file(CONFIGURE OUTPUT ${src} CONTENT "${content}")
  set(${list} ${${list}} ${src} PARENT_SCOPE)
endfunction()

# Adds the kernel object library of every target that has kernels and the
# table units of all; sets TESMIRA_TARGETS, TESMIRA_KERNEL_OBJECTS,
# TESMIRA_TABLE_SOURCES, TESMIRA_TARGETS_WITH_KERNELS and TESMIRA_TARGET_ISAS
# (<T>=<class> for each target with kernels) in the caller.
function(tesmira_add_kernel_targets)
  file(GLOB descriptors CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kernel/*/target.h)
  set(targets)
  set(objects)
  set(tables)
  set(built)
  set(isas)
  foreach(d ${descriptors})
    get_filename_component(dir ${d} DIRECTORY)
    get_filename_component(t ${dir} NAME)
    list(APPEND targets ${t})
    tesmira_read_descriptor(${t})
    set(isa ${TESMIRA_ISA_${t}})
    set(base ${TESMIRA_BASE_${t}})
    if(NOT DEFINED TESMIRA_ISA_FLAGS_${isa} OR NOT base)
      message(FATAL_ERROR "kernel/${t}/target.h: ${t}_ISA (${isa}) or ${t}_BASE is missing or unknown")
    endif()

    set(table ${CMAKE_BINARY_DIR}/tables/table_${t}.cpp)
    set(content "// Generated: the table instance of ${t}.\n#define TESMIRA_TARGET ${t}\n")
    set(srcs)
    set(own_dir_is_set FALSE)
    foreach(p s d c z)
      set(pset ${TESMIRA_SET_${p}_${t}})
      string(APPEND content "#define TESMIRA_BUILT_SET_${p} \"${pset}\"\n")
      if(pset STREQUAL "NO_SET")
        continue()
      endif()
      if(NOT EXISTS ${PROJECT_SOURCE_DIR}/kernel/${pset}/kernels.h)
        message(FATAL_ERROR "kernel/${t}/target.h: the ${p} set ${pset} has no kernel/${pset}/kernels.h")
      endif()
      tesmira_read_units(${pset} u)
      foreach(name ${u_NAMES})
        if(name MATCHES "^${p}")
          tesmira_write_unit(${t} ${pset} ${name} "${u_OPT_${name}}" srcs)
        endif()
      endforeach()
      if(pset STREQUAL t)
        set(own_dir_is_set TRUE)
      endif()
    endforeach()
    if(srcs AND NOT own_dir_is_set)
      tesmira_read_units(${t} u)
      foreach(name ${u_NAMES})
        tesmira_write_unit(${t} ${t} ${name} "${u_OPT_${name}}" srcs)
      endforeach()
    endif()
    string(APPEND content "#include \"runtime/target_instance.h\"\n")
    file(CONFIGURE OUTPUT ${table} CONTENT "${content}")
    list(APPEND tables ${table})

    if(srcs)
      add_library(kernels_${t} OBJECT ${srcs})
      target_compile_options(kernels_${t} PRIVATE ${TESMIRA_ISA_FLAGS_${isa}})
      # GCC 12's AVX-512 intrinsic headers make an undefined vector by
      # initializing a variable from itself (_mm512_undefined_pd() and kin,
      # called by the casts from narrower vectors, the inserts and the masked
      # forms), and GCC 12 reports every such helper inlined into a kernel as
      # "'__Y' is used uninitialized": thousands of false positives, all in the
      # compiler's own lines, in the AVX-512 classes' kernels alone. GCC 13
      # silences them in the headers themselves.
      if(isa MATCHES "^avx512" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND
         CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(kernels_${t} PRIVATE -Wno-uninitialized -Wno-maybe-uninitialized)
      endif()
      target_link_libraries(kernels_${t} PRIVATE tesmira_build_flags)
      target_compile_definitions(kernels_${t} PRIVATE
        TESMIRA_TARGET=${t} TESMIRA_KNS=tesmira_k_${t}
        TESMIRA_DESCRIPTOR="kernel/${t}/target.h")
      target_include_directories(kernels_${t} PRIVATE ${PROJECT_SOURCE_DIR})
      set_target_properties(kernels_${t} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      list(APPEND objects $<TARGET_OBJECTS:kernels_${t}>)
      list(APPEND built ${t})
      list(APPEND isas ${t}=${isa})
    endif()
  endforeach()
  set(TESMIRA_TARGETS ${targets} PARENT_SCOPE)
  set(TESMIRA_KERNEL_OBJECTS ${objects} PARENT_SCOPE)
  set(TESMIRA_TABLE_SOURCES ${tables} PARENT_SCOPE)
  set(TESMIRA_TARGETS_WITH_KERNELS ${built} PARENT_SCOPE)
  set(TESMIRA_TARGET_ISAS ${isas} PARENT_SCOPE)
endfunction()
