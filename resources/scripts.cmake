# The scripts that the program itself runs.

configure_file("${CMAKE_CURRENT_LIST_DIR}/scripts/LabelTemplate.txt" "${RESOURCES_DIR}/LabelTemplate.txt" COPYONLY)
