# pictures/ with the picture table, the logo and the icons that the table names; and trash.aif.

find_path(BOOTSTRAP_ICONS_DIR person-fill.svg PATHS /usr/share/bootstrap-icons/svg REQUIRED)

set(picture_table "${CMAKE_CURRENT_LIST_DIR}/pictures.tsv")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${picture_table}")

file(STRINGS "${picture_table}" icons REGEX "^[^#]")
list(TRANSFORM icons REPLACE "^[^\t]+\t[^\t]+\t[^\t]+\t([^\t]+)\t.*$" "\\1")
string(REGEX REPLACE "[ +]" ";" icons "${icons}")
list(REMOVE_ITEM icons "-")
list(REMOVE_DUPLICATES icons)
list(TRANSFORM icons REPLACE "(.+)" "${BOOTSTRAP_ICONS_DIR}/\\1.svg")

set(picture_sources "${picture_table}" "${CMAKE_CURRENT_LIST_DIR}/logo.svg" ${icons})
add_custom_command(
    OUTPUT "${RESOURCES_DIR}/pictures/pictures.tsv"
    COMMAND "${CMAKE_COMMAND}" -E copy ${picture_sources} "${RESOURCES_DIR}/pictures"
    DEPENDS ${picture_sources}
    VERBATIM)

add_custom_command(
    OUTPUT "${RESOURCES_DIR}/trash.aif"
    COMMAND Python3::Interpreter -B "${PROJECT_SOURCE_DIR}/tools/make_trash_sound.py" "${RESOURCES_DIR}/trash.aif"
    DEPENDS "${PROJECT_SOURCE_DIR}/tools/make_trash_sound.py"
    VERBATIM)

add_custom_target(pictures DEPENDS "${RESOURCES_DIR}/pictures/pictures.tsv" "${RESOURCES_DIR}/trash.aif")
add_dependencies(resources pictures)
