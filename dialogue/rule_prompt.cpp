// The rule prompt (section "getrulestring"): the rule set, the ant count, the colour shift, then
// the run start and the placement of the ants.
#include <algorithm>
#include <string>

#include "engine/resets.h"
#include "engine/rule_set.h"
#include "dialogue/message.h"
#include "dialogue/placement.h"
#include "dialogue/sections.h"
#include "engine/screen_setup.h"

namespace virn {

namespace {

enum class Answer { accepted, again, back };

// "Try again" in place of a question for up to 2 seconds, then the place blanked for the retry.
void tryAgain(Context& ctx, int column, int blanks) {
    Screen& screen = ctx.screen;
    const std::string spaces(std::size_t(blanks), ' ');
    screen.locate(2, column);
    screen.print(spaces);
    screen.locate(2, column);
    screen.print("Try again");
    ctx.platform.pause(2.0);
    screen.locate(2, column);
    screen.print(spaces);
}

// The number is judged as a double before anything narrower holds it, so that however large an
// answer is it can only be out of range, never overflow.
Answer askAntCount(Context& ctx) {
    ProgramState& s = ctx.state;
    const int column = 45 + s.statusOffset;
    ctx.screen.locate(2, column);
    const std::string answer = linePrompt(ctx.platform, "How many: ");
    double n = roundHalfEven(leadingNumber(answer));
    if (n < 0) return Answer::back;
    if (answer.empty()) {
        n = s.ruleTable.ruleCount;
        ctx.screen.locate(2, 54 + s.statusOffset);
        ctx.screen.printInt(s.ruleTable.ruleCount);
        ctx.screen.printLine();
    }
    if (!(n >= 1 && n <= maxAnts)) {
        tryAgain(ctx, column, 35);
        return Answer::again;
    }
    s.antCount = int(n);
    return Answer::accepted;
}

Answer askColourShift(Context& ctx) {
    ProgramState& s = ctx.state;
    const int column = 61 + s.statusOffset;
    ctx.screen.locate(2, column);
    const double number = leadingNumber(linePrompt(ctx.platform, "Color shift: "));
    if (number < 0) return Answer::back;
    const double shift = roundHalfEven(number);
    if (!(shift >= 0 && shift <= 14)) {
        tryAgain(ctx, column, 19);
        return Answer::again;
    }
    s.colourShift = int(shift);
    return Answer::accepted;
}

// Rows 1 and 2 with the rule set question; the typed line, upper-cased.
std::string askRuleSet(Context& ctx) {
    ProgramState& s = ctx.state;
    Screen& screen = ctx.screen;
    drawArenaBorder(s, screen);
    drawTitleHeader(s, screen);
    screen.locate(2, 1);
    s.validLetters = validLettersText();
    screen.print("String of \"" + s.validLetters + "\" chars: ");
    return upperCase(rawLinePrompt(ctx.platform, ""));
}

void showRuleSetFailure(Context& ctx, RuleSetCheck check) {
    Screen& screen = ctx.screen;
    screen.locate(2, 1);
    screen.printLine(std::string(std::size_t(ctx.state.textColumns), ' '));
    screen.locate(2, 1);
    showMessage(ctx.platform, ruleSetMessage(check));
}

}  // namespace

Section rulePromptSection(Context& ctx) {
    ProgramState& s = ctx.state;
    s.recoveryPoint = RecoveryPoint::getrulestring;
    s.extraColumns = s.textColumns - 80;
    s.ruleSetText = askRuleSet(ctx);
    if (s.ruleSetText.empty()) return Section::optionsMenu;
    s.ruleSetText = convertRuleNumber(s.ruleSetText, s.ruleNumberMode);
    const RuleSetCheck check = checkRuleSet(s, s.ruleSetText);
    // A set that was split has replaced the rules of the run in progress.
    if (check != RuleSetCheck::badLength && check != RuleSetCheck::badCharacter) s.noRunToResume = true;
    if (check != RuleSetCheck::accepted) {
        showRuleSetFailure(ctx, check);
        return Section::rulePrompt;
    }
    ctx.screen.locate(2, 26);
    ctx.screen.printLine(s.ruleSetText);
    s.statusOffset = std::max(0, int(s.ruleSetText.size()) - 16);

    Answer answer;
    while ((answer = askAntCount(ctx)) == Answer::again) {}
    if (answer == Answer::back) return Section::rulePrompt;
    while ((answer = askColourShift(ctx)) == Answer::again) {}
    if (answer == Answer::back) return Section::rulePrompt;

    runStart(s, ctx.screen);
    placeAnts(ctx);
    s.noRunToResume = false;
    return Section::runLoop;
}

}  // namespace virn
