#include "app/QorQtPrompts.h"

#include <gtest/gtest.h>

namespace {

TEST(QorQtPrompts, EngineFiltersBecomeQtFilters) {
    const struct {
        const char* engine;
        const char* qt;
    } cases[] = {
        {"", ""},
        {"YSL Files (*.ysl)|*.ysl|", "YSL Files (*.ysl)"},
        {"Scenes (*.yvf)|*.yvf|All Files (*.*)|*.*||", "Scenes (*.yvf);;All Files (*.*)"},
        {"Images|*.bmp;*.png|", "Images (*.bmp *.png)"},
        // A description without its pattern is left out.
        {"Broken|", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        EXPECT_EQ(QorQtPrompts::ToQtFilter(c.engine).toStdString(), c.qt);
    }
}

} // namespace
