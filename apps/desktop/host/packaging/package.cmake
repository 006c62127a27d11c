# The Debian package (scripts/package): the app, the engine and its plugin in /usr/lib/corvane, a
# link in /usr/bin, the desktop entry, hicolor icons and the AppStream metadata. Only the "app"
# component ships; the local Vantorix service is a development stand-in and stays out.
set(PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(CORVANE_APP_ID com.vantorix.corvane)
set(ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/icons/${CORVANE_APP_ID}.svg)

install(TARGETS corvane RUNTIME DESTINATION lib/corvane COMPONENT app)
# The engine must sit beside the executable under one of the names the host looks for.
install(PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/binaries/opencode-x86_64-unknown-linux-gnu
        DESTINATION lib/corvane RENAME opencode COMPONENT app)
# The shell the engine runs agent commands through, under the shell names the engine accepts.
install(TARGETS corvane-tool-shell RUNTIME DESTINATION lib/corvane COMPONENT app)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/package-tool-shell)
foreach(shell bash zsh)
  file(CREATE_LINK ../corvane-tool-shell ${CMAKE_CURRENT_BINARY_DIR}/package-tool-shell/${shell} SYMBOLIC)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package-tool-shell/${shell} DESTINATION lib/corvane/tool-shell COMPONENT app)
endforeach()
# The app's engine plugin, which the host names in the engine's configuration.
install(DIRECTORY ${HOST_SRC}/engine-plugin/ DESTINATION lib/corvane/engine-plugin COMPONENT app
        FILES_MATCHING PATTERN "*.js")
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/package-bin)
file(CREATE_LINK ../lib/corvane/corvane ${CMAKE_CURRENT_BINARY_DIR}/package-bin/corvane SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package-bin/corvane DESTINATION bin COMPONENT app)

install(FILES ${PACKAGING_DIR}/${CORVANE_APP_ID}.desktop DESTINATION share/applications COMPONENT app)
install(FILES ${PACKAGING_DIR}/${CORVANE_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT app)
install(FILES ${ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps COMPONENT app)

# Bitmap icons for launchers that do not draw SVG, made from the one source drawing.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(ICON_PNGS)
foreach(size 48 128 256)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/${CORVANE_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${ICON_SVG}
    DEPENDS ${ICON_SVG}
    VERBATIM)
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT app)
  list(APPEND ICON_PNGS ${png})
endforeach()
add_custom_target(corvane-icons ALL DEPENDS ${ICON_PNGS})

if(CORVANE_BUILD_TESTS)
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
  find_program(APPSTREAMCLI appstreamcli REQUIRED)
  add_test(NAME package.desktop_entry_validates
           COMMAND ${DESKTOP_FILE_VALIDATE} ${PACKAGING_DIR}/${CORVANE_APP_ID}.desktop)
  add_test(NAME package.metainfo_validates
           COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${PACKAGING_DIR}/${CORVANE_APP_ID}.metainfo.xml)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR Vantorix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop workbench for an AI agent")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane lets an AI agent read and change the files of a chosen folder, run shell commands and\nfetch web pages, asking the user's permission before each such step.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL app)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantorix <support@vantorix.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vantorix.example/corvane)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface is Chinese; git and xdg-open serve the review panel and the desktop hand-offs.
# bubblewrap builds the sandbox the agent's commands run in. The engine's search tools run the
# ripgrep they find on the path, and without one download a build of their own and run it unchecked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, bubblewrap, ripgrep")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "git, xdg-utils")
# The engine alone is some 200 MB: zstd keeps packing and unpacking quick.
set(CPACK_DEBIAN_COMPRESSION_TYPE zstd)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
