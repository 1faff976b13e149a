#pragma once
// Sends one streamed request to the service and reads its event stream to the
// end, handing intermediate frames to the relay as they arrive.
#include "api/event_stream.hpp"
#include "core/app_handle.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace vaxel {

// POSTs `body` plus "stream": true to the path of `params` with the user's
// access token and "accept: text/event-stream". Answers the data of the last
// "done" frame, or the command's error text. The relay runs on the calling
// thread, in frame order, before this returns.
Result<Json> run_event_stream(AppHandle& app, const EventStreamParams& params, Json body, const EventRelay& relay);

}  // namespace vaxel
