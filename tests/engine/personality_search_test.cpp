// A loaded personality's time settings reach the time budget of the search.
#include <gtest/gtest.h>

#include "core/options.h"
#include "protocol/personality.h"
#include "search/search.h"
#include "search/timeman.h"

namespace zel {
namespace {

struct Budget {
    int64_t optimum, maximum;
};

// The budget the search would set for White at game ply 60 with `timeLeft` ms,
// after loading a personality from `text`.
Budget budget_after(const std::string& text, int timeLeft) {
    Personality p;
    reset_personality(p);
    parse_personality(text + "\n[BOOK]\nBookEnabled = false\n", "x", p);
    testing::internal::CaptureStdout();
    apply_personality(p);
    testing::internal::GetCapturedStdout();
    SearchOptions o;
    o.slowMover = Options.as_int("Slow Mover");
    o.minThinkingTime = Options.as_int("Minimum Thinking Time");
    o.moveOverhead = Options.as_int("Move Overhead");
    SearchLimits limits;
    limits.time[WHITE] = limits.time[BLACK] = timeLeft;
    limits.startTime = 1;
    TimeBudget t;
    t.init(limits, WHITE, 60, o);
    return {t.optimum(), t.maximum()};
}

TEST(PersonalitySearch, TimeSettingsReachTheBudget) {
    if (!Options.find("Hash")) init_options(Options, OptionHooks{});
    const Budget quick = budget_after("[TIME]\nThinkingPace = 20", 60000);
    const Budget normal = budget_after("[TIME]\nThinkingPace = 35", 60000);
    const Budget slow = budget_after("[TIME]\nThinkingPace = 100", 60000);
    EXPECT_LT(quick.optimum, normal.optimum);
    EXPECT_LT(normal.optimum, slow.optimum);
    // The minimum reflection is added to every share of the clock.
    const Budget reflective = budget_after("[TIME]\nThinkingPace = 35\nMinimumReflection = 800", 60000);
    EXPECT_EQ(reflective.optimum - normal.optimum, 800);
    EXPECT_EQ(reflective.maximum - normal.maximum, 800);
    // A pace below the option's minimum is refused: the previous pace stays.
    budget_after("[TIME]\nThinkingPace = 100", 60000);
    EXPECT_EQ(budget_after("[TIME]\nThinkingPace = 5", 60000).optimum, slow.optimum);
}

}  // namespace
}  // namespace zel
