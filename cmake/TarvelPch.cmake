# Precompiled headers. Nearly every source of the project parses nlohmann/json and the document
# records (a defaulted comparison per record over ordered JSON): about seven seconds of a ten-second
# compile. Parsed once per tree, they cost a fraction of a second per source.
#
# tarvel_precompile_core(target): the core's heavy headers, built for this target.
# tarvel_reuse_core_pch(target): use the core's precompiled headers (same flags as tarvel_model).
set(TARVEL_CORE_PCH
  <algorithm>
  <functional>
  <map>
  <memory>
  <optional>
  <string>
  <string_view>
  <utility>
  <vector>
  <nlohmann/json.hpp>
  "${TARVEL_SOURCE_ROOT}/core/json/json.h"
  "${TARVEL_SOURCE_ROOT}/core/document/document.h"
  "${TARVEL_SOURCE_ROOT}/core/catalog/device_kinds.h")

function(tarvel_precompile_core target)
  target_precompile_headers(${target} PRIVATE ${TARVEL_CORE_PCH})
endfunction()

function(tarvel_reuse_core_pch target)
  target_precompile_headers(${target} REUSE_FROM tarvel_model)
endfunction()

# tarvel_unity(target...): compile the target's sources in batches, one compiler run per batch.
# Sources of one module instantiate the same templates (JSON, records, containers); with g++ a
# batch of four engine sources compiles in 16 s where the four alone take 38 s. Names private to a
# source (anonymous namespaces) must therefore differ within a module.
function(tarvel_unity)
  set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                        UNITY_BUILD_BATCH_SIZE ${TARVEL_UNITY_BATCH_SIZE})
endfunction()
set(TARVEL_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch (0: one batch per target)")

# ccache caches sources compiled against a precompiled header only when told that the header's
# macros and timestamps may be trusted, and (clang) when the header carries no timestamp.
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
