# Deployment settings: the cipher's base key, the catalogue's public key and the
# name mask come from files of the deployment, never from the source. They reach
# the code through one generated header, deploy_settings.h (target qv::deploy).
set(QV_CIPHER_KEY_FILE "${CMAKE_SOURCE_DIR}/tests/fixtures/deploy/cipher.key"
    CACHE FILEPATH "File holding exactly the 255 raw bytes of the download cipher's base key")
set(QV_REPO_PUBLIC_KEY_FILE "${CMAKE_SOURCE_DIR}/tests/fixtures/deploy/repo_public.key"
    CACHE FILEPATH "File holding exactly the 32 raw bytes of the catalogue's Ed25519 public key")
set(QV_NAME_MASK "0x5A" CACHE STRING "One-byte name mask of convname (decimal or 0x hexadecimal)")

function(qv_read_key_bytes file expected out)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Deployment file not found: ${file}")
  endif()
  file(SIZE "${file}" size)
  if(NOT size EQUAL expected)
    message(FATAL_ERROR "Deployment file ${file} holds ${size} bytes; it must hold exactly ${expected}")
  endif()
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," list "${hex}")
  set(${out} "${list}" PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
endfunction()

qv_read_key_bytes("${QV_CIPHER_KEY_FILE}" 255 QV_CIPHER_KEY_BYTES)
qv_read_key_bytes("${QV_REPO_PUBLIC_KEY_FILE}" 32 QV_REPO_PUBLIC_KEY_BYTES)

if(QV_NAME_MASK MATCHES "^0[xX][0-9a-fA-F]+$")
  math(EXPR QV_NAME_MASK_VALUE "${QV_NAME_MASK}" OUTPUT_FORMAT DECIMAL)
elseif(QV_NAME_MASK MATCHES "^[0-9]+$")
  set(QV_NAME_MASK_VALUE "${QV_NAME_MASK}")
else()
  message(FATAL_ERROR "QV_NAME_MASK must be a number (decimal or 0x hexadecimal), not '${QV_NAME_MASK}'")
endif()
if(QV_NAME_MASK_VALUE GREATER 255)
  message(FATAL_ERROR "QV_NAME_MASK must fit in one byte, not ${QV_NAME_MASK}")
endif()

set(QV_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/deploy_settings.h.in" "${QV_GENERATED_DIR}/deploy_settings.h" @ONLY)
add_library(qv_deploy INTERFACE)
add_library(qv::deploy ALIAS qv_deploy)
target_include_directories(qv_deploy INTERFACE "${QV_GENERATED_DIR}")
