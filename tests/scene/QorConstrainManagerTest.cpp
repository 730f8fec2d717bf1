// The constraint list of a node: ids, order, messages, its chunk and the kinds' chunks (golden
// bytes, round trips, skipped and damaged entries, seeded fuzz), copies, undo arming and picks.

#include "scene/ConstrainTestSupport.h"

#include "core/ChunkTestSupport.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "scene/QorConstrainCurve.h"
#include "scene/QorConstrainHistory.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorConstrainLockXForm.h"
#include "scene/QorConstrainNodeAverage.h"
#include "scene/QorConstrainNodeDistance.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scene/QorStructGlobal.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using chunk_test::F64At;
using chunk_test::I32At;
using chunk_test::SaveBytes;
using chunk_test::View;
using constrain_test::ConstrainScene;
using constrain_test::ResultMaker;
using constrain_test::ScriptedPicker;
using curve_test::P;
using vantor_test::Hex;

using ConstrainList = ConstrainScene;

// Ids in list order. As this is also the order of evaluation, the tests compare the whole vector
// and not just which ids are present.
std::vector<int32_t> ConstrainIds(const QorConstrainManager& manager) {
    std::vector<int32_t> ids;
    for (int i = 0; i < manager.GetCount(); ++i)
        ids.push_back(manager.GetAt(i)->GetId());
    return ids;
}

// Ids follow the order of insertion, not the place in the list: the third constraint goes to the
// front, and the list reads 3, 1, 2. The order of removing and announcing matters to listeners,
// which can still find the constraint when the message arrives.
TEST_F(ConstrainList, InsertGivesIdsAndAnnouncesRemoveAnnouncesFirst) {
    QorWorldNode* node = Add("Node");
    QorConstrainManager& list = node->GetConstraints();
    auto* a = Constrain<QorConstrainLockPosition>(node);
    auto* b = Constrain<QorConstrainNodeDistance>(node);
    QorConstrain* c = QorConstrainNodeAverage::Create(&list);
    // Create leaves the constraint outside the list; Insert gives it its id and its place and
    // sends the message.
    list.Insert(c, 0);
    EXPECT_EQ(ConstrainIds(list), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(list.FindById(2), b);
    EXPECT_EQ(list.FindById(7), nullptr);
    // With three members the valid indices are 0 to 2; the one past the end and a negative one
    // both give null.
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    // The list's own reference is the only one, so a removal would free the constraint unless
    // somebody else holds it.
    EXPECT_EQ(a->GetRefCount(), 1);
    // Three equal messages are expected, since the data names the owning node and not the
    // constraint that was added.
    const std::vector<vantor_test::SentMessage> added(
        3, {"QorConstrainManager", QOR_MESSAGE_CONSTRAIN_ADDED, 255, node->GetId()});
    EXPECT_EQ(bus.Of(QOR_MESSAGE_CONSTRAIN_ADDED), added);

    // Starting at -1 separates "never announced" from a list that was already empty. The count of
    // 3 read inside the handler proves that the message is sent before the entry is taken out.
    int countWhenAnnounced = -1;
    bus.onMessage = [&](int32_t id, int32_t, intptr_t) {
        if (id == QOR_MESSAGE_CONSTRAIN_DELETED)
            countWhenAnnounced = list.GetCount();
    };
    // The extra reference keeps the constraint alive through the first Remove. The second Remove,
    // for a constraint no longer in the list, uses that reference up, so it must not be touched
    // afterwards.
    a->AddRef();
    list.Remove(a);
    EXPECT_EQ(countWhenAnnounced, 3);
    EXPECT_EQ(ConstrainIds(list), (std::vector<int32_t>{3, 2}));
    // Not a member: nothing announced, but the reference passed is still released.
    bus.messages.clear();
    list.Remove(a);
    EXPECT_TRUE(bus.Of(QOR_MESSAGE_CONSTRAIN_DELETED).empty());
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    // The messages were cleared above, so these two belong to RemoveAll, one for each remaining
    // member.
    EXPECT_EQ(bus.Of(QOR_MESSAGE_CONSTRAIN_DELETED).size(), 2u);
}

TEST_F(ConstrainList, MovesStopAtTheEnds) {
    QorWorldNode* node = Add("Node");
    QorConstrainManager& list = node->GetConstraints();
    QorConstrain* only = Constrain<QorConstrainLockPosition>(node);
    // With a single member both moves are at an end of the list and must leave it as it is.
    list.MoveUp(only);
    list.MoveDown(only);
    EXPECT_EQ(ConstrainIds(list), std::vector<int32_t>{1});
    QorConstrain* second = Constrain<QorConstrainLockPosition>(node);
    QorConstrain* third = Constrain<QorConstrainLockPosition>(node);
    // Each row starts from the order the previous one left, so rows cannot be reordered or dropped
    // alone. The first two push against the ends; then the third constraint goes up, 1 3 2, the
    // first goes down, 3 1 2, and the last two rows move the second up and back again.
    const struct {
        QorConstrain* constraint;
        bool up;
        std::vector<int32_t> order;
    } steps[] = {
        {only, true, {1, 2, 3}},  {third, false, {1, 2, 3}}, {third, true, {1, 3, 2}},
        {only, false, {3, 1, 2}}, {second, true, {3, 2, 1}}, {second, false, {3, 1, 2}},
    };
    for (const auto& step : steps) {
        if (step.up)
            list.MoveUp(step.constraint);
        else
            list.MoveDown(step.constraint);
        EXPECT_EQ(ConstrainIds(list), step.order);
    }
    bus.messages.clear();
    list.MoveUp(third);
    EXPECT_TRUE(bus.messages.empty()) << "moves announce nothing";
}

// A Nodes Midpoint has no parameters, so its whole chunk can be written out.
TEST_F(ConstrainList, GoldenBytesOfAListWithANodesMidpoint) {
    // The order in which nodes are added fixes their ids, and the source's id is written into the
    // bytes.
    QorWorldNode* node = Add("Node");
    QorWorldNode* source = Add("Source");
    auto* midpoint = Constrain<QorConstrainNodeAverage>(node);
    midpoint->AddSource(source->GetId());
    midpoint->GetSource(0)->weight = 2.5;
    midpoint->SetSelectedSource(0);
    midpoint->SetAxisFilter(QorConstrain::kTranslateY, false);
    // The link id and the node id are both stored, so the two assertions come first: if the scene
    // hands out other ids, the test stops here instead of failing on a long byte dump.
    const int32_t linkId = midpoint->GetSource(0)->link.linkId;
    ASSERT_EQ(linkId, 1);
    ASSERT_EQ(source->GetId(), 3);
    // Tag and version take two bytes each, and a length counts its own header. From the inside
    // out: the base is 32 bytes; the constraint is 8 + 32 + 1 + 12 + 9 = 62 (0x3E); the midpoint
    // is 8 + 62 + 24 = 94 (0x5E); the list is 12 + 8 + 94 = 114 (0x72).
    const std::vector<uint8_t> expected = Hex("10 40 00 00 72 00 00 00 01 00 00 00" // list: count 1
                                              "01 00 00 00 05 01 00 00"             // id 1, type 261
                                              "25 40 00 00 5E 00 00 00"             // Nodes Midpoint
                                              "00 40 00 00 3E 00 00 00"             // constraint
                                              "10 10 00 00 20 00 00 00 0E 00 00 00" // base, name
                                              "4E 6F 64 65 73 20 4D 69 64 70 6F 69 6E 74"
                                              "01 00 00 00 00 01"                     // id, hidden, persistent
                                              "01"                                    // enabled
                                              "00 90 00 00 0C 00 00 00 00 00 00 00"   // no parameters
                                              "01 01 01 01 01 01 01 01 01"            // filter
                                              "01 00 00 00 01 00 00 00 03 00 00 00"   // count, link, node
                                              "00 00 00 00 00 00 04 40 00 00 00 00"); // weight, selected
    // The filter byte of Y is clear.
    std::vector<uint8_t> withFilter = expected;
    // The offset adds up what lies before the filter: list header 12, id and type 8, midpoint
    // header 8, constraint header 8, base 32, enabled flag 1, parameter chunk 12. The last 1 steps
    // from X to Y, giving byte 82.
    withFilter[12 + 8 + 8 + 8 + 32 + 1 + 12 + 1] = 0;
    EXPECT_EQ(SaveBytes(node->GetConstraints()), withFilter);
}

// Every kind: its chunk's tag, length and fields after the constraint chunk, and a load into
// another node's list that saves the same bytes again.
TEST_F(ConstrainList, EveryKindRoundTrips) {
    // The parameters set here differ from their defaults where a later check reads them back, so a
    // field that was skipped on loading would show.
    QorWorldNode* target = Add("Target", 3, 0, 0);
    QorWorldNode* node = Add("Node", 1, 2, 3);
    auto* xform = Constrain<QorConstrainLockXForm>(node);
    xform->SetValue(QorConstrain::kRotateY, 45.0);
    auto* position = Constrain<QorConstrainLockPosition>(node);
    position->SetPosition(-1, -2, -3);
    auto* curve = Constrain<QorConstrainCurve>(node);
    curve->SetPosition(25);
    curve->SetCurve(target->GetId());
    auto* offset = Constrain<QorConstrainNodeOffset>(node);
    offset->SetOffset(4, 5, 6);
    offset->SetLocalOffset(true);
    offset->SetTarget(target->GetId());
    auto* distance = Constrain<QorConstrainNodeDistance>(node);
    distance->SetDistance(2.5);
    // Disabled and without a target, so that the flag and an unlinked constraint are part of the
    // round trip too.
    distance->SetEnabled(false);
    auto* midpoint = Constrain<QorConstrainNodeAverage>(node);
    midpoint->AddSource(target->GetId());
    // Adding the same node twice gives two entries; the list of sources does not merge duplicates.
    midpoint->AddSource(target->GetId());

    // The fields column counts the bytes outside the constraint chunk, including the kind's 8-byte
    // header. Lock XForm has 8 + 9 * 8 = 80 and Lock Position 8 + 3 * 8 = 32. The midpoint has its
    // header, count and selection in 16 bytes and 16 more for each of its two sources.
    const struct {
        QorConstrain* constraint;
        uint16_t tag;
        int32_t typeCode;
        int32_t fields;
        double lastDouble;
    } kinds[] = {
        {xform, 0x4020, 256, 80, 1.0},  {position, 0x4021, 257, 32, -3.0}, {curve, 0x4024, 258, 24, 25.0},
        {offset, 0x4022, 259, 41, 6.0}, {distance, 0x4023, 260, 24, 2.5},  {midpoint, 0x4025, 261, 16 + 32, 1.0},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.constraint->GetName().ToStdString());
        const std::vector<uint8_t> bytes = SaveBytes(*k.constraint);
        EXPECT_EQ(bytes[0] | bytes[1] << 8, k.tag);
        EXPECT_EQ(I32At(bytes, 4), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(bytes[8] | bytes[9] << 8, 0x4000);
        // The constraint chunk begins at byte 8, right after the kind's header, so its tag is at 8
        // and its length at 12.
        const int32_t base = I32At(bytes, 12);
        EXPECT_EQ(static_cast<int32_t>(bytes.size()), base + k.fields);
        EXPECT_EQ(k.constraint->GetTypeId(), k.typeCode);
        // In most kinds the last double ends the chunk. Node Offset has its one-byte local flag
        // after it, and the midpoint its four-byte selection, so there the double starts 9 or 12
        // bytes from the end.
        const size_t lastDouble = k.tag == 0x4022   ? bytes.size() - 9
                                  : k.tag == 0x4025 ? bytes.size() - 12
                                                    : bytes.size() - 8;
        EXPECT_EQ(F64At(bytes, lastDouble), k.lastDouble);
    }

    const std::vector<uint8_t> saved = SaveBytes(node->GetConstraints());
    QorWorldNode* other = Add("Other");
    QorConstrainManager& loaded = other->GetConstraints();
    // Load returns the offset just past the chunk; anything else here would make a reader of
    // several chunks go on from the wrong place.
    ASSERT_EQ(loaded.Load(View(saved), 0), static_cast<int>(saved.size()));
    ASSERT_EQ(loaded.GetCount(), 6);
    // Equal bytes cover ids, order, flags, links and parameters at once; the checks below read a
    // few of them through the objects as well.
    EXPECT_EQ(SaveBytes(loaded), saved);
    EXPECT_EQ(ConstrainIds(loaded), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(loaded.GetAt(4)->IsEnabled());
    EXPECT_EQ(static_cast<QorConstrainLockXForm*>(loaded.GetAt(0))->GetValue(QorConstrain::kRotateY), 45.0);
    EXPECT_TRUE(static_cast<QorConstrainNodeOffset*>(loaded.GetAt(3))->IsLocalOffset());
    EXPECT_EQ(static_cast<QorConstrainNodeAverage*>(loaded.GetAt(5))->GetSourceCount(), 2);
    // The loaded tracks drive the loaded fields.
    QorController* track = loaded.GetAt(1)->GetAnimatable().Find("Position Y");
    ASSERT_NE(track, nullptr);
    double value = 0.0;
    // A track reads through to a variable of its constraint. Getting -2 shows that loading left
    // the track bound to the loaded constraint's own position.
    ASSERT_TRUE(track->ReadVariable(value));
    EXPECT_EQ(value, -2.0);
}

// The names serve as lookup keys for Find, and their order is the order of the table, so both are
// fixed here. The midpoint's empty list agrees with the empty parameter chunk in the golden bytes.
TEST_F(ConstrainList, ParameterTablesOfTheKinds) {
    QorWorldNode* node = Add("Node");
    const struct {
        QorConstrain* constraint;
        std::vector<const char*> names;
    } kinds[] = {
        {Constrain<QorConstrainLockXForm>(node),
         {"Translate X", "Translate Y", "Translate Z", "Rotate X", "Rotate Y", "Rotate Z", "Scale X", "Scale Y",
          "Scale Z"}},
        {Constrain<QorConstrainLockPosition>(node), {"Position X", "Position Y", "Position Z"}},
        {Constrain<QorConstrainCurve>(node), {"Position"}},
        {Constrain<QorConstrainNodeOffset>(node), {"Offset X", "Offset Y", "Offset Z", "Local Offset"}},
        {Constrain<QorConstrainNodeDistance>(node), {"Distance"}},
        {Constrain<QorConstrainNodeAverage>(node), {}},
    };
    for (const auto& k : kinds) {
        const QorAnimatable& table = k.constraint->GetAnimatable();
        // An assertion and not an expectation, because the loop below indexes the table by the
        // expected count.
        ASSERT_EQ(table.GetCount(), static_cast<int32_t>(k.names.size()));
        for (size_t i = 0; i < k.names.size(); ++i)
            EXPECT_EQ(table.GetAt(static_cast<int>(i))->GetName(), QorString(k.names[i]));
    }
    // A few rows by their ids, ranges and colours.
    const QorController* scaleY = kinds[0].constraint->GetAnimatable().Find("Scale Y");
    EXPECT_EQ(scaleY->GetEditControlId(), 1206);
    EXPECT_EQ(scaleY->GetSliderControlId(), 1539);
    EXPECT_EQ(scaleY->GetMinimum(), 0.0);
    EXPECT_EQ(scaleY->GetDefault(), 1.0);
    EXPECT_EQ(scaleY->GetColor().g, 1.0f);
    // The one switch among the parameters: its type is bool and its slider id is 0, while the
    // numeric rows checked here have a slider.
    const QorController* local = kinds[3].constraint->GetAnimatable().Find("Local Offset");
    EXPECT_EQ(local->GetValueType(), QorController::kTypeBool);
    EXPECT_EQ(local->GetSliderControlId(), 0);
    EXPECT_EQ(local->GetColor().r, 0.0f);
    const QorController* distance = kinds[4].constraint->GetAnimatable().Find("Distance");
    EXPECT_EQ(distance->GetEditControlId(), 2014);
    EXPECT_EQ(distance->GetSliderControlId(), 2004);
    EXPECT_EQ(distance->GetMaximum(), 1000000.0);
    EXPECT_EQ(distance->GetColor().r, 1.0f);
}

// Loading has to create the right class from the stored code before the class can read its own
// chunk. The casts check the class itself, which a code returned by GetTypeId would not prove.
TEST_F(ConstrainList, StoredTypeCodesRebuildTheirKindsInFileOrder) {
    QorWorldNode* node = Add("Node");
    auto* curve = Constrain<QorConstrainCurve>(node);
    auto* lock = Constrain<QorConstrainLockPosition>(node);
    // The higher id is given to the first entry, so a next id taken from the last entry read, 3,
    // would be told apart from one taken from the highest, 8.
    curve->SetId(8);
    lock->SetId(3);
    const std::vector<uint8_t> saved = SaveBytes(node->GetConstraints());
    // The list header takes 12 bytes and the first entry's id four more, so its type code sits at
    // byte 16.
    EXPECT_EQ(I32At(saved, 16), 258);

    QorWorldNode* other = Add("Other");
    bus.messages.clear();
    ASSERT_EQ(other->GetConstraints().Load(View(saved), 0), static_cast<int>(saved.size()));
    EXPECT_NE(dynamic_cast<QorConstrainCurve*>(other->GetConstraints().GetAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<QorConstrainLockPosition*>(other->GetConstraints().GetAt(1)), nullptr);
    EXPECT_EQ(ConstrainIds(other->GetConstraints()), (std::vector<int32_t>{8, 3}));
    // Loading announces each constraint it adds, as Insert does.
    EXPECT_EQ(bus.Of(QOR_MESSAGE_CONSTRAIN_ADDED).size(), 2u);
    // The next id passes the loaded ones: a third constraint gets an id of its own.
    Constrain<QorConstrainNodeDistance>(other);
    // The new id is 8 + 1 = 9, although the entry just before it has 3.
    EXPECT_EQ(ConstrainIds(other->GetConstraints()), (std::vector<int32_t>{8, 3, 9}));
}

TEST_F(ConstrainList, AnUnknownTypeIsSkippedAndReportedAndTheRestLoads) {
    QorWorldNode* node = Add("Node");
    Constrain<QorConstrainLockPosition>(node);
    Constrain<QorConstrainNodeDistance>(node);
    std::vector<uint8_t> saved = SaveBytes(node->GetConstraints());
    // This replaces the first entry's type code and leaves its id and chunk intact, so the chunk's
    // length can still lead the reader to the second entry.
    chunk_test::PutU32(saved, 16, 999);
    QorWorldNode* other = Add("Other");
    ASSERT_EQ(other->GetConstraints().Load(View(saved), 0), static_cast<int>(saved.size()));
    // The entry that did load keeps its stored 2; it is not renumbered to fill the gap.
    EXPECT_EQ(ConstrainIds(other->GetConstraints()), std::vector<int32_t>{2});
    // The skipped code is kept for the caller, because the return value is the same as for a
    // complete load.
    EXPECT_EQ(other->GetConstraints().GetSkippedTypeCodes(), std::vector<int32_t>{999});
    EXPECT_EQ(other->GetConstraints().GetNextId(), 3);
}

TEST_F(ConstrainList, DamagedListsChangeNothing) {
    QorWorldNode* node = Add("Node");
    Constrain<QorConstrainLockPosition>(node);
    Constrain<QorConstrainLockPosition>(node);
    const std::vector<uint8_t> good = SaveBytes(node->GetConstraints());
    // The start of the second entry, where its id is stored. The first entry begins at 12 with 8
    // bytes of id and type; its chunk starts at 20 and has its length at 24.
    const size_t second = 12 + 8 + static_cast<size_t>(I32At(good, 24));
    // Each row spoils one thing. Both entries get id 1; an id of 0x7FFFFFFF leaves no higher
    // number for the next constraint; a count of 3 claims more than the two entries present; the
    // last eight bytes are the second lock's Z position; and the last row ends the data before the
    // stored length does.
    const struct {
        const char* fault;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"an id stored twice", [&](std::vector<uint8_t>& b) { chunk_test::PutU32(b, second, 1); }},
        {"the highest id", [&](std::vector<uint8_t>& b) { chunk_test::PutU32(b, second, 0x7FFFFFFF); }},
        {"a count beyond the chunk", [](std::vector<uint8_t>& b) { chunk_test::PutU32(b, 8, 3); }},
        {"a position that is not a number",
         [](std::vector<uint8_t>& b) { chunk_test::PutF64(b, b.size() - 8, std::nan("")); }},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        QorWorldNode* other = Add("Other");
        // The receiving list gets a constraint of its own first. A failing load must leave it
        // there under id 1, so nothing may be replaced or announced before the whole chunk has
        // been read and found good.
        Constrain<QorConstrainNodeAverage>(other);
        bus.messages.clear();
        EXPECT_EQ(other->GetConstraints().Load(View(bytes), 0), QOR_LOAD_FAILED);
        EXPECT_EQ(ConstrainIds(other->GetConstraints()), std::vector<int32_t>{1});
        EXPECT_TRUE(bus.Of(QOR_MESSAGE_CONSTRAIN_ADDED).empty());
    }
    // Another tag or version is passed over by its length.
    QorConstrainManager list;
    // The tag is the list's own and the version is 1 instead of 0. The count of 7 has no entries
    // behind it, so treating this as a known version would fail instead of returning 12.
    EXPECT_EQ(list.Load(View(Hex("10 40 01 00 0C 00 00 00 07 00 00 00")), 0), 12);
    EXPECT_EQ(list.GetCount(), 0);
}

// Seeded damage of a list holding every kind: each load ends inside the buffer or fails, and
// what loads can be evaluated, saved and copied.
TEST_F(ConstrainList, FuzzedListsLoadOrFailCleanly) {
    QorWorldNode* target = Add("Target", 3, 0, 0);
    QorWorldNode* node = Add("Node");
    Constrain<QorConstrainLockXForm>(node);
    Constrain<QorConstrainLockPosition>(node);
    // The kinds that can hold a link get one here, so the damage also hits stored link and node
    // ids.
    Constrain<QorConstrainCurve>(node)->SetCurve(target->GetId());
    Constrain<QorConstrainNodeOffset>(node)->SetTarget(target->GetId());
    Constrain<QorConstrainNodeDistance>(node)->SetTarget(target->GetId());
    Constrain<QorConstrainNodeAverage>(node)->AddSource(target->GetId());
    const std::vector<uint8_t> good = SaveBytes(node->GetConstraints());
    // A fixed seed makes each run repeat the same damage, so a failing round can be reproduced.
    std::mt19937 random(0x4010u);
    for (int round = 0; round < 600; ++round) {
        // Each round starts from the good bytes again, so damage does not build up from one round
        // to the next.
        std::vector<uint8_t> bytes = good;
        chunk_test::Damage(bytes, random);
        QorWorldNode* other = Add("Fuzzed");
        const int end = other->GetConstraints().Load(View(bytes), 0);
        EXPECT_LE(end, static_cast<int>(bytes.size()));
        // No result is checked for the update, the save and the clone: what was accepted, or left
        // after a failed load, only has to get through them.
        other->UpdateTransform();
        std::vector<uint8_t> again = SaveBytes(other->GetConstraints());
        // The clone has no parent and so no owner. The deleter takes a reference and drops it
        // again, which frees the node at the end of the round, after the loaded node has left the
        // scene.
        std::unique_ptr<QorWorldNode, void (*)(QorWorldNode*)> copy(other->Clone(), [](QorWorldNode* n) {
            n->AddRef();
            n->Release();
        });
        // Without this the target would gather followers from all 600 rounds.
        world.GetRoot()->RemoveChildById(other->GetId(), true);
    }
}

// Removing the first constraint and adding another leaves the ids 2, 3 and 4. The gap matters: a
// copy that numbered its constraints afresh would get 1, 2 and 3.
TEST_F(ConstrainList, ACopiedNodeKeepsTheIdsAndTargets) {
    QorWorldNode* target = Add("Target", 5, 0, 0);
    QorWorldNode* node = Add("Node");
    auto* offset = Constrain<QorConstrainNodeOffset>(node);
    offset->SetTarget(target->GetId());
    auto* midpoint = Constrain<QorConstrainNodeAverage>(node);
    midpoint->AddSource(target->GetId());
    midpoint->SetSelectedSource(0);
    auto* lock = Constrain<QorConstrainLockPosition>(node);
    lock->SetEnabled(false);
    node->GetConstraints().Remove(offset);
    Constrain<QorConstrainNodeOffset>(node)->SetTarget(target->GetId());
    ASSERT_EQ(ConstrainIds(node->GetConstraints()), (std::vector<int32_t>{2, 3, 4}));

    QorWorldNode* copy = node->Clone();
    // The copy joins the same scene before its links are followed to their targets.
    world.GetRoot()->AddChild(copy);
    QorConstrainManager& copied = copy->GetConstraints();
    EXPECT_EQ(ConstrainIds(copied), (std::vector<int32_t>{2, 3, 4}));
    // The counter is copied too, so the next constraint on either node gets the same id.
    EXPECT_EQ(copied.GetNextId(), node->GetConstraints().GetNextId());
    EXPECT_FALSE(copied.GetAt(1)->IsEnabled());
    auto* copiedMidpoint = static_cast<QorConstrainNodeAverage*>(copied.GetAt(0));
    EXPECT_EQ(copiedMidpoint->GetSourceCount(), 1);
    EXPECT_EQ(copiedMidpoint->GetSelectedSource(), 0);
    EXPECT_EQ(copiedMidpoint->GetSource(0)->link.GetTarget(copy), target);
    EXPECT_EQ(static_cast<QorConstrainNodeOffset*>(copied.GetAt(2))->GetTargetNode(), target);
    // The midpoint and then the offset both lead to the target at (5, 0, 0). The lock between them
    // is disabled in the copy as well, or its flag would have been lost.
    Place(copy, 0, 9, 9);
    ExpectAt(copy, 5, 0, 0);
    // Copying again over the copy keeps its links whole.
    copy->CopyFrom(*node);
    EXPECT_EQ(static_cast<QorConstrainNodeOffset*>(copy->GetConstraints().GetAt(2))->GetTargetNode(), target);
    // Two links come from the node and two from its copy. The removed offset and the links that
    // the second copying replaced must be gone, or the count would be higher.
    EXPECT_EQ(target->GetDependencies().GetIncomingCount(), 4);
}

// A record holds a copy of the constraint's state, so later changes to the live one do not alter
// it. The copy must not hold a link of its own: it keeps the target's node id, with -1 as its link
// id.
TEST_F(ConstrainList, RecordUndoPushesACopyUnlessSuppressed) {
    QorHistoryManager history(nullptr);
    // The pointer is shared by all constraints and points at a local object, so it is set back to
    // null at the end of the test.
    QorConstrain::SetHistoryManager(&history);
    QorWorldNode* target = Add("Target");
    QorWorldNode* node = Add("Node");
    auto* distance = Constrain<QorConstrainNodeDistance>(node);
    distance->SetTarget(target->GetId());
    distance->SetDistance(4.0);
    distance->RecordUndo();
    ASSERT_EQ(history.GetUndoCount(), 1);
    const QorHistoryRecord* record = history.GetUndoAt(0);
    EXPECT_EQ(record->GetKind(), 41);
    EXPECT_EQ(record->GetDescription(), QorString("Constrain Change - Node Distance"));
    EXPECT_EQ(record->GetTarget(), node);
    // The constraint's id is stored twice in the record, once among its ids and once among its
    // integers.
    EXPECT_EQ(record->GetId(0), distance->GetId());
    EXPECT_EQ(record->GetInt(0), distance->GetId());
    const auto* copy = dynamic_cast<const QorConstrainNodeDistance*>(record->GetConstrain(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsHidden());
    EXPECT_EQ(copy->GetLink().linkId, -1);
    EXPECT_EQ(copy->GetLink().nodeId, target->GetId());
    EXPECT_EQ(copy->GetDistance(), 4.0);

    // The suppression lasts for one call. The first RecordUndo is swallowed and the count stays at
    // 1; the second records again and makes it 2.
    distance->SuppressNextUndo();
    distance->RecordUndo();
    EXPECT_EQ(history.GetUndoCount(), 1);
    distance->RecordUndo();
    EXPECT_EQ(history.GetUndoCount(), 2);
    // Clearing frees the copies held by the records, and this must not undo the live constraint's
    // link to its target.
    history.Clear();
    // Dropping the records took nothing from the live constraint.
    EXPECT_EQ(distance->GetTargetNode(), target);
    QorConstrain::SetHistoryManager(nullptr);
}

// Picks need the editing state and the undo history that the constraints reach through static
// pointers. Members are built before the constructor's body runs and destroyed after the
// destructor's, so the pointers are valid while set and are null again before the scene's nodes
// go.
class ConstrainPicks : public ConstrainScene {
protected:
    ConstrainPicks() {
        QorStructGlobal::SetGlobal(&editing);
        QorConstrain::SetHistoryManager(&history);
    }
    ~ConstrainPicks() override {
        QorConstrain::SetHistoryManager(nullptr);
        QorStructGlobal::SetGlobal(nullptr);
    }
    // Its pickRequest tells a constraint which kind of pick is under way; the test sets it before
    // each pick.
    QorStructGlobal editing;
    QorHistoryManager history{nullptr};
    // Stands in for a view: the node put into it is what lies under the picked point.
    ScriptedPicker view;
};

TEST_F(ConstrainPicks, APickedNodeBecomesTheTargetOnce) {
    QorWorldNode* owner = Add("Owner");
    // A descendant moves with its owner, so an owner that followed it would chase its own
    // movement; the pick has to be refused.
    QorWorldNode* child = Add("Child", 0, 0, 0, QorWorldNode::kKindObject, owner);
    QorWorldNode* object = Add("Object", 2, 0, 0);
    QorWorldNode* curves = AddCurvesNode("Curves", ResultMaker::kPolyline, {P(0, 0), P(1, 0)});
    auto* offset = Constrain<QorConstrainNodeOffset>(owner);
    auto* follow = Constrain<QorConstrainCurve>(owner);
    auto* midpoint = Constrain<QorConstrainNodeAverage>(owner);
    auto* lock = Constrain<QorConstrainLockPosition>(owner);

    // The rows share their constraints, so the order counts: refused picks come first and leave
    // nothing behind, and the two source picks come last so that the newest record belongs to the
    // second. Node Offset answers to 0x1101, Curve Follow to 0x1100 and the midpoint to 0x1103.
    const struct {
        const char* what;
        QorConstrain* constraint;
        int32_t mode;
        QorWorldNode* picked;
        bool taken;
    } cases[] = {
        {"another mode", offset, 0x1102, object, false},
        {"nothing under the point", offset, 0x1101, nullptr, false},
        {"the owner", offset, 0x1101, owner, false},
        {"a descendant", offset, 0x1101, child, false},
        {"an object for a curve", follow, 0x1100, object, false},
        {"a lock takes no picks", lock, 0x1101, object, false},
        {"an object", offset, 0x1101, object, true},
        {"a Curves node", follow, 0x1100, curves, true},
        {"a source", midpoint, 0x1103, object, true},
        {"the same source again", midpoint, 0x1103, object, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editing.pickRequest = c.mode;
        view.node = c.picked;
        bus.messages.clear();
        // Taken before the pick, as the records of earlier rows stay in the history.
        const int32_t records = history.GetUndoCount();
        EXPECT_EQ(c.constraint->OnViewPick(&view, 0, 10, 20), c.taken);
        // A refused pick must leave no trace: no record, no message. A taken one leaves exactly
        // one of each.
        EXPECT_EQ(history.GetUndoCount() - records, c.taken ? 1 : 0);
        EXPECT_EQ(bus.Of(QOR_MESSAGE_CONSTRAIN_CHANGED).size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(bus.Of(QOR_MESSAGE_CONSTRAIN_CHANGED)[0].sender, c.constraint->GetBaseName().ToStdString());
            EXPECT_EQ(bus.Of(QOR_MESSAGE_CONSTRAIN_CHANGED)[0].param, 255);
            EXPECT_EQ(bus.Of(QOR_MESSAGE_CONSTRAIN_CHANGED)[0].data, 0);
            // The page's notification of the same change records nothing and re-arms.
            EXPECT_FALSE(c.constraint->IsUndoArmed());
            // The pick has already recorded the change, so this call is swallowed and the count
            // stays one above the start. It also arms the constraint again, so that the next real
            // change is recorded.
            c.constraint->RecordUndo();
            EXPECT_EQ(history.GetUndoCount() - records, 1);
            EXPECT_TRUE(c.constraint->IsUndoArmed());
        }
    }
    // These are the results of the taken picks. The refused ones used other nodes or modes and
    // must not have replaced a target.
    EXPECT_EQ(offset->GetTarget(), object->GetId());
    EXPECT_EQ(follow->GetCurve(), curves->GetId());
    // The same node was picked twice and counts as two sources, as it does with AddSource.
    EXPECT_EQ(midpoint->GetSourceCount(), 2);
    // The undo copy of the second source pick holds the first source, detached.
    const auto* before = dynamic_cast<const QorConstrainNodeAverage*>(history.GetUndoAt(0)->GetConstrain(0));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetSourceCount(), 1);
    EXPECT_EQ(before->GetSource(0)->link.linkId, -1);
}

// The list holds the lock's one reference, so Remove destroys it. The editing state keeps a plain
// pointer to it, which has to be cleared at that moment, or a later edit would use a freed object.
TEST_F(ConstrainPicks, DestroyingTheCurrentConstraintClearsIt) {
    QorWorldNode* node = Add("Node");
    auto* lock = Constrain<QorConstrainLockPosition>(node);
    editing.SetEditingConstrain(lock);
    node->GetConstraints().Remove(lock);
    EXPECT_EQ(editing.GetEditingConstrain(), nullptr);
}

} // namespace
