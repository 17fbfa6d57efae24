# Per-target kernel compilation and the registry of targets, driven by the
# target descriptors (kernel/<TARGET>/target.h). Of each descriptor this
# reads these lines:
#   #define <T>_ID <n>          the target's id: the descriptors number their
#                               targets 0, 1, ... without a gap
#   #define <T>_NAME <Name>     its display name, which TESMIRA_CORETYPE matches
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
# includes kernel/table_instance.h.
#
# Under build/generated/ (an include directory of every target):
#   descriptors/<T>.h   the descriptor of T after the kernels.h of the sets
#                       it names (TESMIRA_DESCRIPTOR of T's kernel units and
#                       table unit), so that no descriptor includes another
#                       kernel folder
#   tesmira_targets.h   the registry the runtime reads: the targets in id
#                       order (TESMIRA_FILLED_TARGETS, then the empty tables
#                       TESMIRA_ZERO_TARGETS) and their display names
#                       (TESMIRA_TARGET_NAMES)
# and build/tables/target_records.cpp, the unit that includes every
# descriptor and defines the records of what they say (kernel/target_records.h),
# which the runtime declares (runtime/target_registry.h).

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

# What the code of each class asks of the processor: the extensions its
# flags above let it use, by the names of the isa_need bits (need_<name>,
# runtime/target_registry.h). This is the one definition: the library's
# records read it through build/generated/tesmira_isa_needs.h (which also
# holds what the class asks in a build with TESMIRA_SIMD_EMULATION,
# cmake/TesmiraSimd.cmake), and test/emulation.cmake decides from it which
# build registers the tests of each table.
set(sse_needs sse3 ssse3 sse4_2)
set(TESMIRA_ISA_NEEDS_sse2)
set(TESMIRA_ISA_NEEDS_sse3 sse3)
set(TESMIRA_ISA_NEEDS_ssse3 sse3 ssse3)
set(TESMIRA_ISA_NEEDS_sse4_2 ${sse_needs})
set(TESMIRA_ISA_NEEDS_sse4a sse3 sse4a)
set(TESMIRA_ISA_NEEDS_avx ${sse_needs} avx)
set(TESMIRA_ISA_NEEDS_avx_fma4 ${sse_needs} avx fma4)
set(TESMIRA_ISA_NEEDS_avx_fma3_fma4 ${sse_needs} avx fma3 fma4)
set(TESMIRA_ISA_NEEDS_avx2_fma4 ${sse_needs} avx fma3 avx2 fma4)
set(TESMIRA_ISA_NEEDS_avx2 ${sse_needs} avx fma3 avx2)
set(TESMIRA_ISA_NEEDS_avx512 ${sse_needs} avx fma3 avx2 avx512)
set(TESMIRA_ISA_NEEDS_avx512_bf16 ${sse_needs} avx fma3 avx2 avx512 avx512_bf16)
unset(sse_needs)

# Reads <T>_ID, <T>_NAME, <T>_ISA, <T>_BASE and <T>_SET_<p> of target t into
# TESMIRA_ID_<t>, TESMIRA_NAME_<t>, TESMIRA_ISA_<t>, TESMIRA_BASE_<t> and
# TESMIRA_SET_<p>_<t> (the base where the descriptor names no set of its own
# for p) in the caller.
function(tesmira_read_descriptor t)
  set(file ${PROJECT_SOURCE_DIR}/kernel/${t}/target.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines REGEX "^#define ${t}_(ID|NAME|ISA|BASE|SET_[sdcz]) ")
  set(base)
  foreach(line ${lines})
    if(line MATCHES "^#define ${t}_(ID|NAME|ISA|BASE|SET_[sdcz]) +([A-Za-z0-9_]+)")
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

# The empty tables: targets of older processors without a descriptor, whose
# instances hold zeros (selection replaces them by the table of last
# resort). Their ids follow the descriptors'. <T>=<display name> each.
set(TESMIRA_EMPTY_TARGETS KATMAI=Katmai COPPERMINE=Coppermine NORTHWOOD=Northwood
    BANIAS=Banias ATHLON=Athlon)

# Writes build/generated/descriptors/<t>.h: the descriptor of t after the
# kernels.h of the sets it names (its base, then the sets of precisions that
# are not the base), none for NO_SET.
function(tesmira_write_descriptor t)
  set(sets ${TESMIRA_BASE_${t}})
  foreach(p s d c z)
    list(APPEND sets ${TESMIRA_SET_${p}_${t}})
  endforeach()
  list(REMOVE_DUPLICATES sets)
  list(REMOVE_ITEM sets NO_SET)
  set(content "// Generated: the descriptor of ${t} after the kernel sets it names.\n#pragma once\n#include \"kernel/target_def.h\"\n")
  foreach(set ${sets})
    string(APPEND content "#include \"kernel/${set}/kernels.h\"\n")
  endforeach()
  string(APPEND content "#include \"kernel/${t}/target.h\"\n")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/descriptors/${t}.h CONTENT "${content}")
endfunction()

# Writes the registry: build/generated/tesmira_targets.h for the runtime and
# build/tables/target_records.cpp, the unit of the targets' records, from the
# descriptors' targets in id order; appends the unit to the list <list> in
# the caller.
function(tesmira_write_registry ordered list)
  set(filled)
  set(names)
  foreach(t ${ordered})
    string(APPEND filled " X(${t})")
    string(APPEND names " X(${t}, ${TESMIRA_NAME_${t}})")
  endforeach()
  set(zero)
  foreach(e ${TESMIRA_EMPTY_TARGETS})
    string(REPLACE "=" ";" pair ${e})
    list(GET pair 0 t)
    list(GET pair 1 name)
    string(APPEND zero " X(${t})")
    string(APPEND names " X(${t}, ${name})")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/tesmira_targets.h CONTENT
"// Generated from the target descriptors (kernel/*/target.h) and the empty
// tables of cmake/TesmiraKernels.cmake: the targets in id order, the
// fourteen with descriptors first, and the display name of each.
#pragma once
#define TESMIRA_FILLED_TARGETS(X)${filled}
#define TESMIRA_ZERO_TARGETS(X)${zero}
#define TESMIRA_TARGET_NAMES(X)${names}
")
  set(content "// Generated: the records of the targets, from every descriptor.\n")
  foreach(t ${ordered})
    string(APPEND content "#include \"descriptors/${t}.h\"\n")
  endforeach()
  string(APPEND content "#include \"kernel/target_records.h\"\n")
  set(unit ${CMAKE_BINARY_DIR}/tables/target_records.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "${content}")
  set(${list} ${${list}} ${unit} PARENT_SCOPE)
endfunction()

# Adds the kernel object library of every target that has kernels, the
# table units of all and the registry; sets TESMIRA_TARGETS (in id order),
# TESMIRA_TABLE_NAMES (their display names, in the same order: the one list
# of the kernel tables, which test/scripts/kernel_tables.py reads from the
# descriptors too), TESMIRA_KERNEL_OBJECTS, TESMIRA_TABLE_SOURCES,
# TESMIRA_TARGETS_WITH_KERNELS and TESMIRA_TARGET_ISAS (<T>=<class> for each target with kernels) in the
# caller, and makes build/generated an include directory of every target
# defined after it.
function(tesmira_add_kernel_targets)
  include_directories(${CMAKE_BINARY_DIR}/generated)
  file(GLOB descriptors CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kernel/*/target.h)
  set(targets)
  set(table_names)
  set(objects)
  set(tables)
  set(built)
  set(isas)
  foreach(d ${descriptors})
    get_filename_component(dir ${d} DIRECTORY)
    get_filename_component(t ${dir} NAME)
    tesmira_read_descriptor(${t})
    set(isa ${TESMIRA_ISA_${t}})
    set(base ${TESMIRA_BASE_${t}})
    if(NOT DEFINED TESMIRA_ISA_FLAGS_${isa} OR NOT base)
      message(FATAL_ERROR "kernel/${t}/target.h: ${t}_ISA (${isa}) or ${t}_BASE is missing or unknown")
    endif()
    set(id ${TESMIRA_ID_${t}})
    if(NOT id MATCHES "^[0-9]+$" OR NOT TESMIRA_NAME_${t})
      message(FATAL_ERROR "kernel/${t}/target.h: ${t}_ID or ${t}_NAME is missing")
    endif()
    if(DEFINED target_of_${id})
      message(FATAL_ERROR "kernel/${t}/target.h: ${t}_ID ${id} is also ${target_of_${id}}'s")
    endif()
    set(target_of_${id} ${t})
    tesmira_write_descriptor(${t})

    set(table ${CMAKE_BINARY_DIR}/tables/table_${t}.cpp)
    set(content "// Generated: the table instance of ${t}.\n#define TESMIRA_TARGET ${t}\n#define TESMIRA_DESCRIPTOR \"descriptors/${t}.h\"\n")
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
    string(APPEND content "#include \"kernel/table_instance.h\"\n")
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
        TESMIRA_DESCRIPTOR="descriptors/${t}.h")
      target_include_directories(kernels_${t} PRIVATE ${PROJECT_SOURCE_DIR})
      set_target_properties(kernels_${t} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      list(APPEND objects $<TARGET_OBJECTS:kernels_${t}>)
      list(APPEND built ${t})
      list(APPEND isas ${t}=${isa})
    endif()
  endforeach()
  # The ids number the descriptors' targets without a gap.
  list(LENGTH descriptors count)
  math(EXPR last "${count} - 1")
  foreach(id RANGE ${last})
    if(NOT DEFINED target_of_${id})
      message(FATAL_ERROR "no descriptor has the target id ${id} (kernel/*/target.h, <T>_ID)")
    endif()
    list(APPEND targets ${target_of_${id}})
    list(APPEND table_names ${TESMIRA_NAME_${target_of_${id}}})
  endforeach()
  tesmira_write_registry("${targets}" tables)
  set(TESMIRA_TARGETS ${targets} PARENT_SCOPE)
  set(TESMIRA_TABLE_NAMES ${table_names} PARENT_SCOPE)
  set(TESMIRA_KERNEL_OBJECTS ${objects} PARENT_SCOPE)
  set(TESMIRA_TABLE_SOURCES ${tables} PARENT_SCOPE)
  set(TESMIRA_TARGETS_WITH_KERNELS ${built} PARENT_SCOPE)
  set(TESMIRA_TARGET_ISAS ${isas} PARENT_SCOPE)
endfunction()
