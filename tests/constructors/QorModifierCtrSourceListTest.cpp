// What the constructors with a list of sources (lofts, birails, morphs) do alike: their chunks,
// copies, undo, loading, picks, their (absent) script words, and following their sources.

#include "constructors/QorModifierCtrBirailNURBS.h"
#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrBirailPoly.h"
#include "constructors/QorModifierCtrLoftNURBS.h"
#include "constructors/QorModifierCtrLoftPoly.h"
#include "constructors/QorModifierCtrMorphCurves.h"
#include "constructors/QorModifierCtrMorphObjects.h"
#include "constructors/QorModifierCtrPlane.h"

#include "constructors/SourceTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "core/QorDependency.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorModifierStackHistory.h"
#include "scene/QorNodePicker.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using source_test::P;
using List = QorModifierCtrSourceList;

// Every test below loops over these rows, so a class is covered by adding one row. A wrong number
// here fails the tests that use it, each under the row's name from SCOPED_TRACE.
struct ClassRow {
    int32_t classId;
    const char* name;
    // Null for the morphs, which make no record of their own.
    const char* record;
    // Compared only when record is not null, so the morphs' zeros are never checked.
    int32_t recordKind;
    // The number of rails. They are stored apart from the list and come before it both in the
    // chunk and in the vectors that the tests pass to FillSources.
    int fixed;
    // The class's own bytes after the modifier chunk, rails included, without listed sources.
    int32_t payload;
    // Decides what Source() builds for the row and, in the pick test, which node counts as the
    // wrong kind.
    int32_t sourceKind;
    // Compared by position with the constructor's own modes. Replace must come second to last and
    // append last, because the pick test finds the replace tool mode at size() - 2.
    std::vector<List::PickMode> pickModes;
    // Display names of the animatable tracks, in track order. Both the count and the order are
    // checked.
    std::vector<const char*> parameters;
};

const std::vector<ClassRow>& Classes() {
    using K = QorSourcePickModes;
    // How a payload adds up: the polygonal birail's 100 bytes are two rails of 40, the 4-byte
    // source count and 16 bytes of other fields. The polygonal loft has no rails, so its 19 are
    // the count plus 15. Listed sources add 40 bytes each on top.
    static const std::vector<ClassRow> rows = {
        {0x113,
         "Polygonal Loft Constructor",
         "Loft Body",
         1,
         0,
         19,
         QorWorldNode::kKindCurves,
         {{K::kPolyLoftReplace, List::kPickReplace}, {K::kPolyLoftAppend, List::kPickAppend}},
         {"Curve Segments", "Section Segments", "Smooth", "Weld Seams", "Flip Normals"}},
        {0x153,
         "NURBS Loft Constructor",
         "NURBS Loft Body",
         2,
         0,
         26,
         QorWorldNode::kKindCurves,
         {{K::kNURBSLoftReplace, List::kPickReplace}, {K::kNURBSLoftAppend, List::kPickAppend}},
         {"Curve Segments", "Section Segments", "Smooth", "Flip Normals"}},
        {0x115,
         "Polygonal Birail Constructor",
         "Birail Body",
         1,
         2,
         100,
         QorWorldNode::kKindCurves,
         {{K::kPolyBirailFirst, List::kPickFixedFirst},
          {K::kPolyBirailSecond, List::kPickFixedSecond},
          {K::kPolyBirailReplace, List::kPickReplace},
          {K::kPolyBirailAppend, List::kPickAppend}},
         {"Rail Samples", "Profile Samples", "Smooth", "Proportional", "Weld Seams", "Flip Normals"}},
        {0x155,
         "NURBS Birail Constructor",
         "NURBS Birail Body",
         2,
         2,
         107,
         QorWorldNode::kKindCurves,
         {{K::kNURBSBirailFirst, List::kPickFixedFirst},
          {K::kNURBSBirailSecond, List::kPickFixedSecond},
          {K::kNURBSBirailReplace, List::kPickReplace},
          {K::kNURBSBirailAppend, List::kPickAppend}},
         {"Rail Samples", "Profile Samples", "Smooth", "Proportional", "Flip Normals"}},
        {0x1E1,
         "Morph Curves Constructor",
         nullptr,
         0,
         0,
         14,
         QorWorldNode::kKindCurves,
         {{K::kMorphCurvesReplace, List::kPickReplace}, {K::kMorphCurvesAppend, List::kPickAppend}},
         {"Morph Value", "Smooth", "Use World Coordinates"}},
        {0x1E0,
         "Morph Object Constructor",
         nullptr,
         0,
         0,
         18,
         QorWorldNode::kKindObject,
         {{K::kMorphObjectReplace, List::kPickReplace}, {K::kMorphObjectAppend, List::kPickAppend}},
         {"Morph Value", "Smooth", "Use World Coordinates"}},
    };
    return rows;
}

class SourceList : public source_test::SourceFixture {
protected:
    // Clearing the stack first destroys the previous row's constructor and its links, so pointers
    // from an earlier row must not be used after this call. The new constructor is then the only
    // entry, which is why the undo test can find it again at index 0.
    List* Make(const ClassRow& row) {
        node->GetStack().Clear();
        const QorModifierDescriptor* descriptor = Descriptor(row.classId);
        auto* ctor = dynamic_cast<List*>(descriptor->Create(&node->GetStack(), 0));
        node->GetStack().Append(ctor, descriptor, -1);
        node->GetStack().Evaluate();
        return ctor;
    }
    // A source node of the row's kind.
    QorWorldNode* Source(const ClassRow& row, const char* name, double x = 0.0) {
        // The x offset keeps the curves of one row apart: x = 2 gives (2,0), (3,1), (2,2). A plane
        // source ignores x, so all object sources have the same shape.
        if (row.sourceKind == QorWorldNode::kKindCurves)
            return AddCurvesNode(name, {{P(x, 0), P(x + 1, 1), P(x, 2)}});
        QorWorldNode* n = AddNode(name);
        Build<QorModifierCtrPlane>(n);
        return n;
    }
    // Every record of the constructor holding a link: rails first, then the list.
    void FillSources(List* ctor, const std::vector<QorWorldNode*>& sources) {
        // Needs at least GetFixedCount() nodes, since the rails are indexed without a check. With
        // two rails and five nodes, nodes 0 and 1 become the rails and nodes 2 to 4 become list
        // entries 0 to 2, so list entry i is sources[fixed + i].
        for (int f = 0; f < ctor->GetFixedCount(); ++f)
            ctor->SetFixedNode(f, sources[static_cast<size_t>(f)]->GetId());
        for (size_t i = static_cast<size_t>(ctor->GetFixedCount()); i < sources.size(); ++i)
            ctor->AddSource(sources[i]->GetId());
        // One evaluation after all the links are in place, so that the constructor is built from
        // the complete set.
        node->GetStack().Evaluate();
    }
};

TEST_F(SourceList, TheClassTableMakesThemWithTheirNamesRecordsAndTracks) {
    for (const ClassRow& row : Classes()) {
        SCOPED_TRACE(row.name);
        // Taken before Make() so that the new record can be found at this index. Expecting before
        // + 1 on later rows also requires that clearing the stack leaves the records of earlier
        // rows in the node's list.
        const int32_t before = node->GetSurfaceInfos().GetCount();
        List* ctor = Make(row);
        ASSERT_NE(ctor, nullptr);
        EXPECT_EQ(ctor->GetName().ToStdString(), row.name);
        EXPECT_EQ(ctor->GetFixedCount(), row.fixed);
        EXPECT_EQ(ctor->GetSourceCount(), 0);
        EXPECT_EQ(ctor->selectedIndex, -1);
        ASSERT_EQ(ctor->GetPickModes().size(), row.pickModes.size());
        for (size_t i = 0; i < row.pickModes.size(); ++i) {
            EXPECT_EQ(ctor->GetPickModes()[i].toolMode, row.pickModes[i].toolMode);
            EXPECT_EQ(ctor->GetPickModes()[i].action, row.pickModes[i].action);
        }
        if (row.record != nullptr) {
            ASSERT_EQ(node->GetSurfaceInfos().GetCount(), before + 1);
            const QorSurfaceInfo* record = node->GetSurfaceInfos().GetAt(before);
            EXPECT_EQ(record->GetName().ToStdString(), row.record);
            EXPECT_EQ(record->GetKind(), row.recordKind);
        } else {
            EXPECT_EQ(node->GetSurfaceInfos().GetCount(), before) << "a morph makes records from its source";
        }
        ASSERT_EQ(ctor->GetAnimatable().GetCount(), static_cast<int>(row.parameters.size()));
        for (size_t i = 0; i < row.parameters.size(); ++i)
            EXPECT_EQ(ctor->GetAnimatable().GetAt(static_cast<int>(i))->GetName().ToStdString(), row.parameters[i]);
        EXPECT_EQ(CountModifyEvents(row.name), 0) << "the event names the class, not the display name";
    }
}

// Zero is expected even for words that match a real parameter, such as "smooth", and for an empty
// line: these constructors take nothing from scripts.
TEST_F(SourceList, EveryScriptWordAnswersZero) {
    for (const ClassRow& row : Classes()) {
        SCOPED_TRACE(row.name);
        List* ctor = Make(row);
        for (const char* line : {"segments 4", "smooth true", "morph 3", "source 2", "radius 2", "weld 1", ""}) {
            EXPECT_EQ(constructor_test::Script(*ctor, line), 0) << line;
            EXPECT_EQ(constructor_test::Script(*ctor, line, true), 0) << line;
        }
    }
}

TEST_F(SourceList, ChunksHoldEveryRecordInOrderAndLoadBack) {
    for (const ClassRow& row : Classes()) {
        SCOPED_TRACE(row.name);
        List* ctor = Make(row);
        std::vector<QorWorldNode*> sources;
        // Three sources beyond the rails, each with its own x and name. The ids checked below
        // differ, so a swapped or repeated record would show.
        for (int i = 0; i < row.fixed + 3; ++i)
            sources.push_back(Source(row, ("S" + std::to_string(i)).c_str(), i));
        FillSources(ctor, sources);
        // The value goes on entry 1 and the flag on entry 2, not on entry 0, so the byte checks
        // below also prove the 40-byte step between records.
        ctor->GetSource(1)->SetCarriedValue(0.75);
        ctor->GetSource(2)->SetCarriedFlag(true);
        const std::vector<uint8_t> bytes = SaveBytes(*ctor);
        // The modifier chunk starts at byte 8, after the outer header, and its size at byte 12
        // counts from that start. Adding 8 therefore gives the first byte of the class's own data.
        const size_t modifierEnd = 8 + chunk_test::U32At(bytes, 12);
        EXPECT_EQ(chunk_test::U32At(bytes, 0) & 0xFFFF, static_cast<uint32_t>(0x6000 + row.classId));
        const auto* morph = dynamic_cast<const QorModifierCtrMorphObjects*>(ctor);
        // Only the object morph also saves a list of surface info ids, 4 bytes each. Their number
        // depends on the evaluated sources, so it is read from the constructor and not kept in the
        // table.
        const size_t ids = morph != nullptr ? 4 * morph->GetSurfaceInfoIds().size() : 0;
        ASSERT_EQ(bytes.size(), modifierEnd + static_cast<size_t>(row.payload) + 40 * 3 + ids);
        EXPECT_EQ(static_cast<size_t>(ctor->GetSaveSize(0)), bytes.size());
        for (int f = 0; f < row.fixed; ++f)
            EXPECT_EQ(chunk_test::I32At(bytes, modifierEnd + 40 * f + 4), sources[static_cast<size_t>(f)]->GetId());
        // The list follows the rails: a 4-byte count, then the records. Within a record the node
        // id is at byte 4, the carried value at 24 and the flag at 32. Entry 1's value is thus at
        // list + 4 + 40 + 24, and entry 2's flag at list + 4 + 80 + 32.
        const size_t list = modifierEnd + 40 * row.fixed;
        EXPECT_EQ(chunk_test::U32At(bytes, list), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(chunk_test::I32At(bytes, list + 4 + 40 * i + 4),
                      sources[static_cast<size_t>(row.fixed + i)]->GetId());
        EXPECT_DOUBLE_EQ(chunk_test::F64At(bytes, list + 4 + 40 + 24), 0.75) << "the key or position";
        EXPECT_EQ(bytes[list + 4 + 80 + 32], 1) << "the reverse flag";

        QorModifier* loaded = Descriptor(row.classId)->Create(&node->GetStack(), 1);
        // Load returns the offset just past what it read, so equality with the size means that the
        // whole chunk was used.
        ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(SaveBytes(*loaded), bytes);
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), row.fixed + 3) << "loading made no second link";
        // The loaded constructor refers to the same links as the live one. It must forget them
        // before the Release that destroys it, or its destructor would drop links that the live
        // constructor still needs.
        static_cast<List*>(loaded)->ResetSourceLinks();
        loaded->AddRef();
        loaded->Release();
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), row.fixed + 3);
    }
}

TEST_F(SourceList, DamagedChunksFailCleanlyOrLoad) {
    // A fixed seed makes each run damage the same bytes. The generator is shared by all rows, so
    // adding or moving a row changes the damage that later rows get.
    std::mt19937 random(6130u);
    for (const ClassRow& row : Classes()) {
        SCOPED_TRACE(row.name);
        List* ctor = Make(row);
        std::vector<QorWorldNode*> sources;
        for (int i = 0; i < row.fixed + 2; ++i)
            sources.push_back(Source(row, "S", i));
        FillSources(ctor, sources);
        const std::vector<uint8_t> good = SaveBytes(*ctor);
        // The reference for failed loads is read from the good chunk with no stack, just as each
        // round's constructor is, so that the two can differ only through the damaged load.
        QorModifier* original = Descriptor(row.classId)->Create(nullptr, 1);
        ASSERT_EQ(original->Load(View(good), 0), static_cast<int>(good.size()));
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> bytes = good;
            chunk_test::Damage(bytes, random);
            QorModifier* m = Descriptor(row.classId)->Create(nullptr, 1);
            // The good chunk is loaded first so that the fields hold real values. A failed load
            // that had already overwritten some of them would then differ from the reference.
            ASSERT_EQ(m->Load(View(good), 0), static_cast<int>(good.size()));
            const int end = m->Load(View(bytes), 0);
            EXPECT_LE(end, static_cast<int>(bytes.size()));
            // -1 is the one failure result. Damage may also leave a chunk that still loads, and
            // then the end offset just has to stay within the buffer.
            EXPECT_GE(end, -1);
            if (end == -1) {
                EXPECT_EQ(constructor_test::FieldBytes(*m), constructor_test::FieldBytes(*original)) << "a failed load leaves everything as it was";
            }
            // Whatever was read saves again within its own size.
            std::vector<uint8_t> again(static_cast<size_t>(m->GetSaveSize(0)));
            EXPECT_EQ(m->Save(again.data(), 0), static_cast<int>(again.size()));
            m->AddRef();
            m->Release();
        }
        original->AddRef();
        original->Release();
    }
}

TEST_F(SourceList, CopiesShareTheLinksUntilTheyResetThem) {
    for (const ClassRow& row : Classes()) {
        SCOPED_TRACE(row.name);
        List* ctor = Make(row);
        std::vector<QorWorldNode*> sources;
        for (int i = 0; i < row.fixed + 2; ++i)
            sources.push_back(Source(row, "S", i));
        FillSources(ctor, sources);
        // The clone carries the same link references and adds no links of its own. Resetting them
        // before the Release below leaves the original's sources connected.
        auto* copy = static_cast<List*>(ctor->Clone(&node->GetStack(), 1));
        EXPECT_EQ(constructor_test::FieldBytes(*copy), constructor_test::FieldBytes(*ctor));
        copy->ResetSourceLinks();
        copy->AddRef();
        copy->Release();
        EXPECT_EQ(ctor->GetSourceNodeId(*ctor->GetSource(1)), sources.back()->GetId());

        // Unlinking drops the dependencies but keeps each node id in its record, and
        // RelinkSources() rebuilds the links from those ids. For a birail the count goes from 4 to
        // 0 and back to 4.
        ctor->UnlinkSources();
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), 0);
        EXPECT_EQ(ctor->GetSource(1)->GetStoredNodeId(), sources.back()->GetId()) << "remembered";
        ctor->RelinkSources();
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), row.fixed + 2);
        EXPECT_TRUE(ctor->RemoveSource(0));
        // One entry is left by now, so index 5 is out of range. The call must return false and
        // leave the link count alone.
        EXPECT_FALSE(ctor->RemoveSource(5));
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), row.fixed + 1) << "a removed record drops its link";
        node->GetStack().Clear();
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), 0) << "a destroyed constructor drops every link";
    }
}

TEST_F(SourceList, UndoRestoresTheListAndItsLinks) {
    QorHistoryManager history(nullptr);
    QorModifier::SetHistoryManager(&history);
    for (const ClassRow& row : Classes()) {
        SCOPED_TRACE(row.name);
        history.ClearUndo();
        List* ctor = Make(row);
        std::vector<QorWorldNode*> sources;
        for (int i = 0; i < row.fixed + 1; ++i)
            sources.push_back(Source(row, "S", i));
        FillSources(ctor, sources);
        QorWorldNode* added = Source(row, "Added", 5);
        ctor->RecordUndo();
        ASSERT_EQ(history.GetUndoCount(), 1);
        ctor->AddSource(added->GetId());
        QorHistoryRecord* record = history.GetUndoAt(0);
        // The record is told which node it applies to before it is performed.
        record->SetTarget(node);
        // Performing a record returns its opposite, which the caller owns. For a birail the links
        // go from 4 to 3 here and back to 4 when the redo is performed.
        std::unique_ptr<QorHistoryRecord> redo(QorModifierStackHistory::Perform(*record));
        ASSERT_NE(redo, nullptr);
        // Fetched from the stack again after each Perform, because the entry may hold a different
        // object by then. The ctor pointer is not used past this point.
        auto* live = static_cast<List*>(node->GetStack().GetEntry(0)->modifier);
        EXPECT_EQ(live->GetSourceCount(), 1);
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), row.fixed + 1);
        std::unique_ptr<QorHistoryRecord> again(QorModifierStackHistory::Perform(*redo));
        live = static_cast<List*>(node->GetStack().GetEntry(0)->modifier);
        ASSERT_EQ(live->GetSourceCount(), 2);
        EXPECT_EQ(live->GetSourceNodeId(*live->GetSource(1)), added->GetId());
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), row.fixed + 2);
        // The records hold copies of the constructor that refer to its links. Destroying them must
        // not cut the links of the live one, which the count below confirms.
        redo.reset();
        again.reset();
        history.ClearUndo();
        EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), row.fixed + 2) << "the records' copies let it be";
    }
    QorModifier::SetHistoryManager(nullptr);
}

TEST_F(SourceList, AnEditOfASourceRebuildsTheConstructor) {
    for (const ClassRow& row : Classes()) {
        // SetLines() edits curves, so the object morph is left out.
        if (row.sourceKind != QorWorldNode::kKindCurves)
            continue;
        SCOPED_TRACE(row.name);
        List* ctor = Make(row);
        std::vector<QorWorldNode*> sources;
        for (int i = 0; i < row.fixed + 2; ++i)
            sources.push_back(Source(row, "S", i));
        FillSources(ctor, sources);
        // Building the row has raised events of its own. They are dropped so that only those
        // caused by the edit are counted.
        events.RemoveOldest(events.GetCount());
        SetLines(sources.back(), {{P(3, 0), P(4, 1), P(3, 2)}});
        int modifies = 0;
        // The edited source's own curve constructor also reports a Modify, so it is filtered out
        // by class name. Exactly one must remain: the constructor rebuilds once for the edit, not
        // once per source.
        for (int i = 0; i < events.GetCount(); ++i)
            modifies += events.GetEvent(i).GetDescription() == QorString("Modify") &&
                                events.GetEvent(i).GetSource() != QorString("QorModifierCtrCurves")
                            ? 1
                            : 0;
        EXPECT_EQ(modifies, 1);
    }
}

TEST_F(SourceList, PicksSetRailsAppendAndReplaceSources) {
    QorHistoryManager history(nullptr);
    QorModifier::SetHistoryManager(&history);
    QorStructGlobal editing;
    QorStructGlobal::SetGlobal(&editing);
    source_test::FixedPicker view;
    for (const ClassRow& row : Classes()) {
        SCOPED_TRACE(row.name);
        List* ctor = Make(row);
        QorWorldNode* first = Source(row, "First");
        QorWorldNode* second = Source(row, "Second", 2);
        QorWorldNode* wrong = row.sourceKind == QorWorldNode::kKindCurves
                                  ? AddNode("Object")
                                  : AddCurvesNode("Curves", {{P(0, 0), P(1, 1)}});
        for (const List::PickMode& mode : row.pickModes) {
            // A successful pick leaves undo disarmed, and RecordUndo() arms it again. The history
            // is cleared straight after, so the counts below belong to this mode's picks alone.
            if (!ctor->IsUndoArmed())
                ctor->RecordUndo();
            history.ClearUndo();
            editing.pickRequest = mode.toolMode;
            view.node = wrong;
            EXPECT_FALSE(ctor->PickSource(&view, 1, 1)) << "a node of the other kind";
            view.node = node;
            EXPECT_FALSE(ctor->PickSource(&view, 1, 1)) << "its own node";
            // Refused picks must record nothing, or the user would get an undo step that changes
            // nothing.
            EXPECT_EQ(history.GetUndoCount(), 0);
            switch (mode.action) {
            case List::kPickFixedFirst:
            case List::kPickFixedSecond: {
                view.node = first;
                EXPECT_TRUE(ctor->PickSource(&view, 1, 1));
                const QorCurveSource* fixed = ctor->GetFixed(mode.action == List::kPickFixedFirst ? 0 : 1);
                EXPECT_EQ(ctor->GetSourceNodeId(*fixed), first->GetId());
                break;
            }
            case List::kPickReplace: {
                // Nothing selected: the pick is taken (undo recorded) but changes no source.
                ctor->selectedIndex = -1;
                const int count = ctor->GetSourceCount();
                view.node = second;
                EXPECT_TRUE(ctor->PickSource(&view, 1, 1));
                EXPECT_EQ(ctor->GetSourceCount(), count);
                EXPECT_EQ(history.GetUndoCount(), 1);
                break;
            }
            case List::kPickAppend:
                view.node = first;
                EXPECT_TRUE(ctor->PickSource(&view, 1, 1));
                // Appending selects the new entry, so a replace that follows acts on it without a
                // separate selection.
                ASSERT_EQ(ctor->selectedIndex, ctor->GetSourceCount() - 1);
                EXPECT_EQ(ctor->GetSourceNodeId(*ctor->GetSource(ctor->selectedIndex)), first->GetId());
                // Now a replace acts on the selected record.
                editing.pickRequest = row.pickModes[row.pickModes.size() - 2].toolMode;
                if (!ctor->IsUndoArmed())
                    ctor->RecordUndo();
                view.node = second;
                EXPECT_TRUE(ctor->PickSource(&view, 1, 1));
                EXPECT_EQ(ctor->GetSourceNodeId(*ctor->GetSource(ctor->selectedIndex)), second->GetId());
                break;
            }
            EXPECT_FALSE(ctor->IsUndoArmed()) << "the next undo record is suppressed";
        }
    }
    // Both globals point to locals of this test, so they are cleared before those go out of scope.
    QorStructGlobal::SetGlobal(nullptr);
    QorModifier::SetHistoryManager(nullptr);
}

} // namespace
