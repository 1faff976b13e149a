// The service's streamed answers (event streams of runs and chats).
#include "standin/routes.hpp"

namespace standin {

void add_stream_routes(Routes& /*routes*/, State& /*state*/) {}

}  // namespace standin
