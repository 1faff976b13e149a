#pragma once
// Where the program's requests go. The product fills this from its build
// settings (net/build_service_settings.hpp); test tools fill it from their options.
#include <string>

namespace vaxel {

struct ServiceSettings {
    std::string app_identifier;  // names the credential-store service and data folders
    std::string identity_base;   // "https://" + identity host, no trailing slash
    std::string api_base;        // "https://" + service host, no trailing slash
    std::string client_id;
    std::string site_url;        // the product's web site (link-preview User-Agent)
    std::string extra_ca_pem;    // test builds: the stand-in's root, trusted beside the public roots
    bool allow_loopback_http = false;  // test builds: storage/update URLs on 127.0.0.1 may be http
};

}  // namespace vaxel
