#pragma once

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "app/CQorEditView.h"
#include "core/QorEvent.h"
#include "engine/QorGlobal.h"
#include "core/QorMessageIds.h"
#include "platform/QorPrompts.h"
#include "scene/QorViewState.h"
#include "support/TestDisplay.h"
#include "support/UserInput.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace app_test {

// How long a test waits for a child run of a few tests of this program. The sanitizer build on a
// loaded machine takes most of a minute for one view test, so the bound is generous: a child that
// hangs still fails here, before the test runner's own time-out.
constexpr int kChildRunMs = 240000;

// A view's picture below its caption, whose frame counter changes with every picture.
inline QImage BelowCaption(const QImage& shown) {
    const int caption = static_cast<int>(30 * shown.devicePixelRatio());
    return shown.copy(0, caption, shown.width(), shown.height() - caption);
}

// The whole application on the running Qt platform, with scripted prompts; the window is left
// hidden unless a test shows it.
class AppFixture : public testing::Test {
protected:
    void SetUp() override { QApplication::setQuitOnLastWindowClosed(false); }

    bool Start(const QStringList& arguments = {}, bool software = false) {
        engine_ = std::make_unique<QorEngine>([this] {
            auto made = std::make_unique<CCorvaneApp>();
            app_ = made.get();
            return made;
        });
        CCorvaneApp::Options options;
        options.showSplash = false;
        options.showWindow = false;
        if (software)
            options.makeDrawing = [] { return std::make_unique<CQorNullViewDrawing>(); };
        return app_->InitInstance(*engine_, arguments, options);
    }

    void TearDown() override {
        if (app_ != nullptr)
            app_->ExitInstance();
        engine_.reset();
    }

    QorGlobal& Global() { return engine_->GetGlobal(); }
    CMainFrame& Frame() { return *app_->GetMainFrame(); }

    // The program with software views, its main window shown at 1000 × 800.
    bool ShowMainWindow() {
        if (!Start({}, true))
            return false;
        Frame().resize(1000, 800);
        Frame().show();
        return QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs);
    }

    // The program (software views or OpenGL ones), its main window shown at the size and made the active
    // window inside Qt, so another program's focus on the same display cannot take it away.
    bool ShowActiveMainWindow(int width, int height, bool software) {
        if (!Start({}, software))
            return false;
        Frame().resize(width, height);
        return vantor_test::user::Activate(&Frame());
    }

    // ShowMainWindow, then view 0 when it is the front view it starts as; null otherwise.
    CQorEditView* ShowFrontView() {
        if (!ShowMainWindow())
            return nullptr;
        CQorEditView* view = Frame().GetViews()[0];
        return view->GetViewState()->viewType == QorViewState::kTypeFront ? view : nullptr;
    }

    // The logged bus messages of an id, as their senders.
    std::vector<std::string> SendersOf(int32_t id) {
        std::vector<std::string> senders;
        QorEventManager& log = Global().GetEventLog();
        for (int i = 0; i < log.GetCount(); ++i) {
            const QorEvent event = log.GetEvent(i);
            if (event.GetType() == QOR_EVENT_MESSAGE && event.GetCode() == id)
                senders.push_back(event.GetSource().ToStdString());
        }
        return senders;
    }

    QorScriptedPrompts prompts_;
    QorPromptsScope promptsScope_{&prompts_};
    std::unique_ptr<QorEngine> engine_;
    CCorvaneApp* app_ = nullptr;
};

} // namespace app_test
