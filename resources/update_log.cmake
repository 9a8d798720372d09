# The release notes that the Help menu shows.

configure_file("${CMAKE_CURRENT_LIST_DIR}/UpdateLog/index.htm" "${RESOURCES_DIR}/UpdateLog/index.htm" COPYONLY)
