# The Debian package, built by scripts/package.sh: what `cmake --install` puts under /usr (the two programs,
# the launcher entry, the icon, the metadata and the manual page), with the dependencies read from the shared
# libraries the programs link, so they match the Debian release the package is built on.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortigan-cars)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vortigan Cars developers")
# No address is given: the program has no home page or mailing address of its own.
set(CPACK_PACKAGE_CONTACT "The Vortigan Cars developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "car sprite editor for Vortigan Mega Drive ROM images")
# Written as it shows in package managers: lines of at most 80 characters, "." between paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the 45 rotation sprites of each of the ten cars of a Vortigan Mega Drive
ROM image, enlarged, through a choice of palettes, plays a car's rotation, and
moves the graphics in and out of the ROM image: raw blocks with one level of
undo, 48x48 sprites and 432x240 sheets as ordinary pictures, and palettes. ROM
files and pictures can be dropped on the window.
.
vortigan-cars-cli does the same from the command line for scripts, and also
checks and fixes the ROM header checksum and makes and applies IPS and BPS
patches.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # needs dpkg-shlibdeps (dpkg-dev) and file
# The face the window's layout was measured for; another sans-serif stands in without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-extra)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # vortigan-cars_<version>_<architecture>.deb

include(CPack)
