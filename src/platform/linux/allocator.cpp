/*
 * Caps glibc's malloc at two arenas with a single mallopt call.
 */
#include "platform/linux/allocator.hpp"

#include <malloc.h>

namespace vaxel::platform {

void tune_allocator() { mallopt(M_ARENA_MAX, 2); }

}  // namespace vaxel::platform
