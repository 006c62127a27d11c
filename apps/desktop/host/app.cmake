# The desktop app: builds the front end with npm, embeds every file of it Brotli-compressed, and
# links the `corvane` executable (GTK 4 + WebKitGTK 6.0). Included when CORVANE_BUILD_APP is ON.
pkg_check_modules(GTK4 REQUIRED IMPORTED_TARGET gtk4)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkitgtk-6.0)
find_program(NPM_PROGRAM npm REQUIRED)

# A development build loads the front end from Vite's server (npm run dev) instead of the table.
option(CORVANE_DEV_SERVER "Load the front end from http://localhost:5173 instead of the embedded files" OFF)

set(WEB_ROOT ${CMAKE_SOURCE_DIR}/apps/desktop)
set(WEB_OUT ${CMAKE_BINARY_DIR}/web)
# The build's file names are not known beforehand (code split into chunks): a stamp marks it done.
set(WEB_STAMP ${CMAKE_BINARY_DIR}/web.stamp)
file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS ${WEB_ROOT}/src/* ${WEB_ROOT}/public/*)
add_custom_command(
  OUTPUT ${WEB_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env CORVANE_WEB_OUT=${WEB_OUT} ${NPM_PROGRAM} run --silent build -- --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${WEB_STAMP}
  WORKING_DIRECTORY ${WEB_ROOT}
  DEPENDS ${WEB_SOURCES} ${WEB_ROOT}/index.html ${WEB_ROOT}/package-lock.json ${WEB_ROOT}/vite.config.ts
  COMMENT "Building the front end"
  VERBATIM)

add_executable(corvane-embed-assets ${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_assets.cpp)
target_compile_options(corvane-embed-assets PRIVATE ${CORVANE_WARNINGS})
target_link_libraries(corvane-embed-assets PRIVATE PkgConfig::BROTLI)

set(EMBEDDED_ASSETS ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${EMBEDDED_ASSETS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND corvane-embed-assets ${EMBEDDED_ASSETS} ${WEB_OUT}
  DEPENDS corvane-embed-assets ${WEB_STAMP}
  COMMENT "Embedding the front end"
  VERBATIM)

file(GLOB GTK_SOURCES CONFIGURE_DEPENDS ${HOST_SRC}/platform/gtk.*.cpp)
add_executable(corvane ${HOST_SRC}/main.cpp ${GTK_SOURCES} ${EMBEDDED_ASSETS})
target_compile_options(corvane PRIVATE ${CORVANE_WARNINGS})
target_link_libraries(corvane PRIVATE corvane_window PkgConfig::GTK4 PkgConfig::WEBKIT)
if(CORVANE_DEV_SERVER)
  target_compile_definitions(corvane PRIVATE CORVANE_DEV_SERVER=1)
endif()

# The engine sits beside the executable, as it ships.
add_custom_command(TARGET corvane POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink
          ${CMAKE_CURRENT_SOURCE_DIR}/binaries/opencode-x86_64-unknown-linux-gnu $<TARGET_FILE_DIR:corvane>/opencode
  VERBATIM)

# The end-to-end tests drop files on the real window through the X drag-and-drop protocol.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
add_executable(corvane-xdnd-drop ${CMAKE_CURRENT_SOURCE_DIR}/tools/xdnd_drop.cpp)
target_compile_options(corvane-xdnd-drop PRIVATE ${CORVANE_WARNINGS})
target_link_libraries(corvane-xdnd-drop PRIVATE PkgConfig::X11)

# Startup benchmark floor: a bare WebKitGTK window on a blank page (bench/startup).
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/startup/floor.cpp)
  add_executable(corvane-bench-floor ${CMAKE_SOURCE_DIR}/bench/startup/floor.cpp
                                     ${HOST_SRC}/platform/linux.software_drawing.cpp)
  target_compile_options(corvane-bench-floor PRIVATE ${CORVANE_WARNINGS})
  target_include_directories(corvane-bench-floor PRIVATE ${HOST_SRC})
  target_link_libraries(corvane-bench-floor PRIVATE corvane_core PkgConfig::GTK4 PkgConfig::WEBKIT)
endif()

include(${CMAKE_CURRENT_SOURCE_DIR}/packaging/package.cmake)
