# The resources of the Windows programs: a manifest, the icon and the version information, compiled by the
# toolchain's windres from cmake/windows/resources.rc.in. The icon is rendered from the project's SVG at the
# sizes Explorer, the taskbar and the Alt-Tab list use (rsvg-convert, Debian's librsvg2-bin), and packed into
# one .ico. Names, holder and version are the project's own: the launcher entry's name, data/copyright, and
# the project's version.
enable_language(RC)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(resources_source ${PROJECT_SOURCE_DIR}/cmake/windows)
file(STRINGS ${PROJECT_SOURCE_DIR}/data/copyright copyright_line REGEX "^Copyright: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: *" "" resource_copyright_holder "${copyright_line}")
string(REGEX REPLACE "^[0-9, -]+ +" "" resource_company "${resource_copyright_holder}")
set(resource_copyright "Copyright (C) ${resource_copyright_holder}")
file(STRINGS ${PROJECT_SOURCE_DIR}/data/org.example.VortiganCars.desktop name_line REGEX "^Name=" LIMIT_COUNT 1)
string(REGEX REPLACE "^Name=" "" resource_product "${name_line}")
set(resource_version_commas "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

set(icon_svg ${PROJECT_SOURCE_DIR}/data/org.example.VortiganCars.svg)
set(resource_icon ${CMAKE_BINARY_DIR}/vortigan-cars.ico)
set(icon_pictures)
foreach(size 16 24 32 48 64 256)
    set(picture ${CMAKE_BINARY_DIR}/icon/${size}.png)
    add_custom_command(OUTPUT ${picture}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
                       COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${picture} ${icon_svg}
                       DEPENDS ${icon_svg} VERBATIM)
    list(APPEND icon_pictures ${picture})
endforeach()
add_custom_command(OUTPUT ${resource_icon}
                   COMMAND ${Python3_EXECUTABLE} ${resources_source}/make-ico.py ${resource_icon} ${icon_pictures}
                   DEPENDS ${icon_pictures} ${resources_source}/make-ico.py VERBATIM)
add_custom_target(windows_icon DEPENDS ${resource_icon})

# Gives target (a program) its manifest, icon and version information; description is what Explorer shows as
# the file's description.
function(add_windows_resources target description)
    set(resource_name ${target})
    set(resource_file_name ${target}.exe)
    set(resource_description "${description}")
    set(resource_manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    set(manifest_name "VortiganCars.${target}")
    set(manifest_version "${PROJECT_VERSION}.0")
    set(manifest_description "${description}")
    configure_file(${resources_source}/application.manifest.in ${resource_manifest} @ONLY)
    configure_file(${resources_source}/resources.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
                                OBJECT_DEPENDS "${resource_manifest};${resource_icon}")
    add_dependencies(${target} windows_icon)
endfunction()
