// The one driver loop: each section returns the next, so the stack never grows.
#include "dialogue/driver.h"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <iterator>
#include <new>

#include "engine/resets.h"
#include "dialogue/rescue.h"
#include "dialogue/sections.h"
#include "engine/screen_setup.h"

namespace virn {

namespace {

// Every section with its name and the function that runs it, in the order of the enum; the end
// has no function: the driver stops there.
struct SectionEntry {
    Section section;
    const char* name;
    Section (*run)(Context&);
};

constexpr SectionEntry sections[] = {
    {Section::intro, "intro", introSection},
    {Section::rerunReset, "rerunReset", rerunSection},
    {Section::newField, "newField", newFieldSection},
    {Section::rulePrompt, "rulePrompt", rulePromptSection},
    {Section::runLoop, "runLoop", runLoopSection},
    {Section::pausedMenu, "pausedMenu", pausedMenuSection},
    {Section::optionsMenu, "optionsMenu", optionsMenuSection},
    {Section::unNew, "unNew", unNewSection},
    {Section::historyMenu, "historyMenu", historyMenuSection},
    {Section::historySave, "historySave", historySaveSection},
    {Section::historyLoad, "historyLoad", historyLoadSection},
    {Section::replayStart, "replayStart", replayStartSection},
    {Section::replayRunning, "replayRunning", replayRunningSection},
    {Section::replayPaused, "replayPaused", replayPausedSection},
    {Section::patternMenu, "patternMenu", patternMenuSection},
    {Section::patternSave, "patternSave", patternSaveSection},
    {Section::patternLoad, "patternLoad", patternLoadSection},
    {Section::patternEditor, "patternEditor", patternEditorSection},
    {Section::exitConfirm, "exitConfirm", exitConfirmSection},
    {Section::errorScreen, "errorScreen", errorScreenSection},
    {Section::end, "end", nullptr},
};

// A section left out of the table, or put in another place, fails the build here.
constexpr bool everySectionInItsPlace() {
    for (std::size_t i = 0; i < std::size(sections); ++i)
        if (std::size_t(sections[i].section) != i) return false;
    return std::size(sections) == std::size_t(Section::end) + 1;
}
static_assert(everySectionInItsPlace(), "the section table lists every section once, in the order of the enum");

const SectionEntry& entryOf(Section section) { return sections[std::size_t(section)]; }

Section dispatch(Context& ctx, Section section) {
    const SectionEntry& entry = entryOf(section);
    return entry.run ? entry.run(ctx) : Section::end;
}

// The history kept in a rescue file, and standard error told where (`why` says what happened).
void saveRescue(Context& ctx, const char* why) {
    std::string where, error;
    if (saveRescueHistory(ctx.state, where, error))
        std::fprintf(stderr, "virn: %s; the history was saved in %s\n", why, where.c_str());
    else if (!where.empty())
        std::fprintf(stderr, "virn: %s; the history could not be saved in %s: %s\n", why, where.c_str(), error.c_str());
    else
        std::fprintf(stderr, "virn: %s; the history held no run to save\n", why);
}

// Runs `work`, a section's body; a Failure becomes the error screen.
template <typename Work>
Section guarded(Context& ctx, Work work) {
    try {
        return work();
    } catch (const Failure& failure) {
        // No screen is left to show these on: the program ends.
        if (failure.code == failDisplayLost || failure.code == failHangup) throw;
        // A logout or shutdown follows SIGTERM with SIGKILL within seconds: the runs are kept first.
        if (failure.code == failTerminate) saveRescue(ctx, "terminated (SIGTERM)");
        ctx.failure = failure;
    } catch (const std::bad_alloc&) {
        ctx.failure = Failure{failOutOfMemory, locOutOfMemory};
    } catch (const std::exception&) {
        ctx.failure = Failure{failBadValue, locUnexpected};
    }
    return Section::errorScreen;
}

}  // namespace

const char* sectionName(Section section) {
    return std::size_t(section) < std::size(sections) ? entryOf(section).name : "?";
}

Section runSection(Context& ctx, Section section) {
    return guarded(ctx, [&] { return dispatch(ctx, section); });
}

void runDialogue(Context& ctx, Section first) {
    for (Section section = first; section != Section::end;) section = runSection(ctx, section);
    ctx.platform.closeDisplay();
}

int runProgram(Context& ctx, const std::string& startFile) {
    // Until the first intro is shown a failure has no error screen to go to: report and end.
    try {
        initialiseProgramState(ctx.state);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "virn: failure %d (out of memory): the program's tables cannot be created\n",
                     failOutOfMemory);
        return 1;
    }
    if (!rerunReset(ctx.state, ctx.platform)) {
        const ModeSize size = modeSize(ctx.state.screenMode);
        std::fprintf(stderr, "virn: failure %d at %d: the display cannot be set to mode %d (%d x %d pixels)\n",
                     failBadValue, int(locRerunScreenSetUp), ctx.state.screenMode, size.width, size.height);
        ctx.platform.closeDisplay();
        return 1;
    }
    try {
        Section first = Section::intro;
        if (!startFile.empty()) first = guarded(ctx, [&] { return startFileSection(ctx, startFile); });
        runDialogue(ctx, first);
    } catch (const Failure& failure) {
        // The window is gone, or the login ended: what the user ran is kept in a rescue file.
        if (failure.code != failDisplayLost && failure.code != failHangup) throw;
        saveRescue(ctx, failure.code == failHangup ? "the login ended (SIGHUP)" : "the display went away");
        ctx.platform.closeDisplay();
        return failure.code == failHangup ? 129 : 1;
    }
    return 0;
}

}  // namespace virn
