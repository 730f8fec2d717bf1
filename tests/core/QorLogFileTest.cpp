/*
 * Pins down a log that touches no disk: the indent level is the one thing seen to change, while
 * opening, writing and closing return 0 and leave the directory empty.
 */
#include "core/QorLogFile.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(QorLogFile, KeepsOnlyTheIndentation) {
    QorLogFile log;
    EXPECT_EQ(log.GetIndent(), 0);
    log.Indent(2);
    log.Indent(3);
    // The calls add up instead of setting a level: 2 + 3 - 4 leaves 1.
    log.Indent(-4);
    EXPECT_EQ(log.GetIndent(), 1);
    log.Indent(-1);
    EXPECT_EQ(log.GetIndent(), 0);
}

TEST(QorLogFile, CreatesNoFile) {
    const std::string dir = vantor_test::MakeTempDir("log");
    {
        QorLogFile named(QorString(dir + "/named.log"));
        QorLogFile log;
        EXPECT_EQ(log.Open(QorString(dir + "/opened.log")), 0);
        EXPECT_EQ(log.Write(1, QorString("text")), 0);
        EXPECT_EQ(log.Write(1, "text"), 0);
        EXPECT_EQ(log.WriteInt(1, 42), 0);
        EXPECT_EQ(log.WriteFloat(1, 1.5, 3), 0);
        EXPECT_EQ(log.WriteId(1, 0x100), 0);
        EXPECT_EQ(log.WriteIndent(), 0);
        EXPECT_EQ(log.NewLine(), 0);
        EXPECT_EQ(log.Close(), 0);
    }
    // Checked after both logs are destroyed, so their destructors are covered too.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

} // namespace
