/*
 * Sliding window over past reloads: expired ones are dropped first, and a refusal records nothing,
 * so the budget refills as they age.
 */
#include "shell/reload_budget.hpp"

namespace vaxel {

std::optional<ReloadBudget::Clock::duration> ReloadBudget::next(Clock::time_point now) {
    while (!reloads_.empty() && now - reloads_.front() >= rules_.window) reloads_.pop_front();
    if (static_cast<int>(reloads_.size()) >= rules_.limit) return std::nullopt;
    reloads_.push_back(now);
    return rules_.pause;
}

}  // namespace vaxel
