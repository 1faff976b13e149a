// Fetches one page's link preview, as the link_preview command does with this
// build's settings, in a process of its own, and prints the record with how
// far the process's peak memory rose during the fetch: the figure holds this
// fetch alone and nothing an earlier test left behind.
//   link_preview_peak URL   →   {"peak_growth_kib":N,"preview":{...}}
#include <sys/resource.h>

#include <cstdio>

#include "api/link_preview.hpp"
#include "net/build_service_settings.hpp"

namespace {

long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: link_preview_peak URL\n");
        return 2;
    }
    const auto& settings = vaxel::build_service_settings();
    const vaxel::PreviewFetchOptions options{.user_agent = vaxel::preview_user_agent(settings.site_url),
                                             .extra_root_pem = settings.extra_ca_pem};

    const long before = peak_kib();
    const auto preview = vaxel::fetch_link_preview(argv[1], vaxel::preview_host(argv[1]), options);
    const long growth = peak_kib() - before;
    if (!preview) {
        std::fprintf(stderr, "link_preview_peak: %s\n", preview.error().c_str());
        return 1;
    }
    const vaxel::OrderedJson out = {{"peak_growth_kib", growth}, {"preview", vaxel::serialize_link_preview(*preview)}};
    std::printf("%s\n", vaxel::compact(out).c_str());
    return 0;
}
