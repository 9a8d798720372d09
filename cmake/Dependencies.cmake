# The libraries that tools/setup installs. SQLite and SQLCipher are absent on purpose: they export the same symbols, so
# src/platform/sql loads them at run time.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network PrintSupport Svg Pdf DBus Test)
find_package(nlohmann_json REQUIRED)
find_package(BZip2 REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)
find_package(PkgConfig REQUIRED)
pkg_check_modules(Minizip REQUIRED IMPORTED_TARGET minizip zlib)
pkg_check_modules(Gsf REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(MariaDBClient REQUIRED IMPORTED_TARGET libmariadb)
pkg_check_modules(Curl REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(Qpdf REQUIRED IMPORTED_TARGET libqpdf)
pkg_check_modules(Fontconfig REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(Nettle REQUIRED IMPORTED_TARGET nettle)
# The sort order of the user's language; the toolkit links the same library.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-i18n icu-uc)
