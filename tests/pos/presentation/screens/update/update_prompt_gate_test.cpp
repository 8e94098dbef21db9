/*
 * Tests the rule that decides which update prompt may be shown. Each case is a list of steps
 * played in order against a new gate: an open step calls tryOpen and checks its answer, a close
 * step reports a prompt as closed. The prompt the gate holds at the end is compared last.
 */
#include "pos/presentation/screens/update/update_prompt_gate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Prompt = UpdatePromptGate::Prompt;

struct Step {
    enum class Kind { open, close } kind;
    Prompt prompt;
    bool opens = false; // for `open`: whether it may
};

Step open(Prompt prompt, bool opens)
{
    return {Step::Kind::open, prompt, opens};
}

Step close(Prompt prompt)
{
    // `opens` keeps its default, as the loop does not read it for a close.
    return {Step::Kind::close, prompt};
}

} // namespace

// One prompt at a time; a mandatory barrier takes an optional prompt's place;
// the replaced prompt's late close changes nothing.
TEST(UpdatePromptGate, OnePromptAtATimeAndTheBarrierReplacesAnOffer)
{
    // In the late close case the gate goes from optional to mandatory, and closing the optional
    // prompt then leaves mandatory in place: a close counts only for the prompt that is shown.
    const struct {
        const char* name;
        std::vector<Step> steps;
        Prompt shownAtEnd;
    } cases[] = {
        {"offer", {open(Prompt::optional, true)}, Prompt::optional},
        {"second offer while one is shown",
         {open(Prompt::optional, true), open(Prompt::optional, false)},
         Prompt::optional},
        {"offer again after closing",
         {open(Prompt::optional, true), close(Prompt::optional), open(Prompt::optional, true)},
         Prompt::optional},
        {"barrier replaces the offer, whose late close is ignored",
         {open(Prompt::optional, true), open(Prompt::mandatory, true), close(Prompt::optional)},
         Prompt::mandatory},
        {"no offer over the barrier",
         {open(Prompt::mandatory, true), open(Prompt::optional, false)},
         Prompt::mandatory},
        {"no second barrier", {open(Prompt::mandatory, true), open(Prompt::mandatory, false)}, Prompt::mandatory},
        {"after the barrier went, prompts open again",
         {open(Prompt::mandatory, true), close(Prompt::mandatory), open(Prompt::optional, true)},
         Prompt::optional},
    };
    for (const auto& testCase : cases) {
        // A new gate for each case, so nothing shown in one case blocks the next.
        UpdatePromptGate gate;
        for (size_t index = 0; index < testCase.steps.size(); ++index) {
            const Step& step = testCase.steps[index];
            if (step.kind == Step::Kind::open) {
                // The step's index is printed because one case may open several times.
                EXPECT_EQ(gate.tryOpen(step.prompt), step.opens) << testCase.name << ", step " << index;
            } else {
                gate.closed(step.prompt);
            }
        }
        EXPECT_EQ(gate.shown(), testCase.shownAtEnd) << testCase.name;
    }
}
