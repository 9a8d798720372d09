# The installation and its Debian package: tools/package. Programs and resources keep the shape that they have in the
# build folder, in a folder of their own.

set(home lib/kalvora)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Where a copy of the program that has no resources beside it looks for them.
set_property(SOURCE src/platform/base/files/user_folders.cpp DIRECTORY src APPEND PROPERTY COMPILE_DEFINITIONS
             KALVORA_INSTALLED_RESOURCES="${CPACK_PACKAGING_INSTALL_PREFIX}/${home}/Resources")
install(TARGETS kalvora kalvora.pro.assist RUNTIME DESTINATION ${home}/bin)
install(TARGETS kalvora-pdf-assembly LIBRARY DESTINATION ${home}/bin)
install(DIRECTORY "${PROJECT_BINARY_DIR}/Resources" DESTINATION ${home})
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/links")
file(CREATE_LINK ../${home}/bin/kalvora "${PROJECT_BINARY_DIR}/links/kalvora" SYMBOLIC)
install(FILES "${PROJECT_BINARY_DIR}/links/kalvora" DESTINATION bin)
install(FILES README.md DESTINATION share/doc/kalvora)
install(DIRECTORY docs DESTINATION share/doc/kalvora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "The Kalvora Pro maintainers")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What is loaded at run time, and so is not found among the linked libraries: the two SQLite engines, those of mail,
# the database servers, workbooks, bzip2 streams, zip archives and QR codes (loaded when first used), and the
# following. Without libfile-mimeinfo-perl, xdg-open outside a desktop environment asks the file's first bytes and takes
# a database for a plain SQLite file. Without desktop-file-utils, which lists the program in the desktop's cache of
# which program opens which type, a file manager that asks that cache (GNOME's) finds no program for a database; without
# hicolor-icon-theme no desktop finds the icon by the name that the desktop entry gives.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsqlite3-0, libsqlcipher0, libcurl4, libmariadb3, libssl3, libgsf-1-114, libbz2-1.0, libminizip1, libqrencode4, qt6-qpa-plugins, qt6-image-formats-plugins, fonts-liberation, fonts-noto-color-emoji, fonts-symbola, xdg-utils, libfile-mimeinfo-perl, desktop-file-utils, hicolor-icon-theme, ca-certificates, gpgv")
# The sounds and the speech are the desktop's; without them the program is silent and works all the same.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-bin | pulseaudio-utils, speech-dispatcher | espeak-ng")
include(CPack)
