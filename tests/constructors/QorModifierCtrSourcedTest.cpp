// What every source-taking constructor does alike: its chunk, copies, undo, loading, picks, its
// (absent) script words, and following its source.

#include "constructors/QorModifierCtrBevelNURBS.h"
#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrBevelPoly.h"
#include "constructors/QorModifierCtrCookiePoly.h"
#include "constructors/QorModifierCtrExtrudeNURBS.h"
#include "constructors/QorModifierCtrExtrudePoly.h"
#include "constructors/QorModifierCtrLatheNURBS.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "constructors/QorModifierCtrPlanarPoly.h"

#include "constructors/SourceTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "core/QorDependency.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorModifierStackHistory.h"
#include "scene/QorNodePicker.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorStructGlobal.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using source_test::P;

// One row of expectations per class. The tests below loop over the whole table, so a new row puts
// its class through all of them, and SCOPED_TRACE names the row that failed.
struct SourcedClassRow {
    // Looks up the descriptor and also fixes the chunk tag: the low 16 bits are 0x6000 plus this
    // id, so 0x110 is saved as 0x6110.
    int32_t classId;
    const char* name;
    // Must be found together with recordKind on one entry of the node's surface infos. It need not
    // be unique: the lathe and the planar row both expect "Lathe Body".
    const char* record;
    int32_t recordKind;
    // Number of source slots. The pick test uses an index into pickModes as the slot number, so
    // that list must not be longer than this count.
    int sources;
    // The class's own bytes after the modifier chunk.
    int32_t payload;
    // Position is meaning here: the mode at index 0 fills source 0, the one at index 1 fills
    // source 1. The extrudes therefore list two, such as 0x1012 and 0x1013.
    std::vector<int32_t> pickModes;
    // Compared with the animatable tracks index by index, so the order counts as well as the
    // names. The two extrudes differ in where "Flip Normals" stands.
    std::vector<const char*> parameters;
};

// Built once on the first call and then shared by reference, so callers can hold references to
// rows for the whole test.
const std::vector<SourcedClassRow>& SourcedClasses() {
    static const std::vector<SourcedClassRow> rows = {
        {0x110,
         "Polygonal Lathe (Revolve) Constructor",
         "Lathe Body",
         1,
         1,
         73,
         {0x1010},
         {"Uniform Samples", "In-Between Samples", "Sweep Segments", "Cap Top", "Cap Bottom", "Weld Seams",
          "Flip Normals", "Enable Sweep", "Start Sweep Angle", "End Sweep Angle"}},
        {0x150,
         "NURBS Lathe (Revolve) Constructor",
         "NURBS Lathe Body",
         2,
         1,
         80,
         {0x1020},
         {"Uniform Samples", "In-Between Samples", "Sweep Segments", "Cap Top", "Cap Bottom", "Flip Normals",
          "Enable Sweep", "Start Sweep Angle", "End Sweep Angle"}},
        {0x112,
         "Polygonal Extrude Constructor",
         "Extrude Body",
         1,
         2,
         127,
         {0x1012, 0x1013},
         {"Profile Uniform Samples", "Profile In-Between Samples", "Path Uniform Samples", "Path In-Between Samples",
          "Extrude Distance", "Extrude Segments", "Twist", "Scale", "Always Use Center Pivot", "Weld Seams",
          "Flip Normals"}},
        {0x152,
         "NURBS Extrude Constructor",
         "NURBS Extrude Body",
         2,
         2,
         134,
         {0x1022, 0x1023},
         {"Profile Uniform Samples", "Profile In-Between Samples", "Path Uniform Samples", "Path In-Between Samples",
          "Extrude Distance", "Extrude Segments", "Twist", "Scale", "Flip Normals", "Always Use Center Pivot"}},
        {0x111,
         "Polygonal Planar Constructor",
         "Lathe Body",
         1,
         1,
         51,
         {0x1011},
         {"Uniform Samples", "In-Between Samples", "Flip Normals", "Segment Tessellator", "Optimize Surface",
          "Span Segments"}},
        {0x116,
         "Polygonal Cookie-Cutter Constructor",
         "Surface Body",
         1,
         1,
         91,
         {0x101B},
         {"Uniform Samples", "In-Between Samples", "Bevel Extrude Segments", "Bevel Cap Segments", "Bevel Width",
          "Bevel Depth", "Bevel Extrude Depth", "Planar Flip Normals", "Planar Segment Tessellator",
          "Planar Optimize Surface", "Planar Span Segments", "Top Surface", "Bottom Surface", "Weld Seams",
          "Flip Normals"}},
        {0x114,
         "Polygonal Bevel Constructor",
         "Bevel Body",
         1,
         1,
         88,
         {0x1016},
         {"Uniform Samples", "In-Between Samples", "Extrude Segments", "Cap Segments", "Bevel Width", "Bevel Depth",
          "Bevel Extrude Depth", "Top Side", "Bottom Side", "Weld Seams", "Flip Normals"}},
        {0x154,
         "NURBS Bevel Constructor",
         "NURBS Bevel Body",
         2,
         1,
         95,
         {0x1026},
         {"Uniform Samples", "In-Between Samples", "Extrude Segments", "Cap Segments", "Bevel Width", "Bevel Depth",
          "Bevel Extrude Depth", "Top Side", "Bottom Side", "Flip Normals"}},
    };
    return rows;
}

// Adds to the source fixture a way to put one constructor of a given class alone on the node's
// stack, and a curve node that suits every row as a source.
class Sourced : public source_test::SourceFixture {
protected:
    // Clearing the stack first destroys the constructor of the row before, together with its
    // links, so link counts start from zero. The stack owns the returned pointer, which is dead
    // after the next Make or Clear. With a null source the constructor is still evaluated, which
    // is how the empty case is tested.
    QorModifierCtrSourced* Make(const SourcedClassRow& row, QorWorldNode* source) {
        node->GetStack().Clear();
        const QorModifierDescriptor* descriptor = Descriptor(row.classId);
        auto* ctor = dynamic_cast<QorModifierCtrSourced*>(descriptor->Create(&node->GetStack(), 0));
        node->GetStack().Append(ctor, descriptor, -1);
        // Fills slot 0 alone. For the two-source extrudes slot 1 stays unset, which is why tests
        // that pass a source expect one outgoing link for every row.
        if (source != nullptr)
            ctor->SetSourceNode(0, source->GetId());
        node->GetStack().Evaluate();
        return ctor;
    }
    // Open enough to revolve and extrude, closed by the fills' last edge.
    QorWorldNode* Profile() { return AddCurvesNode("Profile", {{P(1, 0), P(1.5, 1), P(1, 2)}}); }
};

TEST_F(Sourced, TheClassTableMakesThemWithTheirNamesRecordsAndTracks) {
    for (const SourcedClassRow& row : SourcedClasses()) {
        SCOPED_TRACE(row.name);
        QorModifierCtrSourced* ctor = Make(row, nullptr);
        ASSERT_NE(ctor, nullptr);
        EXPECT_EQ(ctor->GetName().ToStdString(), row.name);
        EXPECT_EQ(ctor->GetSourceCount(), row.sources);
        EXPECT_EQ(ctor->GetPickModes(), row.pickModes);
        bool found = false;
        // Looks through the whole list and accepts a match at any position, because the node is
        // reused for all rows and this check does not depend on where the record lands.
        for (int i = 0; i < node->GetSurfaceInfos().GetCount(); ++i)
            if (node->GetSurfaceInfos().GetAt(i)->GetName().ToStdString() == row.record &&
                node->GetSurfaceInfos().GetAt(i)->GetKind() == row.recordKind)
                found = true;
        EXPECT_TRUE(found);
        // Has to stop the test on a mismatch, since the loop below indexes the tracks by the
        // expected count.
        ASSERT_EQ(ctor->GetAnimatable().GetCount(), static_cast<int>(row.parameters.size()));
        for (size_t i = 0; i < row.parameters.size(); ++i)
            EXPECT_EQ(ctor->GetAnimatable().GetAt(static_cast<int>(i))->GetName().ToStdString(), row.parameters[i]);
        // With no source given, both ids are -1: there is no live link, and no node is remembered
        // for relinking either.
        for (int s = 0; s < row.sources; ++s) {
            EXPECT_EQ(ctor->GetSource(s)->GetLinkId(), -1);
            EXPECT_EQ(ctor->GetSource(s)->GetStoredNodeId(), -1);
        }
        ASSERT_EQ(Output()->GetSurfaceCount(), 1) << "an empty surface without a source";
        EXPECT_EQ(Output()->GetSurface(0)->GetVertexCount(), 0);
        EXPECT_EQ(CountModifyEvents(row.name), 0) << "the event names the class, not the display name";
    }
}

// Each line is tried with and without the extra flag of the script helper, and 0 is the answer
// both times, also for the empty line and for words that resemble a track, such as "weld" or
// "segments".
TEST_F(Sourced, NoScriptWordIsTheirs) {
    for (const SourcedClassRow& row : SourcedClasses()) {
        SCOPED_TRACE(row.name);
        QorModifierCtrSourced* ctor = Make(row, nullptr);
        for (const char* line : {"segments 4", "samples 8", "source 3", "weld true", "radius 2", ""}) {
            EXPECT_EQ(constructor_test::Script(*ctor, line), 0) << line;
            EXPECT_EQ(constructor_test::Script(*ctor, line, true), 0) << line;
        }
    }
}

TEST_F(Sourced, ChunksHoldTheRecordsAndFieldsAndLoadBack) {
    QorWorldNode* source = Profile();
    for (const SourcedClassRow& row : SourcedClasses()) {
        SCOPED_TRACE(row.name);
        QorModifierCtrSourced* ctor = Make(row, source);
        // Set after the build to a value other than the first mode, so the mode read back at
        // offset 8 proves that the field is really written.
        ctor->GetSource(0)->SetMode(QorCurveSource::kModeInBetween);
        const std::vector<uint8_t> bytes = SaveBytes(*ctor);
        // The outer header takes 8 bytes and the nested modifier chunk follows, with its size at
        // offset 12. That size counts its own header, so a size of 100 ends at 108, and a
        // polygonal lathe with its 73 bytes makes 181 in all.
        const size_t modifierEnd = 8 + chunk_test::U32At(bytes, 12);
        EXPECT_EQ(chunk_test::U32At(bytes, 0) & 0xFFFF, static_cast<uint32_t>(0x6000 + row.classId));
        // Stops here on a wrong length, because the reads below use fixed offsets into the
        // payload.
        ASSERT_EQ(bytes.size(), modifierEnd + static_cast<size_t>(row.payload));
        EXPECT_EQ(chunk_test::I32At(bytes, modifierEnd + 4), source->GetId()) << "the first record's node id";
        EXPECT_EQ(chunk_test::I32At(bytes, modifierEnd + 8), 1) << "its mode";
        // A source record starts with the link id, then the node id at 4 and the mode at 8. The
        // link id is 0 or more once a source is set.
        EXPECT_EQ(chunk_test::I32At(bytes, modifierEnd), ctor->GetSource(0)->GetLinkId());
        EXPECT_GE(ctor->GetSource(0)->GetLinkId(), 0);
        EXPECT_EQ(chunk_test::I32At(bytes, bytes.size() - 4),
                  node->GetSurfaceInfos().GetAt(node->GetSurfaceInfos().GetCount() - 1)->GetId())
            << "the record id closes the chunk";

        // Loaded into a fresh one (as a stack loads it): the same bytes, the link not remade.
        QorModifier* loaded = Descriptor(row.classId)->Create(&node->GetStack(), 1);
        // Load returns the offset where it stopped reading, so equality means the whole chunk was
        // consumed.
        ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(SaveBytes(*loaded), bytes);
        // The loaded object carries the same link id as the live constructor, yet the node still
        // counts a single link: loading copies the number and registers nothing.
        const int32_t links = node->GetDependencies().GetOutgoingCount();
        EXPECT_EQ(links, 1) << "loading made no second link";
        // Must come before the release. A destroyed constructor drops the link it holds, and this
        // one holds the number of the live constructor's link.
        static_cast<QorModifierCtrSourced*>(loaded)->ResetSourceLinks();
        // No stack owns this object, so the pair takes a reference and gives it up again to
        // dispose of it.
        loaded->AddRef();
        loaded->Release();
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), 1) << "a copy without links leaves the node's alone";
    }
}

TEST_F(Sourced, DamagedChunksFailCleanlyOrLoad) {
    // The fixed seed makes a failure repeatable. The generator runs on across rows, so inserting
    // or reordering rows changes the damage that later ones get.
    std::mt19937 random(6120u);
    for (const SourcedClassRow& row : SourcedClasses()) {
        SCOPED_TRACE(row.name);
        // Made without a stack, with default fields. It supplies the good bytes and is also the
        // reference that a refused load is compared with.
        QorModifier* original = Descriptor(row.classId)->Create(nullptr, 1);
        const std::vector<uint8_t> good = SaveBytes(*original);
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> bytes = good;
            chunk_test::Damage(bytes, random);
            QorModifier* m = Descriptor(row.classId)->Create(nullptr, 1);
            // Either -1 for a refused chunk or the offset where reading ended, which may not lie
            // beyond the damaged buffer. Both outcomes are accepted.
            const int end = m->Load(View(bytes), 0);
            EXPECT_LE(end, static_cast<int>(bytes.size()));
            EXPECT_GE(end, -1);
            // Comparing with original works because m was made the same way just before, so its
            // fields were the same defaults. A loader that stored fields before noticing the
            // damage would differ here.
            if (end == -1) {
                EXPECT_EQ(constructor_test::FieldBytes(*m), constructor_test::FieldBytes(*original)) << "a failed load leaves the fields as they were";
            }
            m->AddRef();
            m->Release();
        }
        original->AddRef();
        original->Release();
    }
}

TEST_F(Sourced, CopiesShareTheLinkUntilTheyResetIt) {
    QorWorldNode* source = Profile();
    for (const SourcedClassRow& row : SourcedClasses()) {
        SCOPED_TRACE(row.name);
        QorModifierCtrSourced* ctor = Make(row, source);
        const int32_t link = ctor->GetSource(0)->GetLinkId();
        ASSERT_GE(link, 0);
        // Clone takes over the link id as it is, so two objects now name one link and just one of
        // them may drop it.
        auto* copy = static_cast<QorModifierCtrSourced*>(ctor->Clone(&node->GetStack(), 1));
        EXPECT_EQ(copy->GetSource(0)->GetLinkId(), link);
        EXPECT_EQ(constructor_test::FieldBytes(*copy), constructor_test::FieldBytes(*ctor));
        // Makes the copy forget the shared link before it is destroyed; the check after the
        // release shows that the live constructor still finds its source.
        copy->ResetSourceLinks();
        copy->AddRef();
        copy->Release();
        EXPECT_EQ(ctor->GetSourceNodeId(0), source->GetId()) << "the reset copy never unlinks the live one";

        // Unlinking ends the dependency but keeps the stored node id. RelinkSources then finds the
        // node again from that id, without being told the source.
        ctor->UnlinkSources();
        EXPECT_EQ(ctor->GetSourceNodeId(0), -1);
        EXPECT_EQ(ctor->GetSource(0)->GetStoredNodeId(), source->GetId()) << "remembered";
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), 0);
        ctor->RelinkSources();
        EXPECT_EQ(ctor->GetSourceNodeId(0), source->GetId());
        // Destroying the constructor has to clear both ends of the link, the outgoing one here and
        // the incoming one on the source.
        node->GetStack().Clear();
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), 0) << "a destroyed constructor drops its link";
        EXPECT_EQ(source->GetDependencies().GetIncomingCount(), 0);
    }
}

TEST_F(Sourced, UndoRestoresTheSourceAndItsLink) {
    QorHistoryManager history(nullptr);
    // The manager is registered for all modifiers but lives on this test's stack, so it must be
    // taken out again before the function returns.
    QorModifier::SetHistoryManager(&history);
    QorWorldNode* first = Profile();
    QorWorldNode* second = AddCurvesNode("Other", {{P(2, 0), P(2, 1)}});
    for (const SourcedClassRow& row : SourcedClasses()) {
        SCOPED_TRACE(row.name);
        // Empties the steps of the row before, so that index 0 below is this row's record.
        history.ClearUndo();
        QorModifierCtrSourced* ctor = Make(row, first);
        // Comes before the change, so the record keeps the state that still has the first source.
        ctor->RecordUndo();
        ASSERT_EQ(history.GetUndoCount(), 1);
        ctor->SetSourceNode(0, second->GetId());
        EXPECT_EQ(ctor->GetSourceNodeId(0), second->GetId());
        QorHistoryRecord* record = history.GetUndoAt(0);
        record->SetTarget(node);
        // Performing a record returns its opposite: undoing gives the redo, and performing that
        // gives another undo. The caller owns what is returned.
        std::unique_ptr<QorHistoryRecord> redo(QorModifierStackHistory::Perform(*record));
        ASSERT_NE(redo, nullptr);
        // Fetched from the stack again after each Perform, since the entry may then hold another
        // object than the one Make returned.
        auto* live = static_cast<QorModifierCtrSourced*>(node->GetStack().GetEntry(0)->modifier);
        EXPECT_EQ(live->GetSourceNodeId(0), first->GetId());
        // One link, not two: going back to the first source must also drop the link to the second.
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), 1);
        std::unique_ptr<QorHistoryRecord> again(QorModifierStackHistory::Perform(*redo));
        live = static_cast<QorModifierCtrSourced*>(node->GetStack().GetEntry(0)->modifier);
        EXPECT_EQ(live->GetSourceNodeId(0), second->GetId());
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), 1);
        // The records hold copies of the constructor that name links too. They are destroyed while
        // the live one stays, to show that their end does not take its link along.
        redo.reset();
        again.reset();
        history.ClearUndo();
        EXPECT_EQ(live->GetSourceNodeId(0), second->GetId()) << "the records' copies let the live link be";
    }
    QorModifier::SetHistoryManager(nullptr);
}

TEST_F(Sourced, AnEditOfTheSourceRebuildsTheConstructorOnce) {
    QorWorldNode* source = Profile();
    for (const SourcedClassRow& row : SourcedClasses()) {
        SCOPED_TRACE(row.name);
        Make(row, source);
        const std::string className = node->GetStack().GetEntry(0)->modifier->GetName().ToStdString();
        const int32_t before = Output()->GetSurface(0)->GetVertexCount();
        // Empties the event list, so the count below covers just the events that the edit raises.
        events.RemoveOldest(events.GetCount());
        SetLines(source, {{P(1, 0), P(1.5, 1), P(1, 2)}, {P(3, 0), P(3, 1)}});
        int modifies = 0;
        // The edit also makes the source's own curves constructor report a change. Leaving that
        // one out, exactly one event must remain, so a second rebuild would show as 2.
        for (int i = 0; i < events.GetCount(); ++i)
            modifies += events.GetEvent(i).GetDescription() == QorString("Modify") &&
                                events.GetEvent(i).GetSource() != QorString("QorModifierCtrCurves")
                            ? 1
                            : 0;
        EXPECT_EQ(modifies, 1);
        EXPECT_GT(Output()->GetSurface(0)->GetVertexCount(), before) << "the new curve is built too";
        SetLines(source, {{P(1, 0), P(1.5, 1), P(1, 2)}});
        // Deleting the source: the next build is empty, the stored id stays.
        const int32_t id = source->GetId();
        // The id was read beforehand because the source is deleted here and must not be used
        // afterwards.
        world.GetRoot()->RemoveChildById(id, true);
        // Takes the deleted node out of the fixture's list, which would otherwise keep a dangling
        // pointer.
        std::erase(nodes, source);
        node->GetStack().Evaluate();
        EXPECT_EQ(Output()->GetSurface(0)->GetVertexCount(), 0);
        auto* ctor = static_cast<QorModifierCtrSourced*>(node->GetStack().GetEntry(0)->modifier);
        EXPECT_EQ(ctor->GetSource(0)->GetStoredNodeId(), id);
        // The next row needs a living source, as this one was deleted.
        source = Profile();
    }
}

TEST_F(Sourced, APickInTheClassModeSetsTheSource) {
    QorHistoryManager history(nullptr);
    QorModifier::SetHistoryManager(&history);
    QorStructGlobal editing;
    // Publishes the pick request that PickSource is tested against. Like the history manager it is
    // a local, so both are unset at the end.
    QorStructGlobal::SetGlobal(&editing);
    QorWorldNode* source = Profile();
    QorWorldNode* light = AddNode("Not a curve");
    source_test::FixedPicker view;
    for (const SourcedClassRow& row : SourcedClasses()) {
        SCOPED_TRACE(row.name);
        history.ClearUndo();
        QorModifierCtrSourced* ctor = Make(row, nullptr);
        // The index serves twice, as the position in pickModes and as the source slot that the
        // pick must fill.
        for (size_t mode = 0; mode < row.pickModes.size(); ++mode) {
            // The pick before left the next undo step suppressed; the panel's refresh takes it.
            if (!ctor->IsUndoArmed())
                ctor->RecordUndo();
            history.ClearUndo();
            // The listed modes run from 0x1010 to 0x1026, so adding 0x40 gives at least 0x1050 and
            // never hits another row's mode.
            editing.pickRequest = row.pickModes[mode] + 0x40; // another class's mode
            view.node = source;
            EXPECT_FALSE(ctor->PickSource(&view, 10, 30));
            editing.pickRequest = row.pickModes[mode];
            view.node = nullptr;
            EXPECT_FALSE(ctor->PickSource(&view, 10, 30)) << "empty space";
            view.node = light;
            EXPECT_FALSE(ctor->PickSource(&view, 10, 30)) << "an Object node";
            // All three refused picks must leave the history empty, so a miss costs the user no
            // undo step.
            EXPECT_EQ(history.GetUndoCount(), 0);
            view.node = source;
            EXPECT_TRUE(ctor->PickSource(&view, 10, 30));
            EXPECT_EQ(ctor->GetSourceNodeId(static_cast<int>(mode)), source->GetId());
            // A successful pick records its own undo step and leaves recording disarmed, which is
            // why the loop arms it again before the next mode.
            EXPECT_EQ(history.GetUndoCount(), 1);
            EXPECT_FALSE(ctor->IsUndoArmed());
        }
    }
    QorStructGlobal::SetGlobal(nullptr);
    QorModifier::SetHistoryManager(nullptr);
}

} // namespace
