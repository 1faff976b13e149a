# Build settings compiled into the program. The product has no run-time
# override; test builds point them at the local stand-in.
option(VAXEL_TEST_BUILD "Build for tests and the demo: stand-in hosts, the build's test CA, automation, scripted dialogs, http on loopback" ON)

set(VAXEL_STANDIN_PORT "48443" CACHE STRING "Port of the local stand-in service in test builds")
set(_standin "127.0.0.1:${VAXEL_STANDIN_PORT}")

# The settings that differ between the product and a test build, each value
# stated once; a folder's cached values follow a change of VAXEL_TEST_BUILD.
include(${CMAKE_CURRENT_LIST_DIR}/configuration_default.cmake)
#                          name                      product               test build
vaxel_configuration_default(VAXEL_IDENTITY_HOST      "clerk.vaxel.io"      "${_standin}" "Identity provider host")
vaxel_configuration_default(VAXEL_API_HOST           "api.vaxel.io"        "${_standin}" "Service API host")
vaxel_configuration_default(VAXEL_RELEASE_HOST       "releases.vaxel.io"   "${_standin}" "Host of the update feed")
# The stand-in plays the payment provider's hooks host, so a frame test can load a page of its own.
vaxel_configuration_default(VAXEL_CSP_PAY_HOOKS_HOST "hooks.stripe.com"    "${_standin}" "Payment provider's hooks host")
# No built-in key: the product's comes from this setting alone (without one its
# updater refuses to offer updates); a test build without one makes its own
# (cmake/test_ca.cmake).
vaxel_configuration_default(VAXEL_UPDATE_PUBKEY      ""                    ""            "Update-signature public key (base64 of a minisign public-key file)")
vaxel_configuration_defaults_done()

set(VAXEL_APP_ID "com.vaxel.client" CACHE STRING "Application identifier (credential-store service, data folders)")
set(VAXEL_CLIENT_ID "VxDesk7Kq2Lm9Pz4" CACHE STRING "OAuth client identifier (16 letters and digits)")
set(VAXEL_SITE_URL "https://vaxel.io" CACHE STRING "The product's web site")
set(VAXEL_PACKAGE_NAME "vaxel-app01" CACHE STRING "Package name (11 characters)")
set(VAXEL_PACKAGE_DESCRIPTION "Vaxel Desktop Edition 01" CACHE STRING "Package description (24 characters)")

# Content-security policy hosts (the payment provider's hooks host is above).
set(VAXEL_CSP_PAY_SCRIPT_HOST "js.stripe.com" CACHE STRING "Payment provider's script host")
set(VAXEL_CSP_PAY_API_HOST "api.stripe.com" CACHE STRING "Payment provider's API host")
set(VAXEL_CSP_IMG_HOST_1 "img.clerk.com" CACHE STRING "Identity provider's first image host")
set(VAXEL_CSP_IMG_HOST_2 "images.clerk.dev" CACHE STRING "Identity provider's second image host")
set(VAXEL_CSP_FAVICON_HOST "www.google.com" CACHE STRING "Favicon service host")
