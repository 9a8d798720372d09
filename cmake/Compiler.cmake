# Language level, warnings, linker and compiler cache.

option(KALVORA_SANITIZE "Build with the Address and Undefined Behaviour sanitizers" OFF)
option(KALVORA_FUZZ "Instrument the code for libFuzzer and build the fuzz targets" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

# Line tables are enough for stack traces, and halve the time that full debug information takes. A build kept only for
# its compiler's warnings goes without them: its test programs take a fifth of the disk.
option(KALVORA_LINE_TABLES "Give the debug build line tables for stack traces" ON)
if(KALVORA_LINE_TABLES)
    set(CMAKE_CXX_FLAGS_DEBUG "-g1")
else()
    set(CMAKE_CXX_FLAGS_DEBUG "")
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

add_compile_options(-Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers)
add_link_options(-fuse-ld=mold)

if(KALVORA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(KALVORA_FUZZ)
    add_compile_options(-O1 -fsanitize=fuzzer-no-link)
endif()

# The cache is to hit across work trees: paths are made relative, and a precompiled header, which holds absolute paths,
# counts by the checksum file that kalvora_precompile() writes beside it.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_PCH_EXTSUM=1
        CCACHE_DEPEND=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime "${CCACHE}")
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
    # CMake would pass this path behind -Xclang, where the cache does not make it relative.
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include-pch <PCH_FILE>)
endif()
