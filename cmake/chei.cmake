# Manifest keys: a real build names them; the presets make a throw-away pair
# per build folder so tests and the demo can sign manifests the build accepts.
if(VIDOVURODORE_CHEI STREQUAL "" AND VIDOVURODORE_CHEI_DE_TEST)
  find_program(OPENSSL openssl REQUIRED)
  set(_dir ${CMAKE_BINARY_DIR}/chei-test)
  file(MAKE_DIRECTORY ${_dir})
  set(_chei "")
  foreach(_i 1 2)
    if(NOT EXISTS ${_dir}/cheie${_i}.pem)
      execute_process(COMMAND ${OPENSSL} genpkey -algorithm ed25519 -out ${_dir}/cheie${_i}.pem
                      RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "openssl could not make a test key")
      endif()
    endif()
    # The DER SubjectPublicKeyInfo is a 12-byte prefix and the 32-byte key; 12 bytes
    # are 16 base64 characters, so the key's own base64 is the rest of the text.
    execute_process(COMMAND ${OPENSSL} pkey -in ${_dir}/cheie${_i}.pem -pubout -outform DER
                    COMMAND ${OPENSSL} base64 -A
                    OUTPUT_VARIABLE _b64 OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
    string(LENGTH "${_b64}" _n)
    if(NOT _rc EQUAL 0 OR NOT _n EQUAL 60)
      message(FATAL_ERROR "openssl gave no Ed25519 public key for ${_dir}/cheie${_i}.pem")
    endif()
    string(SUBSTRING "${_b64}" 16 44 _b64)
    file(WRITE ${_dir}/cheie${_i}.pub.b64 "${_b64}")
    list(APPEND _chei "${_b64}")
  endforeach()
  list(JOIN _chei ";" VIDOVURODORE_CHEI_EFECTIVE)
  message(STATUS "vidovurodore: test manifest keys in ${_dir}")
else()
  set(VIDOVURODORE_CHEI_EFECTIVE "${VIDOVURODORE_CHEI}")
endif()
if(VIDOVURODORE_CHEI_EFECTIVE STREQUAL "")
  message(FATAL_ERROR "VIDOVURODORE_CHEI is empty: give the two manifest public keys, or set VIDOVURODORE_CHEI_DE_TEST=ON")
endif()
