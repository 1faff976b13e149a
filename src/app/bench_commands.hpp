#pragma once
// Commands of the test build's benchmarks, never in a release build.
#include <vector>

#include "core/command.hpp"

namespace vaxel {

// "bench_emit_burst" {event, count}: emits `count` events named `event` from a
// worker thread as fast as it can (payload i is bench_burst_payload(i)), then
// answers null: the events benchmark's burst of progress-like events.
std::vector<CommandSpec> bench_commands();

}  // namespace vaxel
