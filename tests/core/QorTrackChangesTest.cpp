// What an edit changed in a table of tracks, by value and by keys, and the merge that puts back
// only those parts.

#include "core/QorTrackChanges.h"

#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two tracks, each driving a field of its own.
struct Table {
    // Each track is given the address of its field, so the fields must outlive the tracks.
    // Declared first, they are destroyed last.
    double a = 1.0;
    double b = 2.0;
    QorAnimatable tracks;
    Table() {
        tracks.Add(new QorController("A", QorController::kTypeDouble, 0, 0, &a, 0, 0, 0, 1, -100, 100, 0));
        tracks.Add(new QorController("B", QorController::kTypeDouble, 0, 0, &b, 0, 0, 0, 1, -100, 100, 0));
    }
    void Key(int track, float time, double value) { tracks.GetAt(track)->InsertKey(QorControllerKey(time, value)); }
};

// The edit is a plain function pointer, so the lambdas below can't capture anything and reach the
// table only through their argument.
struct Case {
    std::string what;
    void (*edit)(Table&);
    std::vector<QorTrackChange> expected;
};

TEST(QorTrackChanges, TellsValuesAndKeysApartPerTrack) {
    // Each pair is {value, keys}, first for track 0 and then for track 1. The key in "a key" holds
    // 1.0, which the field already has, so only the keys flag is set.
    const std::vector<Case> cases = {
        {"nothing", [](Table&) {}, {{false, false}, {false, false}}},
        {"a value", [](Table& t) { t.b = 5.0; }, {{false, false}, {true, false}}},
        {"a key", [](Table& t) { t.Key(0, 3.0f, 1.0); }, {{false, true}, {false, false}}},
        {"a key's value",
         [](Table& t) { t.tracks.GetAt(1)->GetKey(0)->SetValue(9.0); },
         {{false, false}, {false, true}}},
        {"an extrapolation",
         [](Table& t) { t.tracks.GetAt(0)->SetFlags(QorController::kFlagLinearAfter); },
         {{false, true}, {false, false}}},
        // A pending key request is no change of the track.
        {"a key request", [](Table& t) { t.tracks.GetAt(0)->RequestKeyOnChange(); }, {{false, false}, {false, false}}},
        {"both",
         [](Table& t) {
             t.a = -1.0;
             t.Key(0, 1.0f, -1.0);
         },
         {{true, true}, {false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table before;
        Table after;
        // Both tables get the same key on track 1. It must not count as a change, and "a key's
        // value" needs a key to edit.
        before.Key(1, 0.0f, 2.0);
        after.Key(1, 0.0f, 2.0);
        c.edit(after);
        const std::vector<QorTrackChange> changes = QorTrackChanges::Between(before.tracks, after.tracks);
        // Stops here on a wrong size, because the loop uses the same index for both lists.
        ASSERT_EQ(changes.size(), c.expected.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].value, c.expected[i].value) << "track " << i;
            EXPECT_EQ(changes[i].keys, c.expected[i].keys) << "track " << i;
        }
        // Worked out from the expected flags and not from the result, so a wrong answer of Between
        // can't make a wrong Any look right.
        bool any = false;
        for (const QorTrackChange& change : c.expected)
            any = any || change.value || change.keys;
        EXPECT_EQ(QorTrackChanges::Any(changes), any);
    }
}

TEST(QorTrackChanges, TablesOfDifferentCountsChangeEveryPart) {
    Table before;
    QorAnimatable shorter;
    // The second table has no tracks at all. The result still has an entry for each of the two
    // tracks in the first, flagged in both parts.
    const std::vector<QorTrackChange> changes = QorTrackChanges::Between(before.tracks, shorter);
    ASSERT_EQ(changes.size(), 2u);
    for (const QorTrackChange& change : changes)
        EXPECT_TRUE(change.value && change.keys);
}

TEST(QorTrackChanges, TakePutsBackTheFlaggedPartsOnly) {
    // The tables differ in value and in keys on both tracks, so a Take that ignored a flag would
    // change something checked below.
    Table from;
    from.a = 10.0;
    from.b = 20.0;
    from.Key(0, 1.0f, 10.0);
    from.tracks.GetAt(0)->SetFlags(QorController::kFlagLinearBefore);
    from.Key(1, 2.0f, 20.0);
    Table into;
    into.a = 3.0;
    into.b = 4.0;
    into.Key(1, 5.0f, 4.0);
    // Kept from before the call to tell whether Take edits this object or puts another in its
    // place.
    QorController* const kept = into.tracks.GetAt(0);
    // Asks for the keys of track 0 and the value of track 1. The value 10 and the key at 2 must
    // stay behind.
    QorTrackChanges::Take(into.tracks, from.tracks, {{false, true}, {true, false}});
    EXPECT_EQ(into.a, 3.0);
    ASSERT_EQ(kept->GetKeyCount(), 1);
    EXPECT_EQ(kept->GetKey(0)->GetTime(), 1.0f);
    // The extrapolation flags travel with the keys, just as Between reports a change of them as a
    // change of keys.
    EXPECT_EQ(kept->GetFlags(), QorController::kFlagLinearBefore);
    // The live track object stays: controls bound to it stay bound.
    EXPECT_EQ(into.tracks.GetAt(0), kept);
    EXPECT_EQ(into.b, 20.0);
    ASSERT_EQ(into.tracks.GetAt(1)->GetKeyCount(), 1);
    EXPECT_EQ(into.tracks.GetAt(1)->GetKey(0)->GetTime(), 5.0f);
}

} // namespace
