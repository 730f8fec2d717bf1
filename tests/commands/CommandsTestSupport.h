#pragma once

// A started engine with the word handlers registered, scripted prompts, a window that records its
// title and menu changes, a listener on the bus and a folder of its own for files.

#include "command/QorMenuItem.h"
#include "command/QorScriptManager.h"
#include "command/ScriptTestSupport.h"
#include "commands/QorCommandHandlers.h"
#include "commands/QorCommandWindow.h"
#include "commands/QorSceneFileIO.h"
#include "core/EngineTestSupport.h"
#include "core/QorMessageIds.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"
#include "scene/QorStructGlobal.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace commands_test {

class RecordingWindow : public QorCommandWindow {
public:
    void SetTitle(const QorString& title) override { titles.push_back(title.ToStdString()); }
    void MenuChanged(int32_t commandId) override { menuChanges.push_back(commandId); }
    std::vector<std::string> titles;
    std::vector<int32_t> menuChanges;
};

// Every message on the bus after the fixture was set up, with the status texts read out.
class Listener : public QorMessageClient {
public:
    struct Message {
        int32_t id;
        int32_t param;
        intptr_t data;
        std::string text;           // QOR_MESSAGE_STATUS_INFO only
        std::vector<double> values; // the status fields' doubles
    };
    explicit Listener(QorGlobal& global) : global_(global) { global_.GetBus().AddClient(this); }
    ~Listener() override { global_.GetBus().RemoveClient(this); }
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        std::string text;
        std::vector<double> values;
        if (id == QOR_MESSAGE_STATUS_INFO && data != 0)
            text = reinterpret_cast<const QorString*>(data)->ToStdString();
        if (id == QOR_MESSAGE_STATUS_XYZ && data != 0) {
            const auto* v = reinterpret_cast<const QorVector*>(data);
            values = {v->x, v->y, v->z, v->w};
        }
        if ((id == QOR_MESSAGE_STATUS_ANGLE || id == QOR_MESSAGE_STATUS_SCALE || id == QOR_MESSAGE_STATUS_TOOL) &&
            data != 0)
            values = {*reinterpret_cast<const double*>(data)};
        messages.push_back({id, param, data, text, values});
        return 0;
    }
    QorString GetClientName() const override { return "Listener"; }
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const Message& m : messages)
            ids.push_back(m.id);
        return ids;
    }
    std::vector<Message> messages;

private:
    QorGlobal& global_;
};

struct Outcome {
    bool done;
    std::string text;
};

class CommandsFixture : public ::testing::Test {
protected:
    CommandsFixture() : global(engine.GetGlobal()), handlers(global), prompts_(&prompts), folder(MakeFolder()) {
        handlers.SetWindow(&window);
        global.CreateDefaultScene();
        listener = std::make_unique<Listener>(global);
    }

    // Undo records still holding nodes are let go while the resources those nodes refer to exist:
    // the engine's own shutdown does not yet order that.
    ~CommandsFixture() override { global.GetHistory().Clear(); }
    // How many "new" lines the script manager has run: a reset of the scene runs one.
    int32_t NewLinesRun() const {
        int32_t count = 0;
        const QorScriptManager& scripts = global.GetScriptManager();
        for (int i = 0; i < scripts.GetHistoryCount(); ++i)
            count += scripts.GetHistoryEntry(i)->command.ToStdString() == "new" ? 1 : 0;
        return count;
    }

    static std::string MakeFolder() { return vantor_test::MakeTempDir("commands"); }
    std::string Path(const std::string& name) const { return folder + "/" + name; }

    // Through the command manager, as a menu or a script line is run.
    Outcome Run(const std::string& line) {
        QorString result("Success");
        const bool done = global.GetScriptManager().ExecuteWithResult(QorString(line.c_str()), result);
        return {done, result.ToStdString()};
    }
    // Parsed only.
    Outcome Test(const std::string& line) {
        script_test::TokenizedLine tokens(line);
        QorString result("Success");
        const bool done = global.GetScriptManager().ExecuteLine(tokens.line, true, result, false);
        return {done, result.ToStdString()};
    }

    std::vector<uint8_t> Scene() const { return engine_test::SaveScene(global); }
    std::string ScenePath() const { return global.GetEditingState()->GetScenePath().ToStdString(); }
    bool SaveEnabled() const {
        QorMenuItem* item = global.GetMenu(0)->FindById(QorFileCommands::kSaveMenuId);
        return item != nullptr && !item->HasFlag(QorMenuItem::kDisabled);
    }

    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
    RecordingWindow window;
    QorScriptedPrompts prompts;

private:
    QorPromptsScope prompts_;

protected:
    std::string folder;
    std::unique_ptr<Listener> listener;
};

// Writes a little-endian 32-bit word over four bytes of a file image.
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace commands_test
