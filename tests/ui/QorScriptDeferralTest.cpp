// A page's work asked for while a script runs waits for the event loop and runs once per kind, in
// the order first asked; outside a script, and from a turn of the loop inside one, it runs at once.

#include "ui/QorScriptDeferral.h"

#include "QtTestApp.h"
#include "command/QorScript.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "command/ScriptTestSupport.h"
#include "core/QorMessageManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace {

class ScriptDeferral : public testing::Test {
protected:
    ScriptDeferral() : processor(&bus), manager(processor, &bus) {
        for (int32_t block = 0; block < HandlerBlockCount; ++block)
            processor.SetCommandHandler(static_cast<QorScriptHandlerBlock>(block), &handler);
    }
    // Runs the lines as a script; each statement runs `during`.
    void RunScript(int statements) {
        handler.handle = [this](QorScriptContext&, int32_t) {
            during();
            return 1;
        };
        QorScript script;
        for (int i = 0; i < statements; ++i)
            script.AddLine(QorString("undo;"));
        script.Run(manager);
    }

    QorMessageManager bus;
    QorScriptProcessor processor;
    QorScriptManager manager;
    script_test::ScriptedHandler handler;
    std::function<void()> during;
    QObject owner;
    QorScriptDeferral deferral{&owner};
    std::vector<std::string> ran;
};

TEST_F(ScriptDeferral, OutsideAScriptTheWorkRunsAtOnce) {
    deferral.Run(1, [this] { ran.push_back("tree"); });
    EXPECT_EQ(ran, std::vector<std::string>{"tree"});
    EXPECT_FALSE(deferral.IsPending());
}

TEST_F(ScriptDeferral, InsideAScriptEachKindRunsOnceAfterItInTheOrderFirstAsked) {
    int statement = 0;
    during = [&] {
        ++statement;
        deferral.Run(2, [this] { ran.push_back("mirror"); });
        deferral.Run(1, [this, statement] { ran.push_back("tree " + std::to_string(statement)); });
    };
    RunScript(50);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(deferral.IsPending());
    QCoreApplication::processEvents();
    // The work first kept stays kept: what it reads is the state after the script.
    EXPECT_EQ(ran, (std::vector<std::string>{"mirror", "tree 1"}));
    EXPECT_FALSE(deferral.IsPending());
}

// The Script Editor asks for the tree itself once the script has ended: the kept rebuild is dropped.
TEST_F(ScriptDeferral, WorkOfAKindDoneAfterTheScriptDropsTheKeptOne) {
    during = [&] {
        deferral.Run(1, [this] { ran.push_back("kept tree"); });
        deferral.Run(2, [this] { ran.push_back("kept mirror"); });
    };
    RunScript(3);
    deferral.Run(1, [this] { ran.push_back("tree"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"tree", "kept mirror"}));
}

TEST_F(ScriptDeferral, ATurnOfTheLoopInsideAScriptRunsWhatWasKept) {
    int statement = 0;
    during = [&] {
        if (++statement == 3)
            QCoreApplication::processEvents();
        deferral.Run(1, [this] { ran.push_back("tree"); });
    };
    RunScript(5);
    EXPECT_EQ(ran, std::vector<std::string>{"tree"}) << "kept by statements 1 and 2, run in the turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"tree", "tree"}));
}

TEST_F(ScriptDeferral, WorkKeptForAnOwnerThatIsGoneNeverRuns) {
    auto gone = std::make_unique<QObject>();
    auto kept = std::make_unique<QorScriptDeferral>(gone.get());
    during = [&] { kept->Run(1, [this] { ran.push_back("tree"); }); };
    RunScript(2);
    kept.reset();
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.empty());
}

} // namespace
