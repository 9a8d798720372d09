# How libraries and programs are declared. Sources are found by glob, so adding a file edits no shared list.

# All .cpp files below the given folders.
function(kalvora_sources out)
    list(TRANSFORM ARGN APPEND "/*.cpp")
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARGN})
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Precompiles cmake/precompiled.h once for all targets of a flavour. KALVORA_PRECOMPILE_<flavour> selects the extras.
function(kalvora_precompile flavour)
    set(target precompiled_${flavour})
    set(header "${PROJECT_SOURCE_DIR}/cmake/precompiled.h")
    file(CONFIGURE OUTPUT ${target}.cpp CONTENT "")
    add_library(${target} OBJECT "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
    add_library(flavour_${flavour} INTERFACE)
    target_link_libraries(flavour_${flavour} INTERFACE ${ARGN})
    target_include_directories(flavour_${flavour} INTERFACE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/cmake")
    target_compile_definitions(flavour_${flavour} INTERFACE KALVORA_PRECOMPILE_${flavour})
    target_link_libraries(${target} PRIVATE flavour_${flavour})
    target_precompile_headers(${target} PRIVATE <precompiled.h>)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${header}")
    file(SHA256 "${header}" checksum)
    foreach(suffix pch gch)
        file(CONFIGURE OUTPUT CMakeFiles/${target}.dir/cmake_pch.hxx.${suffix}.sum
             CONTENT "${flavour} ${checksum} Qt ${Qt6_VERSION}\n")
    endforeach()
endfunction()

kalvora_precompile(PLAIN Qt6::Core Qt6::Gui)
kalvora_precompile(WIDGETS Qt6::Widgets)

function(kalvora_use_flavour target flavour)
    target_link_libraries(${target} PRIVATE flavour_${flavour})
    target_precompile_headers(${target} REUSE_FROM precompiled_${flavour})
endfunction()

# kalvora_library(name FLAVOUR PLAIN FOLDERS a b LIBRARIES x y): a static library of everything in the folders.
function(kalvora_library name)
    cmake_parse_arguments(arg "" FLAVOUR "FOLDERS;LIBRARIES" ${ARGN})
    kalvora_sources(sources ${arg_FOLDERS})
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    kalvora_use_flavour(${name} ${arg_FLAVOUR})
endfunction()

# kalvora_headers_of(name x y): the headers of libraries that the target loads at run time instead of linking them.
function(kalvora_headers_of name)
    foreach(library IN LISTS ARGN)
        target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
endfunction()

# kalvora_program(name FLAVOUR PLAIN SOURCES a.cpp LIBRARIES x y)
function(kalvora_program name)
    cmake_parse_arguments(arg "" FLAVOUR "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    kalvora_use_flavour(${name} ${arg_FLAVOUR})
endfunction()

# A shared library of every object of the given libraries, linked with --no-undefined. A static library hands the
# linker only the objects that a program calls, so without it an undefined symbol in code that nothing calls yet would
# pass unnoticed.
function(kalvora_check_symbols name)
    # The sanitizers' run time is linked into programs only, so their libraries are bound to have undefined symbols.
    if(KALVORA_SANITIZE OR KALVORA_FUZZ)
        return()
    endif()
    list(TRANSFORM ARGN REPLACE "(.+)" "$<TARGET_OBJECTS:\\1>" OUTPUT_VARIABLE objects)
    add_library(${name} SHARED ${objects})
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
endfunction()
