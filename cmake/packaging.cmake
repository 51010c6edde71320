# What a user installs: the application and its headless runner, the menu entry, the icons and
# the software-centre description, packed into a Debian package by `cpack -G DEB` (`make
# package`). The relay stand-in is a development tool and is left out.

include(GNUInstallDirs)

set(LOOMI_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(LOOMI_SCREENSHOT_URL "https://nimbozorbi.example/screenshot.png" CACHE STRING
    "The screenshot the software centre shows, named in the AppStream description")
set(LOOMI_HOMEPAGE_URL "https://nimbozorbi.example" CACHE STRING
    "The project's home page, named in the package and the AppStream description")

# The AppStream description's release entry carries the version and the day the build was
# configured, so a rebuild of one version on another day still describes the same release.
string(TIMESTAMP LOOMI_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${LOOMI_PACKAGING_DIR}/com.quorvex.loomi.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/com.quorvex.loomi.metainfo.xml @ONLY)

# The hicolor icons, drawn from the one vector image at every size a desktop asks for.
find_program(LOOMI_RSVG_CONVERT rsvg-convert)
set(LOOMI_ICON_SIZES 16 32 48 64 128 256 512)
set(loomi_icon_files)
foreach(size IN LISTS LOOMI_ICON_SIZES)
  set(icon ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/com.quorvex.loomi.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}
    COMMAND ${LOOMI_RSVG_CONVERT} --width=${size} --height=${size} --format=png
            --output=${icon} ${LOOMI_PACKAGING_DIR}/com.quorvex.loomi.svg
    DEPENDS ${LOOMI_PACKAGING_DIR}/com.quorvex.loomi.svg
    COMMENT "Drawing the ${size} px icon"
    VERBATIM)
  list(APPEND loomi_icon_files ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
if(LOOMI_RSVG_CONVERT)
  add_custom_target(loomi_icons ALL DEPENDS ${loomi_icon_files})
else()
  # Only the package needs the icons; a build without the tool still builds the application.
  message(STATUS "rsvg-convert not found (Debian package librsvg2-bin): no icons, no package")
  add_custom_target(loomi_icons
    COMMAND ${CMAKE_COMMAND} -E echo "the icons need rsvg-convert (librsvg2-bin)"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()

install(TARGETS quorvex-loomi quorvex-loomi-invoke RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${LOOMI_PACKAGING_DIR}/com.quorvex.loomi.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/com.quorvex.loomi.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE LOOMI_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT LOOMI_DEB_ARCH)
  set(LOOMI_DEB_ARCH amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex-loomi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Nimbo Zorbi Coding, a desktop chat assistant for programming")
set(CPACK_PACKAGE_DESCRIPTION
    "Chat with language models about code through the Quorvex relay, a local Ollama server or \
the Anthropic Messages API, with streamed, richly rendered replies, a local history and a small \
text-art companion. Includes the headless runner quorvex-loomi-invoke.")
set(CPACK_PACKAGE_CONTACT "Quorvex <support@quorvex.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${LOOMI_HOMEPAGE_URL})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME quorvex-loomi_${PROJECT_VERSION}_${LOOMI_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${LOOMI_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binaries; what they talk to over D-Bus and the fonts the page
# falls back on are services, not libraries, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | keepassxc, fonts-noto-cjk")
include(CPack)
