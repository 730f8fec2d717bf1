// Node names on command lines: quoted as the tokenizer reads them back, and names it cannot carry
// refused, both as lines and as typed into a name field.

#include "ui/sidebar/QorNodeNameLine.h"

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <cstdint>
#include <string>

namespace {

struct NameCase {
    const char* name;
    const char* line; // null: no line
};

TEST(QorNodeNameLine, QuotesWhatTravelsAndRefusesTheRest) {
    const NameCase cases[] = {
        {"Box", "parent \"Box\""}, {"My Box", "parent \"My Box\""}, {"Box;delete", "parent \"Box;delete\""},
        {"", "parent \"\""},       {"Say \"hi\"", nullptr},         {"Two\nLines", nullptr},
        {"Cr\rLf", nullptr},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QorString line = QorNodeNameLine::Make("parent", QString::fromUtf8(c.name));
        EXPECT_EQ(line.ToStdString(), c.line != nullptr ? c.line : "");
        EXPECT_EQ(QorNodeNameLine::CanTravel(QString::fromUtf8(c.name)), c.line != nullptr);
    }
}

TEST(QorNodeNameLine, EveryLineItMakesReadsBackAsItsName) {
    // Seeded, bounded: random names of printable bytes, blanks and the odd UTF-8 letter.
    uint32_t seed = 66321;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 300; ++round) {
        QString name;
        const int length = static_cast<int>(next() % 12);
        for (int i = 0; i < length; ++i) {
            const uint32_t pick = next() % 100;
            name += pick < 5 ? QChar(0x00E9) : QChar(static_cast<char16_t>(32 + next() % 95));
        }
        const QorString line = QorNodeNameLine::Make("rename", name);
        if (!QorNodeNameLine::CanTravel(name)) {
            EXPECT_TRUE(line.IsEmpty());
            continue;
        }
        // The word and its blank off, the rest read as the command reads its name.
        script_test::TokenizedLine tokens(line.ToStdString().substr(7));
        QorScriptContext context(&tokens.line, false, QorString("Success"));
        QorString read;
        ASSERT_TRUE(context.GetString(read, QorString("Name expected."))) << line.ToStdString();
        EXPECT_EQ(read.ToStdString(), name.toStdString()) << line.ToStdString();
    }
}

TEST(QorNodeNameValidator, TheFieldRefusesQuotesAndLineBreaksAsTyped) {
    QLineEdit field;
    field.setValidator(new QorNodeNameValidator(&field));
    field.show();
    QTest::keyClicks(&field, "A \"b\" c");
    EXPECT_EQ(field.text().toStdString(), "A b c");
    field.insert(QStringLiteral("x\ny"));
    EXPECT_EQ(field.text().toStdString(), "A b c");
}

} // namespace
