# Cross builds for Windows run their test programs under Wine: CTest and gtest_discover_tests start every
# target program through the wine-run script this writes into the build folder. The script finds the DLLs
# the programs import (Qt's and the MinGW runtime's) through WINEPATH, Qt's plugins through QT_PLUGIN_PATH,
# and keeps its own Wine prefix inside the build folder.
get_target_property(_qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT _qt_core_dll)
    get_target_property(_qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(WINE_QT_BIN_DIR "${_qt_core_dll}" DIRECTORY)
get_filename_component(WINE_QT_PLUGIN_DIR "${WINE_QT_BIN_DIR}/../plugins" ABSOLUTE)
# The runtime DLLs beside the compiler's own libraries (libstdc++, libgcc) and the sysroot's (winpthread).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE _winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(WINE_RUNTIME_DIR "${_libstdcxx}" DIRECTORY)
get_filename_component(WINE_PTHREAD_DIR "${_winpthread}" DIRECTORY)
set(WINE_PREFIX_DIR "${CMAKE_BINARY_DIR}/wine-prefix")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
