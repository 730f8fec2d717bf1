// The sorted combo box keeps its items in the engine's byte order, long texts included.

#include "ui/controls/CQorSortedComboBox.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

namespace {

QStringList Items(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

TEST(CQorSortedComboBox, ItemsStayInByteOrder) {
    CQorSortedComboBox combo(nullptr, 1070);
    for (const char* text : {"b", "a", "B", "\xc3\xa9", "ab", "Morph 10", "Morph 2", ""})
        combo.AddSortedItem(QString::fromUtf8(text));
    EXPECT_EQ(Items(combo),
              (QStringList{"", "B", "Morph 10", "Morph 2", "a", "ab", "b", QString::fromUtf8("\xc3\xa9")}));
    EXPECT_EQ(combo.property("controlId").toInt(), 1070);
}

TEST(CQorSortedComboBox, LongTextsAndEqualTextsKeepTheirData) {
    CQorSortedComboBox combo;
    const QString longA = QString(2000, 'x') + "a";
    const QString longB = QString(2000, 'x') + "b";
    combo.AddSortedItem(longB, 2);
    combo.AddSortedItem(longA, 1);
    EXPECT_EQ(combo.AddSortedItem(longA, 3), 1);
    EXPECT_EQ(combo.itemData(0).toInt(), 1);
    EXPECT_EQ(combo.itemData(1).toInt(), 3);
    EXPECT_EQ(combo.itemData(2).toInt(), 2);
}

} // namespace
