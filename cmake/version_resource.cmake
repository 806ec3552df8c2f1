# Version resources of the shipped programs, from one template:
#
#   qv_version_resource(<target> PRODUCT <name> VERSION <a.b[.c[.d]]> DESCRIPTION <text>
#                       [HEADER <file> MACRO <name>])
#
# gives the Windows build of <target> a version resource (file description,
# product name, file and product version) and records "<file name>=<version>" in
# <build>/versions.txt, which scripts/release reads for the catalogue. With HEADER,
# <build>/generated/<file> defines MACRO as the version text, so a program that
# prints its version prints the one its resource carries. The header is made on
# every platform; the resource only for Windows.
set_property(GLOBAL PROPERTY QV_VERSIONS "")

function(qv_version_resource target)
  cmake_parse_arguments(arg "" "PRODUCT;VERSION;DESCRIPTION;HEADER;MACRO" "" ${ARGN})
  if(NOT arg_VERSION MATCHES "^[0-9]+(\\.[0-9]+)(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "${target}: version '${arg_VERSION}' is not of the form a.b, a.b.c or a.b.c.d")
  endif()
  set(QV_VI_PRODUCT "${arg_PRODUCT}")
  set(QV_VI_VERSION "${arg_VERSION}")
  set(QV_VI_DESCRIPTION "${arg_DESCRIPTION}")
  set(QV_VI_MACRO "${arg_MACRO}")
  if(arg_HEADER)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/version_header.h.in ${QV_GENERATED_DIR}/${arg_HEADER} @ONLY)
  endif()
  if(NOT WIN32)
    return()
  endif()
  # The four numbers of the fixed part: the version's numbers, padded with zeros.
  string(REPLACE "." ";" numbers "${arg_VERSION}")
  list(LENGTH numbers count)
  while(count LESS 4)
    list(APPEND numbers 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN numbers "," QV_VI_NUMBERS)
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(type STREQUAL "SHARED_LIBRARY")
    set(QV_VI_FILE_TYPE VFT_DLL)
    set(QV_VI_FILE_NAME "${name}.dll")
  else()
    set(QV_VI_FILE_TYPE VFT_APP)
    set(QV_VI_FILE_NAME "${name}.exe")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_info.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(GLOBAL APPEND PROPERTY QV_VERSIONS "${QV_VI_FILE_NAME}=${arg_VERSION}")
endfunction()

# Called once at the end of the top-level CMakeLists: <build>/versions.txt, one
# "<file name>=<version>" line per program with a version resource.
function(qv_write_versions)
  get_property(versions GLOBAL PROPERTY QV_VERSIONS)
  list(SORT versions)
  list(JOIN versions "\n" text)
  if(NOT text STREQUAL "")
    string(APPEND text "\n")
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/versions.txt CONTENT "${text}")
endfunction()
