# What a user installs: the application and its headless runner with their manual pages, the
# menu entry, the icons, the software-centre description and Debian's changelog and copyright
# file, packed into a Debian package by `cpack -G DEB` (`make package`) that lintian accepts.
# The relay stand-in is a development tool and is left out.

include(GNUInstallDirs)

set(LOOMI_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(LOOMI_SCREENSHOT_URL "https://nimbozorbi.example/screenshot.png" CACHE STRING
    "The screenshot the software centre shows, named in the AppStream description")
set(LOOMI_HOMEPAGE_URL "https://nimbozorbi.example" CACHE STRING
    "The project's home page, named in the package and the AppStream description")

# The release day kept beside the version in packaging/release-day dates the changelog entry,
# the AppStream release and the manual pages, so a rebuild of one version on another day gives
# the same files. A day kept for another version is stale: then SOURCE_DATE_EPOCH (which
# string(TIMESTAMP) honours) or the build day stands in, with a warning.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LOOMI_PACKAGING_DIR}/release-day)
file(STRINGS ${LOOMI_PACKAGING_DIR}/release-day loomi_release_line REGEX "^[^#]")
if(loomi_release_line MATCHES "^([^ ]+) +([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$"
   AND CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  set(LOOMI_RELEASE_DAY ${CMAKE_MATCH_2})
else()
  string(TIMESTAMP LOOMI_RELEASE_DAY "%Y-%m-%d" UTC)
  message(WARNING "packaging/release-day has no day for version ${PROJECT_VERSION}; "
                  "the release is dated ${LOOMI_RELEASE_DAY}")
endif()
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

# What Debian asks of every package besides the programs: the changelog and the copyright file
# in its documentation folder, and a manual page for each program, all compressed with gzip -9n
# (no name or time in the header, so the bytes depend on the text alone).
set(LOOMI_PACKAGE_NAME quorvex-loomi)
set(LOOMI_MAINTAINER "Quorvex <support@quorvex.example>")
find_program(LOOMI_PYTHON python3 REQUIRED)
find_program(LOOMI_GZIP gzip REQUIRED)
set(loomi_doc_dir ${CMAKE_BINARY_DIR}/packaging/doc)
set(loomi_man_dir ${CMAKE_BINARY_DIR}/packaging/man)

add_custom_command(
  OUTPUT ${loomi_doc_dir}/changelog.gz
  COMMAND ${LOOMI_PYTHON} ${LOOMI_PACKAGING_DIR}/write_changelog.py --package ${LOOMI_PACKAGE_NAME}
          --version ${PROJECT_VERSION} --maintainer ${LOOMI_MAINTAINER} --day ${LOOMI_RELEASE_DAY}
          --product "Nimbo Zorbi Coding" --output ${loomi_doc_dir}/changelog
  COMMAND ${LOOMI_GZIP} -9nf ${loomi_doc_dir}/changelog
  DEPENDS ${LOOMI_PACKAGING_DIR}/write_changelog.py
  COMMENT "Writing the Debian changelog"
  VERBATIM)

# The copyright file names the project's license and those of the npm packages the page bundle
# is built from, as the lock file resolves them.
add_custom_command(
  OUTPUT ${loomi_doc_dir}/copyright
  COMMAND ${LOOMI_PYTHON} ${LOOMI_PACKAGING_DIR}/write_copyright.py
          --lock ${CMAKE_SOURCE_DIR}/frontend/package-lock.json --output ${loomi_doc_dir}/copyright
          --upstream-name "Nimbo Zorbi Coding" --contact ${LOOMI_MAINTAINER}
          --source ${LOOMI_HOMEPAGE_URL} --copyright Quorvex --license LicenseRef-proprietary
          --license-text-file ${LOOMI_PACKAGING_DIR}/proprietary-license.txt
  DEPENDS ${LOOMI_PACKAGING_DIR}/write_copyright.py ${LOOMI_PACKAGING_DIR}/proprietary-license.txt
          ${CMAKE_SOURCE_DIR}/frontend/package-lock.json
  COMMENT "Writing the Debian copyright file"
  VERBATIM)

set(loomi_manual_pages)
foreach(program quorvex-loomi quorvex-loomi-invoke)
  configure_file(${LOOMI_PACKAGING_DIR}/man/${program}.1.in ${loomi_man_dir}/${program}.1 @ONLY)
  add_custom_command(
    OUTPUT ${loomi_man_dir}/${program}.1.gz
    COMMAND ${LOOMI_GZIP} -9nkf ${loomi_man_dir}/${program}.1
    DEPENDS ${loomi_man_dir}/${program}.1
    COMMENT "Compressing the manual page of ${program}"
    VERBATIM)
  list(APPEND loomi_manual_pages ${loomi_man_dir}/${program}.1.gz)
endforeach()
add_custom_target(loomi_package_docs ALL
  DEPENDS ${loomi_doc_dir}/changelog.gz ${loomi_doc_dir}/copyright ${loomi_manual_pages})

install(TARGETS quorvex-loomi quorvex-loomi-invoke RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${loomi_doc_dir}/changelog.gz ${loomi_doc_dir}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${LOOMI_PACKAGE_NAME})
install(FILES ${loomi_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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
set(CPACK_PACKAGE_NAME ${LOOMI_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvex")
# Debian's synopsis is short, with no leading article or final period; the long description
# is wrapped by hand, since control files show its lines as they are.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop chat assistant for programming")
set(CPACK_PACKAGE_DESCRIPTION
    "Nimbo Zorbi Coding: chat with language models about code through the Quorvex\n\
relay, a local Ollama server or the Anthropic Messages API, with streamed,\n\
richly rendered replies, a local history and a small text-art companion.\n\
Includes the headless runner quorvex-loomi-invoke.")
set(CPACK_PACKAGE_CONTACT ${LOOMI_MAINTAINER})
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
