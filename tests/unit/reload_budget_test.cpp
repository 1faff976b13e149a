/*
 * Feeds a reload budget made-up death times and compares its answer to each death, a pause before
 * reloading or nothing, without any real waiting.
 */
#include "shell/reload_budget.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vaxel {
namespace {

using std::chrono::seconds;

// Deaths at these seconds from the start, and whether each one is reloaded.
struct Case {
    const char* name;
    std::vector<int> deaths;
    // Matches deaths index by index.
    std::vector<bool> reloaded;
};

TEST(ReloadBudget, reloads_a_few_times_within_its_window_then_stops) {
    const ReloadBudget::Rules rules{.limit = 3, .window = seconds(60), .pause = seconds(1)};
    // In the last case 0, 10 and 20 use up the limit and 59 is refused. At 60 the reload from 0
    // has just left the window, and the refused death does not count against it.
    const Case cases[] = {
        {"one death", {0}, {true}},
        {"deaths in a quick row", {0, 2, 4, 6, 8}, {true, true, true, false, false}},
        {"deaths spread beyond the window", {0, 30, 61, 91, 122}, {true, true, true, true, true}},
        {"the oldest reload leaves the window", {0, 10, 20, 59, 60}, {true, true, true, false, true}},
    };
    for (const Case& c : cases) {
        ReloadBudget budget(rules);
        const auto start = ReloadBudget::Clock::time_point{};
        for (std::size_t i = 0; i < c.deaths.size(); ++i) {
            const auto pause = budget.next(start + seconds(c.deaths[i]));
            EXPECT_EQ(pause, c.reloaded[i] ? std::optional(seconds(1)) : std::nullopt) << c.name << ", death " << i;
        }
    }
}

}  // namespace
}  // namespace vaxel
