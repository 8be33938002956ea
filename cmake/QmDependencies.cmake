# Every third-party library comes from Debian's packages (scripts/packages.txt).
# Each is found once here and used through the imported targets below.
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
add_library(qm::tinyxml ALIAS PkgConfig::TINYXML)

find_package(OGRE 1.12 CONFIG QUIET PATHS /usr/lib/x86_64-linux-gnu/OGRE/cmake /usr/lib/OGRE/cmake)
find_package(SDL2 CONFIG QUIET)
pkg_check_modules(LUA51 QUIET IMPORTED_TARGET lua5.1)
if(TARGET PkgConfig::LUA51)
    add_library(qm::lua ALIAS PkgConfig::LUA51)
endif()
pkg_check_modules(OPENAL QUIET IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE QUIET IMPORTED_TARGET sndfile)
pkg_check_modules(FFMPEG QUIET IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
pkg_check_modules(ENET QUIET IMPORTED_TARGET libenet)
find_package(Qt6 COMPONENTS Widgets Test QUIET)
