// Every line of the default command table (menus and shortcuts) whose word belongs to the time,
// mode, undo, bar, docking, node-transform and surface words runs once and is processed, whatever it
// answers.

#include "command/QorDefaultCommands.h"
#include "command/QorScriptKeywords.h"
#include "commands/WordTableTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace commands_test;

bool IsOurs(int32_t id) {
    return (id >= 1 && id <= 30) || (id >= 40 && id <= 46) || (id >= 93 && id <= 104) || (id >= 123 && id <= 133);
}

TEST_F(WordTableFixture, DefaultCommandLinesAreProcessed) {
    RunAll({"select Box"});
    int count = 0;
    for (const QorDefaultCommand& command : QorDefaultCommands()) {
        std::istringstream words(command.script);
        std::string first;
        words >> first;
        if (!IsOurs(QorScriptKeywords::LookupCommand(QorString(first.c_str()))))
            continue;
        // The exit question is answered No, so the run goes on.
        prompts.QueueAnswer(QorPromptAnswer::kNo);
        const Outcome outcome = Run(command.script);
        EXPECT_NE(outcome.text, kNotProcessed) << command.script;
        ++count;
    }
    EXPECT_GE(count, 60);
    RecordProperty("lines", count);
}

} // namespace
