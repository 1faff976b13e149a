#pragma once
// Root certificates compiled into the program (generated at configure time).
#include <string_view>

namespace vaxel::net {

// The public roots the HTTP client trusts (PEM), from the build machine's bundle.
std::string_view public_root_pem();

// Test builds: the build folder's own test root (PEM); empty in product builds.
std::string_view build_test_root_pem();

}  // namespace vaxel::net
