#pragma once

// A started engine with its word handlers and default scene, for the tool bars: a view focus that
// counts its calls, and a click on a bar's button as the user makes it.

#include "commands/CommandsTestSupport.h"
#include "engine/QorEngine.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorPushButton.h"

#include <QTest>

#include <string>

namespace bars_test {

class CountingViewFocus : public QorViewFocus {
public:
    bool IsExiting() const override { return exiting; }
    void FocusView(int32_t) override { ++count; }
    bool exiting = false;
    int count = 0;
};

class BarsFixture : public commands_test::CommandsFixture {
protected:
    BarsFixture() { global.GetEditingState()->SetViewFocus(&focus); }
    ~BarsFixture() override { global.GetEditingState()->SetViewFocus(nullptr); }

    static void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3)); }
    int32_t HistoryCount() { return global.GetScriptManager().GetHistoryCount(); }
    std::string NewestCommand() {
        const QorScriptHistoryEntry* entry = global.GetScriptManager().GetHistoryEntry(HistoryCount() - 1);
        return entry != nullptr ? entry->command.ToStdString() : std::string();
    }
    int32_t NodeCount() const { return global.GetWorld()->GetNodeCount(true); }

    CountingViewFocus focus;
};

} // namespace bars_test
