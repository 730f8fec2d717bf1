// The sorted combo box keeps its items in the engine's byte order, long texts included.

#include "ui/controls/CQorSortedComboBox.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Reads the texts from top to bottom, so a comparison checks the order as well as the content.
QStringList Items(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

TEST(CQorSortedComboBox, ItemsStayInByteOrder) {
    CQorSortedComboBox combo(nullptr, 1070);
    // The texts are added out of order on purpose, with an empty one and a letter outside ASCII
    // among them.
    for (const char* text : {"b", "a", "B", "\xc3\xa9", "ab", "Morph 10", "Morph 2", ""})
        combo.AddSortedItem(QString::fromUtf8(text));
    // Bytes are compared, not letters or numbers: B (0x42) comes before a (0x61), "Morph 10"
    // before "Morph 2" because 1 is below 2, and the accented letter last since its first byte is
    // 0xC3.
    EXPECT_EQ(Items(combo),
              (QStringList{"", "B", "Morph 10", "Morph 2", "a", "ab", "b", QString::fromUtf8("\xc3\xa9")}));
    EXPECT_EQ(combo.property("controlId").toInt(), 1070);
}

TEST(CQorSortedComboBox, LongTextsAndEqualTextsKeepTheirData) {
    CQorSortedComboBox combo;
    // The two texts differ only in character 2001, so a comparison that stopped earlier would take
    // them for equal.
    const QString longA = QString(2000, 'x') + "a";
    const QString longB = QString(2000, 'x') + "b";
    combo.AddSortedItem(longB, 2);
    combo.AddSortedItem(longA, 1);
    // An equal text goes behind the ones already there, so the data reads 1, 3, 2.
    EXPECT_EQ(combo.AddSortedItem(longA, 3), 1);
    EXPECT_EQ(combo.itemData(0).toInt(), 1);
    EXPECT_EQ(combo.itemData(1).toInt(), 3);
    EXPECT_EQ(combo.itemData(2).toInt(), 2);
}

// Items added in one sort land where adding them one by one puts them, beside the ones there.
TEST(CQorSortedComboBox, ItemsAddedTogetherLandWhereOneByOnePutsThem) {
    const std::vector<std::pair<const char*, int>> first = {{"m", 1}, {"b", 2}, {"x", 3}};
    const std::vector<std::pair<const char*, int>> then = {{"b", 4}, {"", 5},  {"\xc3\xa9", 6}, {"Z", 7},
                                                           {"m", 8}, {"a", 9}, {"b", 10}};
    CQorSortedComboBox single;
    CQorSortedComboBox together;
    for (const auto& [text, data] : first) {
        single.AddSortedItem(QString::fromUtf8(text), data);
        together.AddSortedItem(QString::fromUtf8(text), data);
    }
    std::vector<std::pair<QString, QVariant>> items;
    for (const auto& [text, data] : then) {
        single.AddSortedItem(QString::fromUtf8(text), data);
        items.emplace_back(QString::fromUtf8(text), data);
    }
    // Both boxes must end with the data 5, 7, 9, 2, 4, 10, 1, 8, 3, 6: the older b (2) stays
    // before the new ones (4, 10), which keep their given order.
    together.AddSortedItems(items);
    ASSERT_EQ(Items(together), Items(single));
    for (int i = 0; i < single.count(); ++i)
        EXPECT_EQ(together.itemData(i).toInt(), single.itemData(i).toInt()) << i;
    // An empty list is allowed and changes nothing.
    together.AddSortedItems({});
    EXPECT_EQ(together.count(), single.count());
}

} // namespace
