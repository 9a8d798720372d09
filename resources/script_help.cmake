# ScriptHelp/, the pages of the script manager's help, made from the reference in docs/ and the functions that the
# program binds for scripts, so that they describe what compiles. A difference between the two stops the build.

set(script_help_dir "${RESOURCES_DIR}/ScriptHelp")
add_custom_command(
    OUTPUT "${script_help_dir}/index.html" "${script_help_dir}/script-language.html"
           "${script_help_dir}/script-functions.html"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:script-help> "${PROJECT_SOURCE_DIR}/docs" "${script_help_dir}"
    DEPENDS script-help "${PROJECT_SOURCE_DIR}/docs/script-language.md" "${PROJECT_SOURCE_DIR}/docs/script-functions.md"
    VERBATIM)
add_custom_target(script_help DEPENDS "${script_help_dir}/index.html" "${script_help_dir}/script-language.html"
                                      "${script_help_dir}/script-functions.html")
add_dependencies(resources script_help)
