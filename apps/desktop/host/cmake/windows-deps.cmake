# The host's libraries for Windows: built from Debian's source packages by scripts/windows/deps.sh
# into CORVANE_WINDOWS_DEPS, static, under the same target names the Linux build gets from
# pkg-config and CMake packages.
set(CORVANE_WINDOWS_DEPS "" CACHE PATH "Prefix of the Windows libraries (scripts/windows/deps.sh)")
if(NOT EXISTS "${CORVANE_WINDOWS_DEPS}/include/curl/curl.h")
  message(FATAL_ERROR "CORVANE_WINDOWS_DEPS must name the prefix scripts/windows/deps.sh filled")
endif()

function(corvane_windows_library target)
  cmake_parse_arguments(arg "" "" "LIBS;SYSTEM;DEFINES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(lib IN LISTS arg_LIBS)
    list(APPEND files "${CORVANE_WINDOWS_DEPS}/lib/lib${lib}.a")
  endforeach()
  target_include_directories(${target} SYSTEM INTERFACE "${CORVANE_WINDOWS_DEPS}/include")
  target_link_libraries(${target} INTERFACE ${files} ${arg_SYSTEM})
  target_compile_definitions(${target} INTERFACE ${arg_DEFINES})
endfunction()

corvane_windows_library(nlohmann_json::nlohmann_json)
corvane_windows_library(PkgConfig::BROTLI LIBS brotlienc-static brotlidec-static brotlicommon-static)
corvane_windows_library(PkgConfig::SODIUM LIBS sodium DEFINES SODIUM_STATIC)
corvane_windows_library(PkgConfig::QRCODEGEN LIBS qrcodegencpp)
corvane_windows_library(PkgConfig::HTTPLIB SYSTEM ws2_32)
corvane_windows_library(CURL::libcurl LIBS curl brotlidec-static brotlicommon-static
                        SYSTEM ws2_32 crypt32 secur32 bcrypt advapi32 DEFINES CURL_STATICLIB)

# Every executable stands alone under Wine or on a bare Windows: the C++ runtime linked in, and a
# manifest that makes the process's narrow code page UTF-8, so narrow file names are UTF-8 too.
add_link_options(-static)
set(CORVANE_WINDOWS_MANIFEST_RC ${CMAKE_CURRENT_LIST_DIR}/windows-utf8.rc)
