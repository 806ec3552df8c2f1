# Third-party libraries as imported targets, the same names on every platform:
#   qv::gcrypt (SHA-1, RC4, Ed25519), qv::zlib (inflate, CRC-32), qv::http (libcurl natively).
# Each is required: a missing one stops the configure step with the Debian
# package that brings it (scripts/setup installs them all).
function(qv_require_library var package)
  find_library(${var} ${ARGN})
  if(NOT ${var})
    message(FATAL_ERROR "${var} not found (${ARGN}): install the Debian package ${package} "
      "(scripts/setup installs everything the build needs)")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/delay_load.cmake)

# The SONAME of the libcurl found, which is the name to open it by at run time.
function(qv_curl_soname var)
  find_program(QV_READELF NAMES readelf REQUIRED)
  get_target_property(library CURL::libcurl LOCATION)
  execute_process(COMMAND ${QV_READELF} -d ${library} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed OR NOT dynamic MATCHES "\\(SONAME\\)[^[]*\\[([^]]+)\\]")
    message(FATAL_ERROR "cannot read the SONAME of ${library}: install binutils and libcurl4-openssl-dev")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
if(WIN32)
  # libgcrypt's entropy gatherer reads user32, advapi32 and ws2_32; a run that
  # never needs randomness or the network need not load them.
  qv_delay_load_library(QV_USER32 user32)
  qv_delay_load_library(QV_ADVAPI32 advapi32)
  qv_delay_load_library(QV_WS2_32 ws2_32)
  qv_delay_load_library(QV_WINHTTP winhttp)
  qv_delay_load_library(QV_CRYPT32 crypt32)  # only for a certificate the transfer refused
  qv_require_library(QV_GCRYPT_LIB libgcrypt-mingw-w64-dev NAMES libgcrypt.a gcrypt)
  qv_require_library(QV_GPGERROR_LIB libgpg-error-mingw-w64-dev NAMES libgpg-error.a gpg-error)
  qv_require_library(QV_ZLIB_LIB libz-mingw-w64-dev NAMES libz.a z)
  add_library(qv::gcrypt INTERFACE IMPORTED)
  target_link_libraries(qv::gcrypt INTERFACE ${QV_GCRYPT_LIB} ${QV_GPGERROR_LIB} ${QV_WS2_32} ${QV_USER32}
                        ${QV_ADVAPI32})
  add_library(qv::zlib INTERFACE IMPORTED)
  target_link_libraries(qv::zlib INTERFACE ${QV_ZLIB_LIB})
  add_library(qv::http INTERFACE IMPORTED)
  target_link_libraries(qv::http INTERFACE ${QV_WINHTTP})
else()
  qv_require_library(QV_GCRYPT_LIB libgcrypt20-dev NAMES gcrypt)
  qv_require_library(QV_GPGERROR_LIB libgpg-error-dev NAMES gpg-error)
  find_package(ZLIB)
  if(NOT ZLIB_FOUND)
    message(FATAL_ERROR "zlib not found: install the Debian package zlib1g-dev")
  endif()
  find_package(CURL)
  if(NOT CURL_FOUND)
    message(FATAL_ERROR "libcurl not found: install the Debian package libcurl4-openssl-dev")
  endif()
  add_library(qv::gcrypt INTERFACE IMPORTED)
  target_link_libraries(qv::gcrypt INTERFACE ${QV_GCRYPT_LIB} ${QV_GPGERROR_LIB})
  add_library(qv::zlib INTERFACE IMPORTED)
  target_link_libraries(qv::zlib INTERFACE ZLIB::ZLIB)
  # libcurl is opened at the first transfer (fileman/curl_runtime.cpp), not
  # linked: its header and the name of the shared library it was built against.
  qv_curl_soname(QV_CURL_SONAME)
  add_library(qv::http INTERFACE IMPORTED)
  target_include_directories(qv::http INTERFACE ${CURL_INCLUDE_DIRS})
  target_compile_definitions(qv::http INTERFACE QV_CURL_SONAME="${QV_CURL_SONAME}")
  target_link_libraries(qv::http INTERFACE ${CMAKE_DL_LIBS})
endif()
