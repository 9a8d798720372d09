# What the application object loads (translations and fonts) and what declares it to the desktop.

file(GLOB languages CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/languages/*.json")
foreach(language IN LISTS languages)
    cmake_path(GET language FILENAME name)
    configure_file("${language}" "${RESOURCES_DIR}/Languages/${name}" COPYONLY)
endforeach()

# Debian has no package of the fonts whose names the program loads; these stand in for them.
function(kalvora_font source)
    find_file(font "${source}" PATHS /usr/share/fonts/truetype PATH_SUFFIXES liberation liberation2 NO_CACHE REQUIRED)
    foreach(name IN LISTS ARGN)
        configure_file("${font}" "${RESOURCES_DIR}/AppFonts/${name}" COPYONLY)
    endforeach()
endfunction()
kalvora_font(LiberationMono-Regular.ttf
    SourceCodePro-ExtraLight.ttf SourceCodePro-Light.ttf SourceCodePro-Medium.ttf SourceCodePro-Regular.ttf)
kalvora_font(LiberationSans-Regular.ttf SourceSansPro-ExtraLight.otf SourceSansPro-Light.otf SourceSansPro-Regular.otf)
kalvora_font(LiberationSans-Bold.ttf SourceSansPro-Bold.otf SourceSansPro-Black.otf)

install(FILES "${CMAKE_CURRENT_LIST_DIR}/desktop/com.quimbel.pro.kalvora.desktop" DESTINATION share/applications)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/desktop/com.quimbel.pro.kalvora.xml" DESTINATION share/mime/packages)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/desktop/com.quimbel.pro.kalvora.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/desktop/copyright" DESTINATION share/doc/kalvora)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/logo.svg" DESTINATION share/icons/hicolor/scalable/apps
    RENAME com.quimbel.pro.kalvora.svg)

# The publisher's public key, with which update packages are checked: a keyring as `gpg --export` writes it. Without
# one the program offers no update, whatever server it was built with.
set(KALVORA_UPDATE_KEYRING "" CACHE FILEPATH "Keyring with the public key that signs the update packages")
if(KALVORA_UPDATE_KEYRING)
    configure_file("${KALVORA_UPDATE_KEYRING}" "${RESOURCES_DIR}/update-keyring.gpg" COPYONLY)
else()
    file(REMOVE "${RESOURCES_DIR}/update-keyring.gpg")
endif()
