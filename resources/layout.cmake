# screenfields.rsd, the default layout, from its description in layout/.

file(GLOB_RECURSE layout_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/layout/*" "${PROJECT_SOURCE_DIR}/tools/layout/*")
add_custom_command(
    OUTPUT "${RESOURCES_DIR}/screenfields.rsd"
    COMMAND Python3::Interpreter -B "${PROJECT_SOURCE_DIR}/tools/layout/build_layout.py" "${CMAKE_CURRENT_LIST_DIR}/layout"
            "${RESOURCES_DIR}/screenfields.rsd"
    DEPENDS ${layout_sources}
    VERBATIM)
add_custom_target(default_layout DEPENDS "${RESOURCES_DIR}/screenfields.rsd")
add_dependencies(resources default_layout)
