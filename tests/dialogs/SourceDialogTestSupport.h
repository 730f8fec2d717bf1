#pragma once

// The dialogs of constructors that take other nodes: a recording bus client, a view input whose
// pick answers with a node the test names, and the gestures on their lists and buttons.

#include "dialogs/ParameterDialogTestSupport.h"
#include "raster/PickTestSupport.h"

#include <QComboBox>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dialogs_test {

// Every bus message with its parameter, in order.
class RecordingClient : public QorMessageClient {
public:
    explicit RecordingClient(QorMessageManager& bus) : bus_(bus) { bus_.AddClient(this); }
    ~RecordingClient() override { bus_.RemoveClient(this); }
    int OnMessage(int32_t id, int32_t param, intptr_t) override {
        messages.emplace_back(id, param);
        return 0;
    }
    QorString GetClientName() const override { return "Recorder"; }
    int Count(int32_t id, int32_t param) const {
        return static_cast<int>(std::count(messages.begin(), messages.end(), std::pair{id, param}));
    }
    std::vector<std::pair<int32_t, int32_t>> messages;

private:
    QorMessageManager& bus_;
};

// A view's input whose picking answers with a node the test names.
class StandInInput : public QorViewInput {
public:
    using QorViewInput::QorViewInput;
    QorWorldNode* PickNode(int32_t, int32_t) override { return answer; }
    QorWorldNode* answer = nullptr;
};

class SourceDialogFixture : public ParameterDialogFixture {
protected:
    QComboBox* List(int32_t id) const { return Control<QComboBox>(*Dialog(), id); }
    QWidget* Widget(int32_t id) const { return Control<QWidget>(*Dialog(), id); }
    void Click(int32_t id) {
        auto* button = Control<QWidget>(*Dialog(), id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QApplication::processEvents();
    }
    QorWorldNode* MakeCurves(const std::string& name) {
        EXPECT_TRUE(Run("create curves \"" + name + "\"").done) << name;
        QApplication::processEvents();
        // The new node is the one selected.
        return global.GetWorld()->FindNode(global.GetSelection().GetAt(0), false);
    }
    std::vector<std::string> Entries(int32_t id) const {
        std::vector<std::string> names;
        QComboBox* list = List(id);
        for (int i = 0; i < list->count(); ++i)
            names.push_back(list->itemText(i).toStdString());
        return names;
    }
    // The Curves nodes of the world in its own order.
    std::vector<std::string> WorldCurves() const {
        std::vector<std::string> names;
        for (QorWorldNode* node : global.GetWorld()->GetNodes(0, false))
            if (node->GetKind() == QorWorldNode::kKindCurves)
                names.push_back(node->GetName().ToStdString());
        return names;
    }
    // Chooses the entry as the user does: activated, not merely current.
    void Choose(int32_t id, int index) {
        QComboBox* list = List(id);
        list->setCurrentIndex(index);
        emit list->activated(index);
        QApplication::processEvents();
    }
    void ClickView(StandInInput& input, QorWorldNode* node) {
        input.answer = node;
        input.OnLButtonDown(0, 100, 100);
        input.OnLButtonUp(0, 100, 100);
        QApplication::processEvents();
    }
    std::unique_ptr<StandInInput> MakeInput() {
        QorViewInputEngine e;
        e.state = &state_;
        e.world = global.GetWorld();
        e.resources = &global.GetResourceManager();
        e.selection = &global.GetSelection();
        e.history = &global.GetHistory();
        e.editing = global.GetEditingState();
        e.grid = global.GetViewGrid();
        e.preferences = global.GetPreferences();
        e.animation = global.GetAnimation();
        e.bus = &global.GetBus();
        return std::make_unique<StandInInput>(viewHost_, e);
    }

    QorViewState state_;
    QorViewEye eye_;
    pick_test::FakeHost viewHost_{state_, eye_};
    RecordingClient recorder_{global.GetBus()};
};

} // namespace dialogs_test
