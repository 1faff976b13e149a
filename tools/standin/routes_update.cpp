// The update feed and its packages.
#include "standin/routes.hpp"

namespace standin {

void add_update_routes(Routes& /*routes*/, State& /*state*/) {}

}  // namespace standin
