// Cases found by fuzzing and by the sanitizer runs, kept so that they stay mended.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/program_state.h"
#include "engine/rule_set.h"

namespace virn {
namespace {

// 65535.5 lies below 65536, so it is a rule number, but it rounds (halves to even) to 65536,
// whose bits 15..0 are all zero: no letter is written, and the empty rule set then fails the
// length test instead of growing into a 17-letter rule.
TEST(RegressionTest, RuleNumberRoundingTo65536GivesNoLetters) {
    for (int mode = 0; mode <= 3; ++mode) EXPECT_EQ(convertRuleNumber("65535.5", mode), "") << "mode " << mode;
    auto state = std::make_unique<ProgramState>();
    initialiseProgramState(*state);
    state->extraColumns = 20;
    EXPECT_EQ(checkRuleSet(*state, convertRuleNumber("65535.5", 3)), RuleSetCheck::badLength);
}

}  // namespace
}  // namespace virn
