#pragma once
// How often a page whose web process keeps dying is loaded again: at most
// `limit` times within `window`, each after `pause`. Past that the page stays
// down, so a page that kills its process on every load does not spin for ever.
#include <chrono>
#include <deque>
#include <optional>

namespace vaxel {

class ReloadBudget {
public:
    using Clock = std::chrono::steady_clock;
    struct Rules {
        int limit = 3;
        Clock::duration window = std::chrono::seconds(60);
        Clock::duration pause = std::chrono::seconds(1);
    };

    ReloadBudget() : ReloadBudget(Rules{}) {}
    explicit ReloadBudget(Rules rules) : rules_(rules) {}

    // Called when the web process died at `now`: the pause before loading the
    // page again, or none when the budget is spent.
    std::optional<Clock::duration> next(Clock::time_point now);

    const Rules& rules() const { return rules_; }

private:
    Rules rules_;
    std::deque<Clock::time_point> reloads_;  // the reloads within the window
};

}  // namespace vaxel
