// Storage (uploads and downloads) and the pages that link previews fetch.
#include "standin/routes.hpp"

namespace standin {

void add_storage_routes(Routes& /*routes*/, State& /*state*/) {}

void add_page_routes(Routes& /*routes*/, State& /*state*/) {}

}  // namespace standin
