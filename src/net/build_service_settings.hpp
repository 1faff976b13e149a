#pragma once
// The settings this build was made with: its hosts, its client id and, in test
// builds, the stand-in's root certificate and plain http on loopback.
#include "core/settings.hpp"

namespace vaxel {

const ServiceSettings& build_service_settings();

}  // namespace vaxel
