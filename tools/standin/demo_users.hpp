#pragma once
// The demo accounts of the identity provider: always present, because every
// sign-in needs someone to approve.
#include "standin/state.hpp"

namespace standin {

// Adds the demo users; the first (a full-access analyst) is the current user.
void add_demo_users(State& state);

}  // namespace standin
