# Build settings compiled into the program. The product has no run-time
# override; test and demo builds point them at the local stand-in.
option(VAXEL_TEST_BUILD "Build for tests and the demo: stand-in hosts, automation, scripted dialogs" ON)

set(VAXEL_STANDIN_PORT "48443" CACHE STRING "Port of the local stand-in service in test builds")
set(_standin "127.0.0.1:${VAXEL_STANDIN_PORT}")

if(VAXEL_TEST_BUILD)
  set(_identity "${_standin}")
  set(_api "${_standin}")
  set(_release "${_standin}")
else()
  set(_identity "clerk.vaxel.io")
  set(_api "api.vaxel.io")
  set(_release "releases.vaxel.io")
endif()

set(VAXEL_APP_ID "com.vaxel.client" CACHE STRING "Application identifier (credential-store service, data folders)")
set(VAXEL_IDENTITY_HOST "${_identity}" CACHE STRING "Identity provider host")
set(VAXEL_API_HOST "${_api}" CACHE STRING "Service API host")
set(VAXEL_CLIENT_ID "VxDesk7Kq2Lm9Pz4" CACHE STRING "OAuth client identifier (16 letters and digits)")
set(VAXEL_SITE_URL "https://vaxel.io" CACHE STRING "The product's web site")
set(VAXEL_RELEASE_HOST "${_release}" CACHE STRING "Host of the update feed")
set(VAXEL_UPDATE_PUBKEY "" CACHE STRING "Update-signature public key (base64 of a minisign public-key file)")
set(VAXEL_PACKAGE_NAME "vaxel-app01" CACHE STRING "Package name (11 characters)")
set(VAXEL_PACKAGE_DESCRIPTION "Vaxel Desktop Edition 01" CACHE STRING "Package description (24 characters)")

# Content-security policy hosts.
set(VAXEL_CSP_PAY_SCRIPT_HOST "js.stripe.com" CACHE STRING "Payment provider's script host")
if(VAXEL_TEST_BUILD)
  # The stand-in plays the hooks host, so a frame test can load a page of its own;
  # not cached, so a build folder configured before cannot keep the real host.
  set(VAXEL_CSP_PAY_HOOKS_HOST "${_standin}")
else()
  set(VAXEL_CSP_PAY_HOOKS_HOST "hooks.stripe.com" CACHE STRING "Payment provider's hooks host")
endif()
set(VAXEL_CSP_PAY_API_HOST "api.stripe.com" CACHE STRING "Payment provider's API host")
set(VAXEL_CSP_IMG_HOST_1 "img.clerk.com" CACHE STRING "Identity provider's first image host")
set(VAXEL_CSP_IMG_HOST_2 "images.clerk.dev" CACHE STRING "Identity provider's second image host")
set(VAXEL_CSP_FAVICON_HOST "www.google.com" CACHE STRING "Favicon service host")
