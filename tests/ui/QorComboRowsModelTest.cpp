// The sorted combo box over its row model, held to a plain combo box of item objects filled as the
// sorted list always filled (a walk from the top for one item, one stable sort for many): the same
// rows, texts, data, current row and announcements of it, and the same answers to findData and
// findText, through inserts, removes, renames and clears.

#include "ui/controls/CQorSortedComboBox.h"
#include "ui/controls/QorComboRowsModel.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStandardItemModel>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Items = std::vector<std::pair<QString, QVariant>>;

// The sorted list as it was filled before it had a model of its own.
int PlainAdd(QComboBox& combo, const QString& text, const QVariant& data) {
    // Keys are UTF-8 bytes because QString compares UTF-16 units, which differ above U+FFFF:
    // U+FF21 sorts before U+1F600 as bytes (EF before F0) but after it as units (FF21 against
    // D83D).
    const QByteArray key = text.toUtf8();
    int index = 0;
    // Stepping past equal keys puts a new item after its equals. The walk ends at the first
    // greater row even if the list is out of order: adding "c" to "~", "b", "d" gives row 0.
    while (index < combo.count() && combo.itemText(index).toUtf8() <= key)
        ++index;
    combo.insertItem(index, text, data);
    return index;
}

// Rows already there are tagged SIZE_MAX and listed first, then the new items with their
// positions, so one sort yields the merged order.
void PlainAddMany(QComboBox& combo, const Items& items) {
    std::vector<std::pair<QByteArray, size_t>> keys;
    for (int i = 0; i < combo.count(); ++i)
        keys.emplace_back(combo.itemText(i).toUtf8(), SIZE_MAX);
    for (size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(items[i].first.toUtf8(), i);
    // Only the text is compared. Comparing whole pairs would put old rows, tagged SIZE_MAX, after
    // new items of equal text; the stable sort keeps them ahead.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The index follows the merged order: old rows only advance it and are not moved. Adding "a"
    // and "c" to "b", "d" inserts at 0, passes "b", inserts at 2 and passes "d".
    int index = 0;
    for (const auto& [key, item] : keys) {
        if (item != SIZE_MAX)
            combo.insertItem(index, items[item].first, items[item].second);
        ++index;
    }
}

// The kind decides which fields count: adds read only items, remove and choose only row, insert
// and rename both.
struct Step {
    enum Kind { kAdd, kAddMany, kInsert, kRemove, kRename, kClear, kChoose } kind;
    Items items;
    int row = 0;
};

Step Add(const char* text, QVariant data) {
    return {Step::kAdd, {{QString::fromUtf8(text), std::move(data)}}};
}
Step AddMany(std::vector<std::pair<const char*, QVariant>> items) {
    Step step{Step::kAddMany, {}};
    for (auto& [text, data] : items)
        step.items.emplace_back(QString::fromUtf8(text), std::move(data));
    return step;
}
Step Insert(int row, const char* text, QVariant data) {
    return {Step::kInsert, {{QString::fromUtf8(text), std::move(data)}}, row};
}
Step Remove(int row) {
    return {Step::kRemove, {}, row};
}
// The invalid QVariant is a filler: a rename passes only the text on, and the test does not add
// invalid data to the values it looks up.
Step Rename(int row, const char* text) {
    return {Step::kRename, {{QString::fromUtf8(text), QVariant()}}, row};
}
Step Clear() {
    return {Step::kClear, {}};
}
// A row of -1 leaves the box with no current item.
Step Choose(int row) {
    return {Step::kChoose, {}, row};
}

// The steps of a case run in order on one pair of boxes, so each starts from the rows the previous
// one left.
struct Case {
    const char* name;
    std::vector<Step> steps;
    // Data findData is asked for beyond what the rows hold.
    std::vector<QVariant> absent;
};

// In the first case the data ends up as 7, 9, 2, 5, 8, 1, 3, 4, 6: the empty texts, then the "a"
// rows, then the "b" rows, each group in the order it was added.
const Case kCases[] = {
    {"equal texts go after the ones there, in the order given",
     {Add("b", 1), Add("a", 2), Add("b", 3), AddMany({{"b", 4}, {"a", 5}, {"b", 6}, {"", 7}}), Add("a", 8), Add("", 9)},
     {0, -1}},
    {"texts order by their UTF-8 bytes, not by UTF-16 units",
     {AddMany({{"\xef\xbc\xa1", 1}, {"\xf0\x9f\x98\x80", 2}, {"z", 3}, {"Z", 4}, {"\xc3\xa9", 5}, {" (none) ", -1}}),
      Add("\xe2\x82\xac", 6), Add("\xf0\x9f\x98\x81", 7), Add("e\xcc\x81", 8), Add("Morph 10", 9), Add("Morph 2", 10)},
     {11}},
    {"a removed or renamed row leaves the ids found where they are",
     {AddMany({{"m", 1}, {"c", 2}, {"x", 3}, {"a", 4}, {"q", 5}, {"f", 6}}), Remove(2), Remove(0), Add("d", 7),
      Rename(1, "zz"), Add("e", 8), Remove(4), Rename(0, "a"), AddMany({{"b", 9}, {"y", 3}})},
     {4, 100}},
    {"a row put out of order by insertItem: one more goes where a walk from the top puts it",
     {AddMany({{"b", 1}, {"d", 2}}), Insert(0, "~", -1), Add("c", 3), Add("a", 4), Insert(2, "0", 5), Add("e", 6),
      AddMany({{"c", 7}, {"\x7f", 8}, {"", 9}}), Remove(0), Add("b", 10)},
     {}},
    {"the current row stays with its item and is announced once per item put above it",
     {AddMany({{"k", 1}, {"m", 2}, {"p", 3}}), Choose(1), AddMany({{"a", 4}, {"z", 5}, {"l", 6}, {"b", 7}, {"m", 8}}),
      Add("c", 9), Choose(-1), AddMany({{"d", 10}}), Clear(), AddMany({{"y", 11}, {"x", 12}}), Add("w", 13)},
     {1}},
    {"a refill after clear, as the lists are filled",
     {Insert(0, " ", -1), AddMany({{"T2", 2}, {"T1", 1}}), Clear(), Insert(0, " (none) ", -1), Add("B", 5), Add("A", 4),
      Choose(0), Clear(), AddMany({})},
     {-1, 4}},
    {"an id held twice is found at its first row",
     {AddMany({{"b", 1}, {"a", 1}, {"c", 2}}), Add("a", 2), Remove(0), Add("0", 1)},
     {3}},
    {"data that is not an int is compared as Qt compares it",
     {AddMany({{"a", QVariant(qlonglong(5))}, {"b", QVariant(QStringLiteral("6"))}, {"c", 7}, {"d", QVariant(8.0)}}),
      Add("e", QVariant())},
     {5, 6, 8, qlonglong(7), QStringLiteral("7")}},
};

// Keeps every announced index in order, so two boxes can be compared on how often they signal as
// well as on where they end.
class Recorder {
public:
    explicit Recorder(QComboBox& combo) {
        // The lambda holds this and the connection has no context object, so it lasts as long as
        // the box. The recorder must not be copied or moved, and the box must not signal once it
        // is gone.
        QObject::connect(&combo, &QComboBox::currentIndexChanged, [this](int index) { told.push_back(index); });
    }
    std::vector<int> told;
};

std::vector<std::pair<std::string, QVariant>> Rows(const QComboBox& combo) {
    std::vector<std::pair<std::string, QVariant>> rows;
    for (int i = 0; i < combo.count(); ++i)
        rows.emplace_back(combo.itemText(i).toStdString(), combo.itemData(i));
    return rows;
}

// Both boxes get the same steps and are compared after each one, so a failure names the case and
// the step that caused it.
TEST(QorComboRowsModel, TheSortedListShowsWhatItsItemObjectsShowed) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QComboBox plain;
        CQorSortedComboBox sorted;
        ASSERT_EQ(sorted.model(), sorted.GetRows());
        // Confirms that the reference box really runs on Qt's item objects, not on the model under
        // test.
        ASSERT_NE(qobject_cast<QStandardItemModel*>(plain.model()), nullptr);
        Recorder plainTold(plain);
        Recorder sortedTold(sorted);
        // This list only grows. Data whose row was removed or cleared is still asked for, so
        // findData must also stop finding it.
        std::vector<QVariant> asked = c.absent;
        for (size_t s = 0; s < c.steps.size(); ++s) {
            SCOPED_TRACE("step " + std::to_string(s));
            const Step& step = c.steps[s];
            switch (step.kind) {
            case Step::kAdd:
                // The returned row is compared too, since callers get it as the item's position.
                EXPECT_EQ(sorted.AddSortedItem(step.items[0].first, step.items[0].second),
                          PlainAdd(plain, step.items[0].first, step.items[0].second));
                break;
            case Step::kAddMany:
                PlainAddMany(plain, step.items);
                sorted.AddSortedItems(step.items);
                break;
            case Step::kInsert:
                plain.insertItem(step.row, step.items[0].first, step.items[0].second);
                sorted.insertItem(step.row, step.items[0].first, step.items[0].second);
                break;
            case Step::kRemove:
                plain.removeItem(step.row);
                sorted.removeItem(step.row);
                break;
            case Step::kRename:
                plain.setItemText(step.row, step.items[0].first);
                sorted.setItemText(step.row, step.items[0].first);
                break;
            case Step::kClear:
                plain.clear();
                sorted.clear();
                break;
            case Step::kChoose:
                plain.setCurrentIndex(step.row);
                sorted.setCurrentIndex(step.row);
                break;
            }
            for (const auto& item : step.items)
                if (item.second.isValid())
                    asked.push_back(item.second);
            // Rows must match before the rest means anything, so a difference ends the whole test,
            // later cases included.
            ASSERT_EQ(Rows(sorted), Rows(plain));
            EXPECT_EQ(sorted.currentIndex(), plain.currentIndex());
            EXPECT_EQ(sorted.currentText(), plain.currentText());
            // The full history is compared, so one wrong announcement shows again at each later
            // step of the case; the first failing step is the one to look at.
            EXPECT_EQ(sortedTold.told, plainTold.told);
            // Asked after every step: an index of the ids made once must follow the changes.
            for (const QVariant& data : asked)
                EXPECT_EQ(sorted.findData(data), plain.findData(data)) << data.toString().toStdString();
            for (int i = 0; i < plain.count(); ++i) {
                EXPECT_EQ(sorted.findText(plain.itemText(i)), plain.findText(plain.itemText(i)));
                // Without MatchCaseSensitive the prefix search ignores case, so "z" can find "Z".
                // For an emoji, left(1) is a lone high surrogate, which U+1F600 and U+1F601 share.
                EXPECT_EQ(sorted.findText(plain.itemText(i).left(1), Qt::MatchStartsWith),
                          plain.findText(plain.itemText(i).left(1), Qt::MatchStartsWith));
            }
        }
    }
}

// Many rows in one fill: the same rows as one item at a time gives, ids found, and a rename keeps
// the id of the row it renamed.
TEST(QorComboRowsModel, AThousandsFillMatchesOneByOne) {
    // 7919 shares no factor with 1000, so the texts are M0 to M999, each used three times: ids 0,
    // 1000 and 2000 all get M0. This tests the order of equals in bulk.
    constexpr int kCount = 3000;
    Items items;
    for (int i = 0; i < kCount; ++i)
        items.emplace_back(QStringLiteral("M%1").arg((i * 7919) % 1000), QVariant(i));
    QComboBox plain;
    for (const auto& [text, data] : items)
        PlainAdd(plain, text, data);
    CQorSortedComboBox sorted;
    sorted.AddSortedItems(items);
    ASSERT_EQ(Rows(sorted), Rows(plain));
    // Starts at -1, which no row holds, then samples 36, 73 and so on up to 2996.
    for (int id = -1; id <= kCount; id += 37)
        EXPECT_EQ(sorted.findData(id), plain.findData(id)) << id;
    // Id 1234 has the text M46, so it lies below the three M0 rows at the top.
    const int row = sorted.findData(1234);
    ASSERT_GE(row, 0);
    // A rename does not sort again: the row stays put although "renamed" would sort after every
    // "M" text.
    sorted.setItemText(row, QStringLiteral("renamed"));
    EXPECT_EQ(sorted.findData(1234), row);
    EXPECT_EQ(sorted.findText(QStringLiteral("renamed")), row);
    // Removing the top row moves the others up by one, and the id lookup already used above must
    // follow.
    sorted.removeItem(0);
    EXPECT_EQ(sorted.findData(1234), row - 1);
}

} // namespace
