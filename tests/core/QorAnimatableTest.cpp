/*
 * Tests QorAnimatable, a table of named tracks that write keyed values into variables of the
 * object owning the table. Many tests build a FogOwner, key some of its tracks, run a table
 * operation and read the owner's fields or the saved bytes back. Tracks read from a chunk come
 * back unbound, so the owner has to bind them by name before applying them reaches its fields. The
 * exchange tests run the table against scripted controls, where a reading pass may clamp, key and
 * show a value again, and a fixture with its own global bus counts the messages this sends.
 */
#include "core/QorAnimatable.h"
#include "core/QorAnimationTime.h"
#include "core/QorChunkTags.h"
#include "core/QorControlExchange.h"
#include "core/QorEventManager.h"
#include "core/QorMessageManager.h"

#include "support/TestFiles.h"

#include "core/AnimationTimeGuard.h"
#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using vantor_test::Hex;

// The buffer has exactly the announced size, so a returned end other than its length shows that
// GetSaveSize and Save disagree. A mismatch is recorded without stopping the calling test.
std::vector<uint8_t> SaveTableBytes(const QorAnimatable& table) {
    std::vector<uint8_t> bytes(static_cast<size_t>(table.GetSaveSize(0)));
    EXPECT_EQ(table.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// An owner with one track of every value type, bound to its own fields, as engine objects build
// their tables: tracks added once in the constructor, bound again by name after every load.
struct FogOwner {
    // The tracks keep the addresses of these fields, so the owner has to stay where it is while
    // its table is in use. The starting values matter to the tests: a track without keys must
    // leave them as they are here.
    double halfDistance = 10.0;
    float backgroundRed = 0.5f;
    float backgroundGreen = 0.25f;
    uint8_t visible = 1;
    int32_t samples = 4;
    int32_t mode = 0;
    QorAnimatable table;

    FogOwner() {
        // The arguments run: name, value type, edit or check id, slider id, variable, colour as
        // red, green, blue and alpha, minimum, maximum, default. This track is a double ranging
        // from 0 to 10 with controls 1001 and 1002.
        table.Add(new QorController("Fog Half Distance", QorController::kTypeDouble, 1001, 1002, &halfDistance, 0, 0, 0,
                                    1, 0.0, 10.0, 10.0));
        table.Add(new QorController("Background Color.Red", QorController::kTypeFloat, 1003, 1004, &backgroundRed,
                                    0.95f, 0, 0, 1, 0.0, 1.0, 0.0));
        table.Add(new QorController("Background Color.Green", QorController::kTypeFloat, 1005, 1006, &backgroundGreen,
                                    0, 0.95f, 0, 1, 0.0, 1.0, 0.0));
        // A slider id of 0 here and of -1 on Mode means no slider: a pass over the table attaches
        // sliders 1002, 1004, 1006 and 1009 only.
        table.Add(new QorController("Visible", QorController::kTypeBool, 1007, 0, &visible, 0, 0, 0, 1, 0.0, 1.0, 1.0));
        table.Add(
            new QorController("Samples", QorController::kTypeInt, 1008, 1009, &samples, 0, 0, 0, 1, 0.9, 10.7, 4.0));
        table.Add(
            new QorController("Mode", QorController::kTypeIntUnclamped, 1010, -1, &mode, 0, 0, 0, 1, 0.0, 3.0, 0.0));
    }

    // Needed after a table has been read, because read tracks come back with null variables. The
    // names have to equal those in the constructor letter for letter, and a name that finds no
    // track is passed over here since the result is ignored.
    void Rebind() {
        table.BindVariable("Fog Half Distance", &halfDistance);
        table.BindVariable("Background Color.Red", &backgroundRed);
        table.BindVariable("Background Color.Green", &backgroundGreen);
        table.BindVariable("Visible", &visible);
        table.BindVariable("Samples", &samples);
        table.BindVariable("Mode", &mode);
    }

    QorController* Track(const char* name) const { return table.Find(name); }
};

struct AnimatableMessage {
    int32_t id;
    int32_t param;
    intptr_t data;
};

class AnimatableRecorder : public QorMessageClient {
public:
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        received.push_back({id, param, data});
        return 0;
    }
    QorString GetClientName() const override { return "Recorder"; }
    std::vector<AnimatableMessage> received;
};

// A global bus with an event log, so tests see what the table sends and under which name.
class WithBus : public testing::Test {
protected:
    void SetUp() override {
        bus_.AddClient(&client_);
        QorMessageManager::SetGlobal(&bus_);
    }
    void TearDown() override {
        QorMessageManager::SetGlobal(nullptr);
        bus_.RemoveClient(&client_);
    }

    int AnimationUpdates() const {
        int n = 0;
        for (const AnimatableMessage& r : client_.received) {
            if (r.id == QOR_MESSAGE_ANIMATION_UPDATE) {
                EXPECT_EQ(r.param, 255);
                EXPECT_EQ(r.data, 0);
                ++n;
            }
        }
        return n;
    }
    std::string LastSender() const {
        return log_.GetCount() > 0 ? log_.GetEvent(log_.GetCount() - 1).GetSource().ToStdString() : "";
    }

    // The bus holds a pointer to the log, so the log is declared first: it is built before the bus
    // and destroyed after it.
    QorEventManager log_;
    QorMessageManager bus_{&log_};
    AnimatableRecorder client_;
};

// ---------------------------------------------------------------------------------------------
// The table

TEST(QorAnimatable, AddFindAndGetAt) {
    QorAnimatable table;
    EXPECT_EQ(table.GetCount(), 0);
    // Add answers the index of the new track, or -1 for null, which adds nothing. A second track
    // of the same name is accepted, but Find goes on answering the first.
    EXPECT_EQ(table.Add(nullptr), -1);
    EXPECT_EQ(table.GetCount(), 0);
    auto* first = new QorController("Translate X", 3, 0, 0, nullptr, 0, 0, 0, 1, 0, 1, 0);
    auto* twin = new QorController("Translate X", 3, 0, 0, nullptr, 0, 0, 0, 1, 0, 1, 0);
    EXPECT_EQ(table.Add(first), 0);
    EXPECT_EQ(table.Add(twin), 1);
    EXPECT_EQ(table.GetAt(0), first);
    EXPECT_EQ(table.GetAt(2), nullptr);
    EXPECT_EQ(table.GetAt(-1), nullptr);
    // The first match wins; the comparison is exact.
    EXPECT_EQ(table.Find("Translate X"), first);
    EXPECT_EQ(table.Find("translate x"), nullptr);
    EXPECT_EQ(table.Find("Translate"), nullptr);
    EXPECT_EQ(table.Find(""), nullptr);
    table.RemoveAll();
    EXPECT_EQ(table.GetCount(), 0);
}

TEST(QorAnimatable, ApplyHasKeyAndClear) {
    FogOwner owner;
    owner.Track("Fog Half Distance")->InsertKey(QorControllerKey(0, 2));
    owner.Track("Fog Half Distance")->InsertKey(QorControllerKey(10, 4));
    owner.Track("Samples")->InsertKey(QorControllerKey(20, 8.9));
    // A key is found near a time as well as exactly on it: 10.3 finds the key at 10 and 19.6 the
    // one at 20, while 15 is too far from either.
    EXPECT_TRUE(owner.table.HasKeyAt(10.3));
    EXPECT_TRUE(owner.table.HasKeyAt(19.6));
    EXPECT_FALSE(owner.table.HasKeyAt(15));

    // Time 5 lies halfway between 2 at time 0 and 4 at time 10, giving 3. Samples has one key, at
    // 20, whose 8.9 holds before its time too and is cut to 8 for the int field.
    owner.table.ApplyAtTime(5);
    EXPECT_EQ(owner.halfDistance, 3.0);
    EXPECT_EQ(owner.samples, 8);
    EXPECT_EQ(owner.backgroundRed, 0.5f); // no keys: left alone

    owner.table.ClearAllKeys();
    EXPECT_FALSE(owner.table.HasKeyAt(10));
    EXPECT_EQ(owner.table.GetCount(), 6);
}

TEST_F(WithBus, SetKeysAtCurrentTimeKeysEveryTrackAndSendsOneMessage) {
    // Auto-key is off, so the keys come from the explicit call alone. Each track takes its
    // variable's current value, such as 4 for Samples, and a single message is sent for the whole
    // table, not one per track.
    core_test::AnimationTimeGuard time(24, false);
    FogOwner owner;
    owner.table.SetKeysAtCurrentTime();
    for (int i = 0; i < owner.table.GetCount(); ++i) {
        ASSERT_EQ(owner.table.GetAt(i)->GetKeyCount(), 1) << i;
        EXPECT_EQ(owner.table.GetAt(i)->GetKey(0)->GetTime(), 24.0f);
    }
    EXPECT_EQ(owner.Track("Samples")->GetKey(0)->GetValue(), 4.0);
    EXPECT_EQ(AnimationUpdates(), 1);
    EXPECT_EQ(LastSender(), "QorAnimatable");
}

TEST(QorAnimatable, BindControlAndSpinnerTakeTheFirstMatchingTrack) {
    class Slider : public QorParameterControl {
    public:
        void SetSteps(double s, double l) override {
            step = s;
            large = l;
        }
        void SetResetValue(double v) override { reset = v; }
        void SetController(QorController* c) override { controller = c; }
        double step = 0, large = 0, reset = -1;
        QorController* controller = nullptr;
    };
    FogOwner owner;
    QorParameterControl edit;
    Slider slider;
    // BindControl looks for the edit id and BindSpinner for the slider id. No track has 4242, so
    // that call must change nothing, and binding 1003 must leave the edit of the distance track
    // null.
    owner.table.BindControl(1003, &edit);
    owner.table.BindControl(4242, &edit);
    owner.table.BindSpinner(1002, &slider, 0.5, 5.0);
    EXPECT_EQ(owner.Track("Background Color.Red")->GetEditControl(), &edit);
    EXPECT_EQ(owner.Track("Fog Half Distance")->GetEditControl(), nullptr);
    EXPECT_EQ(owner.Track("Fog Half Distance")->GetSliderControl(), &slider);
    EXPECT_EQ(slider.step, 0.5);
    EXPECT_EQ(slider.large, 5.0);
    EXPECT_EQ(slider.reset, 10.0);
    EXPECT_EQ(slider.controller, owner.Track("Fog Half Distance"));
}

// ---------------------------------------------------------------------------------------------
// Copies and the variables they drive

TEST(QorAnimatable, CopyFromTheSameCountCopiesOnlyKeys) {
    FogOwner target;
    FogOwner source;
    source.Track("Fog Half Distance")->InsertKey(QorControllerKey(3, 7));
    source.Track("Fog Half Distance")->SetFlags(QorController::kFlagLinearAfter);
    target.Track("Samples")->InsertKey(QorControllerKey(1, 1));
    target.Track("Fog Half Distance")->SetFlags(QorController::kFlagLinearBefore);

    // Both tables hold six tracks, so the tracks stay and only their keys are replaced. The key on
    // Samples goes because the source's Samples has none.
    target.table.CopyFrom(source.table);
    EXPECT_EQ(target.Track("Fog Half Distance")->GetKeyCount(), 1);
    EXPECT_EQ(target.Track("Samples")->GetKeyCount(), 0);
    // Everything but the keys stays the target's own: flags, range, variable.
    EXPECT_EQ(target.Track("Fog Half Distance")->GetFlags(), QorController::kFlagLinearBefore);
    target.table.ApplyAtTime(3);
    EXPECT_EQ(target.halfDistance, 7.0);
    EXPECT_EQ(source.halfDistance, 10.0);
}

TEST(QorAnimatable, CopyFromAnotherCountTakesClones) {
    FogOwner source;
    source.Track("Visible")->InsertKey(QorControllerKey(2, 0));
    source.Track("Visible")->SetFlags(QorController::kFlagLinearAfter);
    QorAnimatable target;
    target.Add(new QorController("Other", 3, 0, 0, nullptr, 0, 0, 0, 1, 0, 1, 0));

    // One track against six: the counts differ, so the old track is dropped and clones take its
    // place. The clones carry the keys but not the flags, as the 0 for Visible shows.
    target.CopyFrom(source.table);
    ASSERT_EQ(target.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(target.GetAt(i), source.table.GetAt(i));
        EXPECT_EQ(target.GetAt(i)->GetName(), source.table.GetAt(i)->GetName());
        EXPECT_EQ(target.GetAt(i)->GetFlags(), 0u);
    }
    EXPECT_EQ(target.Find("Visible")->GetKeyCount(), 1);
    EXPECT_EQ(target.Find("Other"), nullptr);
}

// Clones keep the source owner's variables (as copies of a track do); a copy that is to drive
// another object is bound to that object's fields by name, after which the source is never
// written again.
TEST(QorAnimatable, CloneDrivesTheSourceOwnerUntilRebound) {
    FogOwner source;
    source.Track("Fog Half Distance")->InsertKey(QorControllerKey(0, 5));
    source.Track("Samples")->InsertKey(QorControllerKey(0, 2));
    std::unique_ptr<QorAnimatable> clone(source.table.Clone());
    ASSERT_EQ(clone->GetCount(), 6);
    EXPECT_EQ(clone->Find("Fog Half Distance")->GetVariable().GetAddress(), &source.halfDistance);

    double halfDistance = -1;
    int32_t samples = -1;
    EXPECT_TRUE(clone->BindVariable("Fog Half Distance", &halfDistance));
    EXPECT_TRUE(clone->BindVariable("Samples", &samples));
    // The 99s are marks: if the clone still wrote through the old addresses, they would become 5
    // and 2.
    source.halfDistance = 99;
    source.samples = 99;
    clone->ApplyAtTime(0);
    EXPECT_EQ(halfDistance, 5.0);
    EXPECT_EQ(samples, 2);
    EXPECT_EQ(source.halfDistance, 99.0);
    EXPECT_EQ(source.samples, 99);
}

// Source and target are one table here; clearing the target's keys before reading the source's
// would lose the key on Mode.
TEST(QorAnimatable, CopyFromItselfChangesNothing) {
    FogOwner owner;
    owner.Track("Mode")->InsertKey(QorControllerKey(1, 1));
    owner.table.CopyFrom(owner.table);
    EXPECT_EQ(owner.Track("Mode")->GetKeyCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Track names are part of the file format: loaders bind by exact, case-sensitive name.

struct NameCase {
    const char* name;
    bool binds;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failed case. The quotes make the trailing space in one of the names visible.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class TrackNameBinding : public testing::TestWithParam<NameCase> {
protected:
    // A stored table of four tracks; the owner that reads it never binds "Old Track" again.
    static std::vector<uint8_t> Stored() {
        QorAnimatable table;
        for (const char* name : {"Color.Red", "Fog Half Distance", "Old Track", "Translate X"}) {
            // The tracks are stored without a variable. Each has one key of value 3 at time 0, so
            // a field that reads 3 after applying was really bound.
            auto* track = new QorController(name, QorController::kTypeDouble, 0, 0, nullptr, 0, 0, 0, 1, 0, 1, 0);
            track->InsertKey(QorControllerKey(0, 3));
            table.Add(track);
        }
        return SaveTableBytes(table);
    }
};

TEST_P(TrackNameBinding, ExactNameOnly) {
    const std::vector<uint8_t> stored = Stored();
    QorAnimatable table;
    ASSERT_EQ(table.Load(chunk_test::View(stored), 0), static_cast<int>(stored.size()));
    // The field starts at -1, a value no stored key holds, so a refused binding is seen twice: in
    // the returned false and in the untouched field.
    double field = -1;
    EXPECT_EQ(table.BindVariable(GetParam().name, &field), GetParam().binds);
    table.ApplyAtTime(0);
    EXPECT_EQ(field, GetParam().binds ? 3.0 : -1.0);
}

// Apart from the empty name, the refused names differ from a stored one by letter case, a missing
// part, a missing dot or spaces, or a trailing space.
INSTANTIATE_TEST_SUITE_P(Animatable, TrackNameBinding,
                         testing::Values(NameCase{"Color.Red", true}, NameCase{"color.red", false},
                                         NameCase{"Color.RED", false}, NameCase{"Color", false}, NameCase{"Red", false},
                                         NameCase{"Color.Red ", false}, NameCase{"ColorRed", false},
                                         NameCase{"Color.Re", false}, NameCase{"Fog Half Distance", true},
                                         NameCase{"Fog half distance", false}, NameCase{"FogHalfDistance", false},
                                         NameCase{"Translate X", true}, NameCase{"Translate x", false},
                                         NameCase{"", false}));

// After a load nothing is bound; the owner binds the tracks it still has, and a stored track it
// no longer knows stays unbound and is left out of applying and keying.
TEST(QorAnimatable, UnboundTrackAfterLoadIsSkipped) {
    QorAnimatable stored;
    double old = 0;
    // This track is bound to a local when it is stored, which shows that the binding is not
    // written out: after the load, applying must leave old at 0 although its track has a key of
    // 42.
    stored.Add(new QorController("Old Track", QorController::kTypeDouble, 0, 0, &old, 0, 0, 0, 1, 0, 1, 0));
    FogOwner writer;
    for (int i = 0; i < writer.table.GetCount(); ++i)
        stored.Add(writer.table.GetAt(i)->Clone());
    stored.Find("Old Track")->InsertKey(QorControllerKey(0, 42));
    stored.Find("Samples")->InsertKey(QorControllerKey(0, 6));
    const std::vector<uint8_t> bytes = SaveTableBytes(stored);

    core_test::AnimationTimeGuard time(5, false);
    FogOwner reader;
    ASSERT_EQ(reader.table.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(reader.table.GetCount(), 7);
    for (int i = 0; i < reader.table.GetCount(); ++i)
        EXPECT_TRUE(reader.table.GetAt(i)->GetVariable().IsNull()) << i;
    reader.Rebind();
    QorController* orphan = reader.table.Find("Old Track");
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(orphan->GetVariable().IsNull());

    reader.table.ApplyAtTime(0);
    EXPECT_EQ(reader.samples, 6);
    EXPECT_EQ(old, 0.0);
    // The current time is 5. Samples gains a second key beside the one at 0, while the orphan has
    // no variable to take a value from and keeps its single key.
    reader.table.SetKeysAtCurrentTime();
    EXPECT_EQ(orphan->GetKeyCount(), 1);
    EXPECT_EQ(reader.Track("Samples")->GetKeyCount(), 2);
    QorNullControlExchange reading(true);
    reader.table.DoDataExchange(reading);
}

// A stored track whose value type no longer matches the owner's field is not bound to it.
TEST(QorAnimatable, StoredTypeThatDoesNotFitTheFieldStaysUnbound) {
    QorAnimatable stored;
    stored.Add(new QorController("Samples", QorController::kTypeDouble, 0, 0, nullptr, 0, 0, 0, 1, 0, 1, 0));
    // Had the double track been bound to the four-byte field, applying it would write eight bytes
    // there. The refusal leaves samples at its starting 4.
    stored.GetAt(0)->InsertKey(QorControllerKey(0, 1e300));
    const std::vector<uint8_t> bytes = SaveTableBytes(stored);
    FogOwner reader;
    ASSERT_EQ(reader.table.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_FALSE(reader.table.BindVariable("Samples", &reader.samples));
    reader.table.ApplyAtTime(0);
    EXPECT_EQ(reader.samples, 4);
}

// ---------------------------------------------------------------------------------------------
// Chunk 0x9000

// One track "A": int, colour (0, 0, 0, 1), range 0 to 1, no controls, no keys, capacity 4.
const char* const kTableChunk = "00 90 00 00 51 00 00 00 01 00 00 00"
                                " 00 91 00 00 45 00 00 00 01 00 00 00 41 00 00 00 00"
                                " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F"
                                " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F"
                                " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00";

TEST(QorAnimatable, SaveGoldenBytes) {
    QorAnimatable empty;
    EXPECT_EQ(empty.GetSaveSize(0), 12);
    EXPECT_EQ(SaveTableBytes(empty), Hex("00 90 00 00 0C 00 00 00 00 00 00 00"));

    QorAnimatable table;
    // The default of 0.5 is not part of the chunk: the same bytes load with a default of 0 in the
    // next test.
    table.Add(new QorController("A", QorController::kTypeInt, 0, 0, nullptr, 0, 0, 0, 1, 0, 1, 0.5));
    EXPECT_EQ(table.GetSaveSize(0), 81);
    EXPECT_EQ(SaveTableBytes(table), Hex(kTableChunk));
}

TEST(QorAnimatable, LoadGoldenBytes) {
    // Three bytes in front check that offsets are absolute: loading starts at 3 and ends at 3 + 81
    // = 84, not at 81.
    std::vector<uint8_t> bytes = Hex("AA AA AA");
    const std::vector<uint8_t> chunk = Hex(kTableChunk);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    FogOwner owner;
    ASSERT_EQ(owner.table.Load(chunk_test::View(bytes), 3), 84);
    ASSERT_EQ(owner.table.GetCount(), 1);
    EXPECT_EQ(owner.table.GetAt(0)->GetName().ToStdString(), "A");
    EXPECT_EQ(owner.table.GetAt(0)->GetDefault(), 0.0);
    EXPECT_EQ(SaveTableBytes(owner.table), chunk);
}

// A slot that holds some other chunk keeps the placeholder track the loader put there.
TEST(QorAnimatable, ForeignChunkInAControllerSlotLeavesThePlaceholder) {
    // The outer length 0x54 is 84: 12 bytes of table header and an inner chunk of 0x48, or 72,
    // bytes. Of those, 8 are its own header and 64 the zeros, two digits a byte. The loader can
    // therefore step over the inner chunk by its length.
    const std::vector<uint8_t> bytes = Hex("00 90 00 00 54 00 00 00 01 00 00 00"
                                           " 01 91 00 00 48 00 00 00" +
                                           std::string(128, '0'));
    QorAnimatable table;
    ASSERT_EQ(table.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(table.GetCount(), 1);
    const QorController* placeholder = table.GetAt(0);
    EXPECT_EQ(placeholder->GetName().ToStdString(), "Invalid");
    EXPECT_EQ(placeholder->GetValueType(), QorController::kTypeInt);
    EXPECT_EQ(placeholder->GetEditControlId(), 0);
    EXPECT_EQ(placeholder->GetSliderControlId(), 0);
    EXPECT_EQ(placeholder->GetColor().a, 1.0f);
    EXPECT_EQ(placeholder->GetColor().r, 0.0f);
    EXPECT_EQ(placeholder->GetMinimum(), 0.0);
    EXPECT_EQ(placeholder->GetMaximum(), 1.0);
    EXPECT_EQ(placeholder->GetDefault(), 0.0);
    EXPECT_TRUE(placeholder->GetVariable().IsNull());
}

TEST(QorAnimatable, DamagedChunkLeavesTheTableAsItWas) {
    std::vector<uint8_t> countBeyond = Hex(kTableChunk);
    // Each copy breaks one rule: a count of two with one track present, a count with its sign bit
    // set, an unknown value type, a length of 82 in an 81-byte buffer, and a buffer cut to 40
    // bytes.
    countBeyond[8] = 2;
    std::vector<uint8_t> negativeCount = Hex(kTableChunk);
    negativeCount[11] = 0x80;
    std::vector<uint8_t> badType = Hex(kTableChunk);
    badType[25] = 9; // the track's value type
    std::vector<uint8_t> pastEnd = Hex(kTableChunk);
    pastEnd[4] = 0x52;
    std::vector<uint8_t> truncated = Hex(kTableChunk);
    truncated.resize(40);
    for (const auto& bytes : {countBeyond, negativeCount, badType, pastEnd, truncated}) {
        FogOwner owner;
        owner.Track("Samples")->InsertKey(QorControllerKey(0, 9));
        // Comparing the pointer of track 4, Samples, shows that the tracks were not even replaced
        // by equal ones; applying its key of 9 then shows that its variable is still bound.
        const QorController* before = owner.table.GetAt(4);
        EXPECT_EQ(owner.table.Load(chunk_test::View(bytes), 0), QOR_LOAD_FAILED);
        ASSERT_EQ(owner.table.GetCount(), 6);
        EXPECT_EQ(owner.table.GetAt(4), before);
        owner.table.ApplyAtTime(0);
        EXPECT_EQ(owner.samples, 9);
    }
}

TEST(QorAnimatable, OtherTagOrVersionIsSkippedByLength) {
    std::vector<uint8_t> other = Hex(kTableChunk);
    other[0] = 0x10; // 0x9010
    std::vector<uint8_t> newer = Hex(kTableChunk);
    newer[2] = 0x02; // version 2
    // Unlike a damaged chunk, an unknown one is not an error: Load answers its end, 81, so the
    // caller can go on with what follows, and the table keeps its tracks and their bindings.
    for (const auto& bytes : {other, newer}) {
        FogOwner owner;
        EXPECT_EQ(owner.table.Load(chunk_test::View(bytes), 0), 81);
        EXPECT_EQ(owner.table.GetCount(), 6);
        EXPECT_EQ(owner.Track("Samples")->GetVariable().GetAddress(), &owner.samples);
    }
}

TEST(QorAnimatable, SaveLoadRoundTripWithKeys) {
    FogOwner writer;
    writer.Track("Fog Half Distance")->InsertKey(QorControllerKey(0, 1, 0.5f, 0.5f));
    writer.Track("Fog Half Distance")->InsertKey(QorControllerKey(10, 6, 0.5f, 0.5f));
    writer.Track("Visible")->InsertKey(QorControllerKey(3, 0));
    writer.Track("Mode")->SetFlags(QorController::kFlagLinearBefore);
    const std::vector<uint8_t> bytes = SaveTableBytes(writer.table);

    FogOwner reader;
    ASSERT_EQ(reader.table.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    reader.Rebind();
    // Halfway between 1 at time 0 and 6 at time 10 is 3.5. Visible goes from its starting 1 to 0
    // by its single key at 3.
    reader.table.ApplyAtTime(5);
    EXPECT_DOUBLE_EQ(reader.halfDistance, 3.5);
    EXPECT_EQ(reader.visible, 0);
    EXPECT_EQ(SaveTableBytes(reader.table), bytes);
}

// Mutated tables never crash or read outside the buffer; a refused one leaves the table as it
// was, a loaded one is well formed and can be bound, applied, keyed and exchanged.
TEST(QorAnimatable, FuzzLoad) {
    FogOwner writer;
    for (int i = 0; i < writer.table.GetCount(); ++i) {
        writer.table.GetAt(i)->InsertKey(QorControllerKey(static_cast<float>(i), i, 0.5f, 0.5f));
        writer.table.GetAt(i)->InsertKey(QorControllerKey(static_cast<float>(i + 10), -i));
    }
    const std::vector<uint8_t> seed = SaveTableBytes(writer.table);

    core_test::AnimationTimeGuard time(7, false);
    std::mt19937 random(77031);
    int loaded = 0;
    for (int n = 0; n < 1500; ++n) {
        std::vector<uint8_t> bytes = seed;
        chunk_test::Damage(bytes, random);
        FogOwner reader;
        const std::vector<uint8_t> before = SaveTableBytes(reader.table);
        const int result = reader.table.Load(chunk_test::View(bytes), 0);
        // The reader starts with its own six tracks, so equal bytes before and after show that a
        // refusal did not take over part of the damaged table.
        if (result == QOR_LOAD_FAILED) {
            ASSERT_EQ(SaveTableBytes(reader.table), before);
            continue;
        }
        ASSERT_GT(result, 0);
        ASSERT_LE(result, static_cast<int>(bytes.size()));
        ++loaded;
        // A damaged tag or version can make Load skip the chunk and answer its end, so a table
        // that gets here may still be the reader's own. Damaged names or types can make some
        // bindings fail, and the calls below have to cope with tracks left unbound.
        reader.Rebind();
        reader.table.ApplyAtTime(3.5);
        reader.table.SetKeysAtCurrentTime();
        QorNullControlExchange reading(true);
        reader.table.DoDataExchange(reading);
        const std::vector<uint8_t> saved = SaveTableBytes(reader.table);
        // Whatever the reader accepted must be storable: its saved form loads fully and saves to
        // the same bytes again.
        QorAnimatable again;
        ASSERT_EQ(again.Load(chunk_test::View(saved), 0), static_cast<int>(saved.size()));
        ASSERT_EQ(SaveTableBytes(again), saved);
    }
    EXPECT_GT(loaded, 0);
}

// ---------------------------------------------------------------------------------------------
// The control exchange: the only place where ranges clamp.

// Controls as texts and check states by id; numbers are read and shown without any locale.
class ScriptedExchange : public QorControlExchange {
public:
    void AttachEdit(int32_t id, QorParameterControl* control, QorController* controller, bool unclamped) override {
        attached.push_back("edit " + std::to_string(id) + (unclamped ? " unclamped" : ""));
        lastController = controller;
    }
    void AttachCheck(int32_t id, QorParameterControl*, QorController* controller) override {
        attached.push_back("check " + std::to_string(id));
        lastController = controller;
    }
    void AttachSlider(int32_t id, QorParameterControl* control) override {
        attached.push_back("slider " + std::to_string(id));
        lastSlider = control;
    }
    void ExchangeInt(int32_t id, int32_t& value) override { Transfer(id, value); }
    void ExchangeFloat(int32_t id, float& value) override { Transfer(id, value); }
    void ExchangeDouble(int32_t id, double& value) override { Transfer(id, value); }
    // An id not set up in the map reads as 0, unchecked, so a reading pass over the whole table
    // clears Visible unless its check was set first.
    void ExchangeBool(int32_t id, uint8_t& value) override {
        if (IsReading())
            value = checks[id];
        else
            checks[id] = value;
    }

    std::map<int32_t, std::string> texts;
    std::map<int32_t, uint8_t> checks;
    std::map<int32_t, int> shown;
    std::vector<std::string> attached;
    QorController* lastController = nullptr;
    QorParameterControl* lastSlider = nullptr;

private:
    // Reading accepts a text only if all of it is a number; otherwise, as with an empty or missing
    // text, the value stays as it was. Filling writes the shortest text that reads back to the
    // same value, so 10.0 becomes 10, and counts in shown. A count that rises during a reading
    // pass therefore means that the table turned the exchange to filling to show a value again.
    template <typename T> void Transfer(int32_t id, T& value) {
        if (IsReading()) {
            const std::string& text = texts[id];
            T parsed{};
            const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
            if (result.ec == std::errc() && result.ptr == text.data() + text.size())
                value = parsed;
            return;
        }
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        texts[id] = std::string(buffer, result.ptr);
        ++shown[id];
    }
};

class Exchange : public WithBus {
protected:
    // Reads the typed text of one control into its track.
    void Read(int32_t id, const std::string& text) {
        // The text has to be in place before the table pulls it; the id limits the pass to the
        // track with that control.
        exchange.texts[id] = text;
        exchange.SetReading(true);
        owner.table.DoDataExchangeControl(exchange, id);
    }

    FogOwner owner;
    ScriptedExchange exchange;
};

struct TypedCase {
    const char* name;
    int32_t id;
    const char* typed;
    double stored;
    const char* shown; // null: the control was not written to
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

// Exchange already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TypedValue : public Exchange, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedValue, IsClampedAndShownAgain) {
    const TypedCase& c = GetParam();
    Read(c.id, c.typed);
    switch (c.id) {
    case 1001:
        EXPECT_EQ(owner.halfDistance, c.stored);
        break;
    case 1003:
        EXPECT_EQ(owner.backgroundRed, static_cast<float>(c.stored));
        break;
    case 1008:
        EXPECT_EQ(owner.samples, c.stored);
        break;
    case 1010:
        EXPECT_EQ(owner.mode, c.stored);
        break;
    }
    // A null expectation means the control was left alone: the typed text was in range, unreadable
    // or meant for the unclamped track.
    if (c.shown == nullptr) {
        EXPECT_EQ(exchange.shown[c.id], 0);
    } else {
        EXPECT_GE(exchange.shown[c.id], 1);
        EXPECT_EQ(exchange.texts[c.id], c.shown);
    }
    EXPECT_EQ(AnimationUpdates(), 0);
}

// A typed 12.3456 is clamped to the maximum 10 and shown as 10, while 5.5 is stored and its text
// left as typed. The case names become part of the test names, so they have to be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Animatable, TypedValue,
    testing::Values(TypedCase{"DoubleAboveRange", 1001, "12.3456", 10.0, "10"},
                    TypedCase{"DoubleBelowRange", 1001, "-3", 0.0, "0"},
                    TypedCase{"DoubleInRange", 1001, "5.5", 5.5, nullptr},
                    TypedCase{"DoubleUnreadableKeepsTheRoundedValue", 1001, "abc", 10.0, nullptr},
                    TypedCase{"FloatAboveRange", 1003, "1.5", 1.0, "1"},
                    TypedCase{"FloatInRange", 1003, "0.125", 0.125, nullptr},
                    // The int range is 0.9 to 10.7, truncated to 0 and 10; the value is always shown again.
                    TypedCase{"IntAboveRange", 1008, "11", 10, "10"}, TypedCase{"IntBelowRange", 1008, "-1", 0, "0"},
                    TypedCase{"IntInRangeShownAgain", 1008, "5", 5, "5"},
                    TypedCase{"UnclampedIntTakesAnyValue", 1010, "99999", 99999, nullptr},
                    TypedCase{"UnclampedIntNegative", 1010, "-7", -7, nullptr}),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// Rounding is for display: 1234.56789 shows as 1234.568 although the range ends at 10, and the
// field keeps its full value.
TEST_F(Exchange, FillingShowsValuesRoundedToThreeDecimals) {
    owner.backgroundRed = 0.12345f;
    owner.halfDistance = 1234.56789;
    owner.samples = 7;
    owner.mode = -3;
    owner.visible = 1;
    exchange.SetReading(false);
    owner.table.DoDataExchange(exchange);
    EXPECT_EQ(exchange.texts[1003], "0.123");
    EXPECT_EQ(exchange.texts[1001], "1234.568");
    EXPECT_EQ(exchange.texts[1008], "7");
    EXPECT_EQ(exchange.texts[1010], "-3");
    EXPECT_EQ(exchange.checks[1007], 1);
    // Filling changes no variable.
    EXPECT_EQ(owner.backgroundRed, 0.12345f);
    EXPECT_EQ(owner.halfDistance, 1234.56789);
    // Each track attaches its slider before its edit, in table order. The check and the unclamped
    // edit have no slider.
    EXPECT_EQ(exchange.attached,
              (std::vector<std::string>{"slider 1002", "edit 1001", "slider 1004", "edit 1003", "slider 1006",
                                        "edit 1005", "check 1007", "slider 1009", "edit 1008", "edit 1010 unclamped"}));
}

TEST_F(Exchange, FillingNeverClampsNorKeys) {
    // Both values lie outside their ranges, 0 to 10 and 0.9 to 10.7. Filling shows them as they
    // are and leaves the key requests standing for a later reading pass.
    owner.halfDistance = 50;
    owner.samples = -20;
    owner.Track("Fog Half Distance")->SetFlags(QorController::kFlagKeyOnChange | QorController::kFlagKeyOnExchange);
    exchange.SetReading(false);
    owner.table.DoDataExchange(exchange);
    EXPECT_EQ(exchange.texts[1001], "50");
    EXPECT_EQ(exchange.texts[1008], "-20");
    EXPECT_EQ(owner.halfDistance, 50.0);
    EXPECT_EQ(owner.Track("Fog Half Distance")->GetKeyCount(), 0);
    EXPECT_EQ(owner.Track("Fog Half Distance")->GetFlags(),
              QorController::kFlagKeyOnChange | QorController::kFlagKeyOnExchange);
    EXPECT_EQ(AnimationUpdates(), 0);
}

TEST_F(Exchange, BoolReadsTheCheckState) {
    exchange.checks[1007] = 0;
    exchange.SetReading(true);
    owner.table.DoDataExchangeControl(exchange, 1007);
    EXPECT_EQ(owner.visible, 0);
    EXPECT_EQ(exchange.attached, (std::vector<std::string>{"check 1007"}));
    EXPECT_EQ(exchange.lastController, owner.Track("Visible"));
}

TEST_F(Exchange, IntRangeBeyondIntsIsSafe) {
    // Limits of 1e12 do not fit an int32_t, and casting such a double is undefined in C++, so the
    // range must be limited before it is used as ints. 2000000000 is below the int limit of
    // 2147483647 and has to pass unchanged.
    auto* wide =
        new QorController("Wide", QorController::kTypeInt, 2000, 0, &owner.samples, 0, 0, 0, 1, -1e12, 1e12, 0);
    owner.table.Add(wide);
    Read(2000, "2000000000");
    EXPECT_EQ(owner.samples, 2000000000);
    Read(2000, "-2000000000");
    EXPECT_EQ(owner.samples, -2000000000);
}

// An edit request set by the interface is consumed by the next reading exchange: the key is set
// at the current time, the value shown again and one update message sent.
TEST_F(Exchange, KeyRequestedByTheEditIsSetWhenReading) {
    // Auto-key has to be on, since RequestKeyOnChange sets no request without it.
    core_test::AnimationTimeGuard time(7, true);
    struct Case {
        int32_t id;
        const char* track;
        const char* typed;
        double keyed;
    };
    int messages = 0;
    // The typed 12 on the distance track is keyed as 10: the value is clamped before the key is
    // set.
    for (const Case& c : {Case{1001, "Fog Half Distance", "12", 10.0}, Case{1003, "Background Color.Red", "0.5", 0.5},
                          Case{1008, "Samples", "3", 3.0}, Case{1010, "Mode", "42", 42.0}}) {
        QorController* track = owner.Track(c.track);
        track->RequestKeyOnChange();
        exchange.shown[c.id] = 0;
        Read(c.id, c.typed);
        ASSERT_EQ(track->GetKeyCount(), 1) << c.track;
        EXPECT_EQ(track->GetKey(0)->GetTime(), 7.0f);
        EXPECT_EQ(track->GetKey(0)->GetValue(), c.keyed) << c.track;
        EXPECT_EQ(track->GetFlags() & QorController::kFlagKeyOnChange, 0u);
        EXPECT_GE(exchange.shown[c.id], 1) << c.track;
        EXPECT_EQ(AnimationUpdates(), ++messages);
        EXPECT_EQ(LastSender(), "QorAnimatable");
        // Consumed: a second reading sets no further key.
        Read(c.id, c.typed);
        EXPECT_EQ(AnimationUpdates(), messages);
    }

    owner.Track("Visible")->RequestKeyOnChange();
    // The check says 1 and the field 0; a key of 1 shows that the control was read before the key
    // was set. The text passed to Read plays no part for a bool.
    exchange.checks[1007] = 1;
    owner.visible = 0;
    Read(1007, "");
    ASSERT_EQ(owner.Track("Visible")->GetKeyCount(), 1);
    EXPECT_EQ(owner.Track("Visible")->GetKey(0)->GetValue(), 1.0);
    EXPECT_EQ(AnimationUpdates(), ++messages);
}

TEST_F(Exchange, KeyRequestedByTheSliderIsSetWhenReading) {
    core_test::AnimationTimeGuard time(3, true);
    QorParameterControl slider;
    owner.table.BindSpinner(1004, &slider, 0.01, 0.1);
    QorController* track = owner.Track("Background Color.Red");
    // The slider wrote the variable directly and asked for a key.
    owner.backgroundRed = 0.75f;
    track->RequestKeyOnExchange();
    exchange.texts[1003] = "0.75";
    exchange.SetReading(true);
    owner.table.DoDataExchange(exchange);
    EXPECT_EQ(exchange.lastSlider, nullptr); // the last slider attached is another track's, unbound
    ASSERT_EQ(track->GetKeyCount(), 1);
    EXPECT_EQ(track->GetKey(0)->GetTime(), 3.0f);
    EXPECT_EQ(track->GetKey(0)->GetValue(), 0.75);
    EXPECT_EQ(track->GetFlags(), 0u);
    EXPECT_EQ(AnimationUpdates(), 1);

    exchange.SetReading(false);
    // Asking for the edit's id alone also attaches the slider of the same track, so the bound one
    // is now the last.
    owner.table.DoDataExchangeControl(exchange, 1003);
    EXPECT_EQ(exchange.lastSlider, &slider);
}

// The commit of one field: a reading pass that takes one control only.
class OneFieldExchange : public ScriptedExchange {
public:
    // A pass consults this for each control; for a refused id it neither reads the text nor rounds
    // the value nor uses up a key request.
    bool Takes(int32_t id) const override { return id == taken; }
    int32_t taken = 0;
};

TEST_F(Exchange, APassTakingOneControlReadsItAloneAndLeavesTheOthersUnroundedWithTheirKeyRequests) {
    core_test::AnimationTimeGuard time(2, true);
    OneFieldExchange one;
    owner.halfDistance = 1.23456;
    owner.backgroundRed = 0.123456f;
    QorController* red = owner.Track("Background Color.Red");
    red->RequestKeyOnChange();
    one.texts = {{1001, "4.5"}, {1003, "0.9"}, {1008, "7"}};
    one.taken = 1008;
    one.SetReading(true);
    owner.table.DoDataExchange(one);
    EXPECT_EQ(owner.samples, 7);
    EXPECT_EQ(owner.halfDistance, 1.23456);
    EXPECT_EQ(owner.backgroundRed, 0.123456f);
    EXPECT_EQ(red->GetKeyCount(), 0);
    EXPECT_NE(red->GetFlags() & QorController::kFlagKeyOnChange, 0u);
    EXPECT_EQ(AnimationUpdates(), 0);
    // The filling pass after it shows every track.
    one.SetReading(false);
    owner.table.DoDataExchange(one);
    EXPECT_EQ(one.texts[1001], "1.235");
}

TEST_F(Exchange, UnboundTrackIsAttachedButNotExchanged) {
    QorAnimatable table;
    table.Add(new QorController("Loose", QorController::kTypeDouble, 3000, 3001, nullptr, 0, 0, 0, 1, 0, 1, 0));
    // Both request flags are set by hand. Without a variable there is no value to key, so the pass
    // must attach the controls and stop there.
    table.GetAt(0)->SetFlags(QorController::kFlagKeyOnChange | QorController::kFlagKeyOnExchange);
    exchange.texts[3000] = "0.5";
    exchange.SetReading(true);
    table.DoDataExchange(exchange);
    EXPECT_EQ(exchange.attached, (std::vector<std::string>{"slider 3001", "edit 3000"}));
    EXPECT_EQ(table.GetAt(0)->GetKeyCount(), 0);
}

TEST_F(Exchange, NullExchangeChangesNothing) {
    owner.Track("Samples")->RequestKeyOnChange(); // auto-key off: no request
    QorNullControlExchange reading(true);
    owner.table.DoDataExchange(reading);
    EXPECT_EQ(owner.halfDistance, 10.0);
    EXPECT_EQ(owner.samples, 4);
    EXPECT_EQ(owner.backgroundRed, 0.5f);
    EXPECT_EQ(AnimationUpdates(), 0);
}

} // namespace
