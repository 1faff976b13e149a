# Test builds trust a certificate authority made for this build folder alone;
# the stand-in service serves a certificate it signed (127.0.0.1 and localhost).
set(VAXEL_TEST_CA_DIR ${CMAKE_BINARY_DIR}/testca)
if(VAXEL_TEST_BUILD AND NOT EXISTS ${VAXEL_TEST_CA_DIR}/server.pem)
  file(MAKE_DIRECTORY ${VAXEL_TEST_CA_DIR})
  file(WRITE ${VAXEL_TEST_CA_DIR}/san.ext "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n")
  set(_ssl openssl)
  execute_process(WORKING_DIRECTORY ${VAXEL_TEST_CA_DIR} COMMAND_ERROR_IS_FATAL ANY
    COMMAND ${_ssl} req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Vaxel Test Root"
            -keyout ca.key -out ca.pem OUTPUT_QUIET ERROR_QUIET)
  execute_process(WORKING_DIRECTORY ${VAXEL_TEST_CA_DIR} COMMAND_ERROR_IS_FATAL ANY
    COMMAND ${_ssl} req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr
            OUTPUT_QUIET ERROR_QUIET)
  execute_process(WORKING_DIRECTORY ${VAXEL_TEST_CA_DIR} COMMAND_ERROR_IS_FATAL ANY
    COMMAND ${_ssl} x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650
            -extfile san.ext -out server.pem OUTPUT_QUIET ERROR_QUIET)
endif()

# Test builds sign their update packages with a minisign key pair of their own
# (no password), made once per build folder; its public half is the build's
# update key unless VAXEL_UPDATE_PUBKEY is given. Product builds have no key
# unless one is set, and their updater refuses to offer updates.
if(VAXEL_TEST_BUILD)
  if(NOT EXISTS ${VAXEL_TEST_CA_DIR}/update.pub)
    file(MAKE_DIRECTORY ${VAXEL_TEST_CA_DIR})
    execute_process(WORKING_DIRECTORY ${VAXEL_TEST_CA_DIR} COMMAND_ERROR_IS_FATAL ANY
      COMMAND minisign -G -W -f -p update.pub -s update.sec OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(VAXEL_UPDATE_PUBKEY STREQUAL "")
    execute_process(COMMAND base64 -w0 ${VAXEL_TEST_CA_DIR}/update.pub
      OUTPUT_VARIABLE VAXEL_UPDATE_PUBKEY COMMAND_ERROR_IS_FATAL ANY)
  endif()
endif()
