#pragma once

#include "support/KeepActiveWindow.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

// The one QApplication of the interface tests, made before the first test and destroyed after the
// last one, while Qt's own globals are still alive (destroying it during exit crashes Qt once a
// test has sent synthetic input). Without a display the offscreen platform is used.
class QtTestApp : public testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        app_->installNativeEventFilter(&keepActive_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[8] = "test_ui";
    char* argv_[2] = {name_, nullptr};
    // Outlives the application it filters for.
    vantor_test::KeepActiveWindow keepActive_;
    std::unique_ptr<QApplication> app_;
};

inline testing::Environment* const kQtTestApp = testing::AddGlobalTestEnvironment(new QtTestApp);
