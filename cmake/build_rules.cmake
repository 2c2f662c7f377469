# Compiler settings for the whole tree, and the rule that makes a folder a library.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Every library ends up inside the plug-in, which exports its entry points and nothing else.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Programs and the plug-in land side by side, so that a program finds the plug-in next to itself.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

include_directories(${PROJECT_SOURCE_DIR})
add_compile_options(-Wall -Wextra -Wshadow -Werror)

# A fused multiply-add would make the coded bytes depend on the compiler and the processor.
add_compile_options(-ffp-contract=off)

if(MINGW)
  add_link_options(-static)
endif()

# imx_library(NAME SOURCES file... [AVX2_SOURCES file...] [USES library...])
#
# AVX2_SOURCES are the only files built beyond baseline x86-64; see engines/lanes.h.
function(imx_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;AVX2_SOURCES;USES")
  add_library(${name} STATIC ${arg_SOURCES} ${arg_AVX2_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_USES})

  set(avx2_options -mavx2 -mbmi -mbmi2 -mlzcnt -mpopcnt -mmovbe)
  if(MINGW)
    # The Windows stack is only 16-byte aligned, and GCC spills 32-byte vectors as if it were more.
    list(APPEND avx2_options -Wa,-muse-unaligned-vector-move)
  endif()
  set_source_files_properties(${arg_AVX2_SOURCES} PROPERTIES COMPILE_OPTIONS "${avx2_options}")
endfunction()
