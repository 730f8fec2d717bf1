/*
 * Runs the attach, delete and detach surface tools on a small scene and checks what they leave in
 * the node's held object, its record list, its evaluated result and the history. A test puts
 * records in a selection, makes a tool for a node, sets the tool's fields and then runs it, so the
 * fields must be set before the run. The undo tests compare saved bytes of a node or of the whole
 * world, where a first difference of -1 means equal. Looped cases share one scene, so they either
 * undo their edit or work on a node of their own.
 */
#include "SurfaceToolsTestSupport.h"

#include "core/QorHistoryKinds.h"
#include "core/QorMessageIds.h"
#include "scene/QorWorld.h"
#include "scenetools/QorSurfaceToolAttachSurfaces.h"
#include "scenetools/QorSurfaceToolDeleteSurfaces.h"
#include "scenetools/QorSurfaceToolDetachSurfaces.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace surfacetools_test {
namespace {

// The helpers that read the result look at a different object from the one Held and SurfaceOf
// reach. The stack's evaluation copies the held surfaces into the result, so a direct edit of a
// held surface shows there only after another Evaluate.
class SurfaceEditToolsTest : public SurfaceToolsFixture {
protected:
    // The world position of a vertex of the record's surface as the node's evaluated result shows it.
    QorVector WorldVertex(QorWorldNode& node, const char* record, int vertex) {
        const auto* result =
            dynamic_cast<const QorObject*>(global.GetResourceManager().Find(node.GetStack().GetFinalResultId(), false));
        const QorSurfaceInfo* info = Record(node, record);
        // The polygonal cast also gives null for a NURBS surface, so a missing result, a missing
        // record and a surface of the wrong kind all end in the one failure below.
        const auto* mesh = result != nullptr && info != nullptr
                               ? dynamic_cast<const QorSurfacePolygonal*>(result->FindSurfaceByInfoId(info->GetId()))
                               : nullptr;
        if (mesh == nullptr) {
            // A function that returns a value can't use the ASSERT macros, so this marks the test
            // as failed and lets the caller go on with a default vector.
            ADD_FAILURE() << "no surface " << record;
            return {};
        }
        // The index is used as given and has to be below the mesh's vertex count; the quads here
        // have corners 0 to 3.
        return QorMatrix::Transform(node.GetWorldMatrix(), mesh->GetVertices()[static_cast<size_t>(vertex)].position);
    }
    // Adds a polygonal record to the node's list but no surface to its object, which is how the
    // tests get a selected record that a tool can't resolve. The record counts in RecordNames and
    // in the saved bytes from then on, so a "before" snapshot has to be taken after this call.
    QorSurfaceInfo* AddOrphanRecord(QorWorldNode& node) {
        QorSurfaceInfoList& records = node.GetSurfaceInfos();
        auto* orphan = new QorSurfaceInfo(&records, QorSurface::kPolygonal, "Orphan");
        records.Add(orphan);
        return orphan;
    }
    // The saved world but its next node id, which only grows: the node a detach made keeps its
    // id spent when the detach is undone.
    std::vector<uint8_t> WorldBytes() {
        std::vector<uint8_t> bytes(static_cast<size_t>(World().GetSaveSize(0)));
        World().Save(bytes.data(), 0);
        // Bytes 12 to 15 of the save are blanked in both snapshots of a comparison. If the save
        // layout moves that field, this offset has to move with it, or detach followed by undo
        // will show a difference.
        constexpr size_t kNextIdAt = 12;
        if (bytes.size() >= kNextIdAt + 4)
            std::fill(bytes.begin() + kNextIdAt, bytes.begin() + kNextIdAt + 4, uint8_t{0});
        return bytes;
    }
    const QorObject* Result(QorWorldNode& node) {
        return dynamic_cast<const QorObject*>(
            global.GetResourceManager().Find(node.GetStack().GetFinalResultId(), false));
    }
    // The evaluated result's surfaces by the names of their records.
    std::map<std::string, const QorSurface*> ResultSurfaces(QorWorldNode& node) {
        // The pointers belong to the result and are meant for comparing identity. After a later
        // evaluation, only those of surfaces that were handed on may still be followed.
        std::map<std::string, const QorSurface*> found;
        const QorObject* result = Result(node);
        // The null test sits in the loop condition, so a node without a result gives an empty map.
        for (int i = 0; result != nullptr && i < result->GetSurfaceCount(); ++i) {
            const QorSurfaceInfo* record = node.GetSurfaceInfos().FindById(result->GetSurface(i)->GetSurfaceInfoId());
            // A result surface whose record is gone from the node is filed under "?". Since
            // emplace keeps the first entry for a name, two surfaces under one name make the map
            // smaller than the surface count, which the size check in the result test would
            // notice.
            found.emplace(record != nullptr ? record->GetName().ToStdString() : "?", result->GetSurface(i));
        }
        return found;
    }
    // Gives an empty vector when there is no result. Two missing results would therefore compare
    // as equal, so callers have to check for empty first.
    std::vector<uint8_t> ResultBytes(QorWorldNode& node) {
        const QorObject* result = Result(node);
        if (result == nullptr)
            return {};
        std::vector<uint8_t> bytes(static_cast<size_t>(result->GetSaveSize(0)));
        result->Save(bytes.data(), 0);
        return bytes;
    }
    std::vector<std::string> ChildNames(const QorWorldNode* node) const {
        std::vector<std::string> names;
        for (int i = 0; i < node->GetChildCount(); ++i)
            names.push_back(node->GetChild(i)->GetName().ToStdString());
        return names;
    }
};

// --- Attach ---

TEST_F(SurfaceEditToolsTest, AttachThreePolygonalSurfacesLeavesOneWithAllTriangles) {
    // The first record selected is the receiver: A's place in the list is kept and takes the new
    // name, while B and C go. That is why the joined record comes before N.
    TestSelection selection{Record(*editable, "A"), Record(*editable, "B"), Record(*editable, "C")};
    auto tool = Make<QorSurfaceToolAttachSurfacesPoly>(*editable, selection);
    tool->Attach();
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"Attached Surfaces", "N"}));
    // The joined mesh and the untouched NURBS surface N.
    EXPECT_EQ(Held(*editable).GetSurfaceCount(), 2);
    const auto* joined = dynamic_cast<QorSurfacePolygonal*>(SurfaceOf(*editable, "Attached Surfaces"));
    ASSERT_NE(joined, nullptr);
    // Each quad brings 2 triangles, 4 vertices and 1 face. The weld mode is left at its default of
    // 0, which merges nothing, so three quads give 6, 12 and 3.
    EXPECT_EQ(joined->GetTriangleCount(), 6);
    EXPECT_EQ(joined->GetVertexCount(), 12);
    EXPECT_EQ(joined->GetFaceCount(), 3);
    EXPECT_EQ(selection.rebuilds, 1);
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"Attach Surfaces"}));
    const QorHistoryRecord* record = History().GetUndoAt(0);
    EXPECT_EQ(record->GetKind(), QorHistoryKind::kAttachSurfaces);
    // The record holds the step alone, no copy of the node: the receiver as it was, and the two
    // attached surfaces with their records themselves.
    EXPECT_EQ(record->GetNodeCount(), 0);
    // Fatal, because the indexed reads below need all three entries. Index 0 is the receiver,
    // followed by the attached surfaces in the order they were selected.
    ASSERT_EQ(record->GetSurfaceCount(), 3);
    ASSERT_NE(dynamic_cast<QorSurfacePolygonal*>(record->GetSurface(0)), nullptr);
    // Two triangles show that this is A from before the attach; the joined mesh has six.
    EXPECT_EQ(static_cast<QorSurfacePolygonal*>(record->GetSurface(0))->GetTriangleCount(), 2);
    ASSERT_EQ(record->GetSurfaceInfoCount(), 3);
    EXPECT_EQ(record->GetSurfaceInfo(0)->GetName(), QorString("A"));
    EXPECT_EQ(record->GetSurfaceInfo(1)->GetName(), QorString("B"));
    EXPECT_EQ(record->GetSurfaceInfo(2)->GetName(), QorString("C"));
    // The evaluated result follows.
    const auto* result = dynamic_cast<const QorObject*>(
        global.GetResourceManager().Find(editable->GetStack().GetFinalResultId(), false));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetSurfaceCount(), 2);
    // The NURBS surface is part of both totals, so the comparison covers the whole object and not
    // only the joined mesh.
    EXPECT_EQ(result->GetTriangleCount(), Held(*editable).GetTriangleCount());
}

// Runs the three weld modes on two unit quads that meet along one edge. Mode 0 leaves the 8
// vertices unconnected, mode 1 keeps all 8 but links the coinciding pairs, and mode 2 merges the
// pairs, so 8 - 2 = 6 remain. The 4 triangles survive in every mode.
TEST_F(SurfaceEditToolsTest, AttachWeldsTheSharedEdgeByMode) {
    // A's corner 1 and 2 lie where B's corners 0 and 3 (appended as 4 and 7) lie.
    struct Case {
        int32_t mode;
        int32_t vertices;
        bool linked;
    };
    const Case cases[] = {{0, 8, false}, {1, 8, true}, {2, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        History().Clear();
        // Each case gets a new node, because the attach uses up the quads and is not undone here.
        QorWorldNode* node = AddEditable("Weld", nullptr);
        AddQuad(*node, "A", 0.0);
        AddQuad(*node, "B", 1.0);
        Finish(*node);
        TestSelection selection{Record(*node, "A"), Record(*node, "B")};
        auto tool = Make<QorSurfaceToolAttachSurfacesPoly>(*node, selection);
        tool->weldMode = c.mode;
        tool->Attach();
        const auto* mesh = dynamic_cast<QorSurfacePolygonal*>(SurfaceOf(*node, "Attached Surfaces"));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices);
        EXPECT_EQ(mesh->GetTriangleCount(), 4);
        // Links are only asked about while the appended vertices keep their numbers: B's corner n
        // is vertex 4 + n. After a merge, index 7 no longer exists in a mesh of 6 vertices.
        if (c.mode != 2) {
            EXPECT_EQ(mesh->AreVerticesLinked(1, 4), c.linked);
            EXPECT_EQ(mesh->AreVerticesLinked(2, 7), c.linked);
            // Vertex 0 is A's outer corner and vertex 5 is B's, two units apart in x. This catches
            // a weld that links more than the shared edge.
            EXPECT_FALSE(mesh->AreVerticesLinked(0, 5));
        } else {
            // Merged: every triangle corner names a vertex that exists, and the normals were made again.
            for (const QorPolyTriangle& t : mesh->GetTriangles()) {
                for (int32_t corner : t.vertices)
                    EXPECT_LT(corner, mesh->GetVertexCount());
                // The quads lie flat, so a normal has to be vertical. The absolute value accepts
                // both directions, which leaves the winding open.
                EXPECT_NEAR(std::fabs(t.normal.y), 1.0, 1e-12);
            }
            for (const QorPolyVertex& v : mesh->GetVertices())
                EXPECT_NEAR(std::fabs(v.normal.y), 1.0, 1e-12);
        }
    }
}

// Each plane has 4 control points. Merging turns 4 + 4 into 6 because the two points on the common
// edge coincide, and without merging all 8 stay. The patch count is 2 either way, so merging may
// join points but never patches.
TEST_F(SurfaceEditToolsTest, AttachNURBSMergesControlPointsWithinTheTolerance) {
    struct Case {
        uint8_t merge;
        int32_t points;
    };
    // Two 2 × 2 planes of width 2 side by side share two control points.
    const Case cases[] = {{1, 6}, {0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.merge));
        QorWorldNode* node = AddEditable("Patches", nullptr);
        AddNURBS(*node, "N1", 0.0);
        // The offset equals the plane's width, which puts N2's first edge exactly on N1's last
        // one. The tool's tolerance stays at its default.
        AddNURBS(*node, "N2", 2.0);
        Finish(*node);
        TestSelection selection{Record(*node, "N1"), Record(*node, "N2")};
        auto tool = Make<QorSurfaceToolAttachSurfacesNURBS>(*node, selection);
        tool->mergeControlPoints = c.merge;
        tool->Attach();
        EXPECT_EQ(RecordNames(*node), (std::vector<std::string>{"Attached Surfaces"}));
        const auto* nurbs = dynamic_cast<QorSurfaceNURBS*>(SurfaceOf(*node, "Attached Surfaces"));
        ASSERT_NE(nurbs, nullptr);
        EXPECT_EQ(nurbs->GetControlPointCount(), c.points);
        EXPECT_EQ(nurbs->GetPatchCount(), 2);
    }
}

// The orphan sits in the middle of the selection, so the attach has to carry on past it to reach
// C. The result has the 2 + 2 triangles of A and C, and the orphan's record stays in the list
// because nothing was attached from it.
TEST_F(SurfaceEditToolsTest, AttachSkipsARecordWithoutASurface) {
    QorSurfaceInfo* orphan = AddOrphanRecord(*editable);
    TestSelection selection{Record(*editable, "A"), orphan, Record(*editable, "C")};
    Make<QorSurfaceToolAttachSurfacesPoly>(*editable, selection)->Attach();
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"Attached Surfaces", "B", "N", "Orphan"}));
    EXPECT_EQ(static_cast<QorSurfacePolygonal*>(SurfaceOf(*editable, "Attached Surfaces"))->GetTriangleCount(), 4);
}

// With the orphan selected first there is no receiver to attach to. A and B could be joined with
// each other, but the tool must not pick a new receiver: the node's bytes stay the same and no
// history step appears.
TEST_F(SurfaceEditToolsTest, AttachWithoutTheReceiverChangesNothing) {
    QorSurfaceInfo* orphan = AddOrphanRecord(*editable);
    const std::vector<uint8_t> before = SavedBytes(*editable);
    TestSelection selection{orphan, Record(*editable, "A"), Record(*editable, "B")};
    Make<QorSurfaceToolAttachSurfacesPoly>(*editable, selection)->Attach();
    EXPECT_EQ(FirstDifference(SavedBytes(*editable), before), -1);
    EXPECT_EQ(History().GetUndoCount(), 0);
}

// The two refusals differ. A single record on an editable node still makes the selection rebuild
// once, while a node without an editable object returns before that and rebuilds nothing.
TEST_F(SurfaceEditToolsTest, AttachOfOneRecordOrOnAPrimitiveOnlyRebuilds) {
    TestSelection one{Record(*editable, "A")};
    Make<QorSurfaceToolAttachSurfacesPoly>(*editable, one)->Attach();
    EXPECT_EQ(one.rebuilds, 1);
    QorSurfaceInfoList& loose = primitive->GetSurfaceInfos();
    // The primitive has a single record, so it is listed twice to give a selection of two. The
    // refusal then comes from the node and not from the number of records.
    TestSelection two{loose.GetAt(0), loose.GetAt(0)};
    Make<QorSurfaceToolAttachSurfacesNURBS>(*primitive, two)->Attach();
    EXPECT_EQ(two.rebuilds, 0);
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"A", "B", "C", "N"}));
    EXPECT_EQ(History().GetUndoCount(), 0);
}

// Compares the node's own bytes, its record names and its surface count around each kind of edit.
// Names and counts are checked as well as bytes because they make a failure easier to read.
TEST_F(SurfaceEditToolsTest, UndoAndRedoOfEachEditGiveTheNodeBack) {
    struct Case {
        const char* name;
        std::vector<const char*> selected;
        // A plain function pointer, so the lambdas in the table can't capture and receive the test
        // and the selection as arguments.
        void (*run)(SurfaceEditToolsTest&, QorSurfaceSelection&);
    };
    const Case cases[] = {
        {"attach",
         {"A", "B", "C"},
         [](SurfaceEditToolsTest& t, QorSurfaceSelection& s) {
             auto tool = t.Make<QorSurfaceToolAttachSurfacesPoly>(*t.editable, s);
             tool->weldMode = 2;
             tool->Attach();
         }},
        {"delete",
         {"A", "N"},
         [](SurfaceEditToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolDeleteSurfaces>(*t.editable, s)->Delete();
         }},
        {"detach",
         {"B", "N"},
         [](SurfaceEditToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolDetachSurfaces>(*t.editable, s)->Detach();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        History().Clear();
        const std::vector<uint8_t> before = SavedBytes(*editable);
        const std::vector<std::string> names = RecordNames(*editable);
        TestSelection selection;
        // Records are looked up by name for each case, because the edits and undos of the case
        // before may have replaced the record objects.
        for (const char* name : c.selected)
            selection.records.push_back(Record(*editable, name));
        c.run(*this, selection);
        const std::vector<uint8_t> after = SavedBytes(*editable);
        const std::vector<std::string> namesAfter = RecordNames(*editable);
        const int32_t surfacesAfter = Held(*editable).GetSurfaceCount();
        // Fatal, since Undo below has to act on this edit's step. It also shows that the attach of
        // three surfaces is one step and not two.
        ASSERT_EQ(History().GetUndoCount(), 1);
        History().Undo();
        EXPECT_EQ(RecordNames(*editable), names);
        EXPECT_EQ(Held(*editable).GetSurfaceCount(), 4);
        EXPECT_EQ(FirstDifference(SavedBytes(*editable), before), -1);
        History().Redo();
        EXPECT_EQ(RecordNames(*editable), namesAfter);
        EXPECT_EQ(Held(*editable).GetSurfaceCount(), surfacesAfter);
        EXPECT_EQ(FirstDifference(SavedBytes(*editable), after), -1);
        // A second undo after the redo shows that the step survives a full cycle. It also leaves
        // A, B, C and N in place for the next case.
        History().Undo();
        EXPECT_EQ(FirstDifference(SavedBytes(*editable), before), -1);
    }
}

// Each step's record holds only what it changed; undo, redo and undo again give back the saved
// bytes of the whole world each time, whatever the step.
TEST_F(SurfaceEditToolsTest, UndoAndRedoOfEachStepGiveTheWorldBackByteForByte) {
    struct Case {
        const char* name;
        const char* node;
        std::vector<const char*> selected;
        void (*run)(SurfaceEditToolsTest&, QorWorldNode&, QorSurfaceSelection&);
    };
    // The selections are deliberately out of list order. In "C, A, B" the receiver is the last
    // polygonal record and in "B, A" the attached one comes before it, so undo has to put records
    // back at their old positions and not simply at the end.
    const Case cases[] = {
        {"attach weld 0",
         "Editable",
         {"C", "A", "B"},
         [](SurfaceEditToolsTest& t, QorWorldNode& n, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolAttachSurfacesPoly>(n, s)->Attach();
         }},
        {"attach weld 1",
         "Editable",
         {"B", "A"},
         [](SurfaceEditToolsTest& t, QorWorldNode& n, QorSurfaceSelection& s) {
             auto tool = t.Make<QorSurfaceToolAttachSurfacesPoly>(n, s);
             tool->weldMode = 1;
             tool->Attach();
         }},
        {"attach weld 2",
         "Editable",
         {"A", "B", "C"},
         [](SurfaceEditToolsTest& t, QorWorldNode& n, QorSurfaceSelection& s) {
             auto tool = t.Make<QorSurfaceToolAttachSurfacesPoly>(n, s);
             tool->weldMode = 2;
             tool->Attach();
         }},
        {"delete first and last",
         "Editable",
         {"N", "A"},
         [](SurfaceEditToolsTest& t, QorWorldNode& n, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolDeleteSurfaces>(n, s)->Delete();
         }},
        {"delete all",
         "Editable",
         {"B", "C", "A", "N"},
         [](SurfaceEditToolsTest& t, QorWorldNode& n, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolDeleteSurfaces>(n, s)->Delete();
         }},
        {"detach",
         "Editable",
         {"B", "N"},
         [](SurfaceEditToolsTest& t, QorWorldNode& n, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolDetachSurfaces>(n, s)->Detach();
         }},
        {"detach under a moved group",
         "Inner",
         {"Q"},
         [](SurfaceEditToolsTest& t, QorWorldNode& n, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolDetachSurfaces>(n, s)->Detach();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the last case works on the node under the group; the others use the one at the
        // root.
        QorWorldNode& node = std::string(c.node) == "Inner" ? *inner : *editable;
        History().Clear();
        const std::vector<uint8_t> before = WorldBytes();
        TestSelection selection;
        for (const char* name : c.selected)
            selection.records.push_back(Record(node, name));
        c.run(*this, node, selection);
        const std::vector<uint8_t> after = WorldBytes();
        // Here a difference is required. Without this check, a tool that did nothing would pass
        // all the comparisons below.
        ASSERT_NE(FirstDifference(after, before), -1);
        ASSERT_EQ(History().GetUndoCount(), 1);
        // A case whose name starts with "detach" must have two nodes in its record, the source and
        // the new one; the other edits keep no node. The prefix in the case name is therefore part
        // of the test.
        EXPECT_EQ(History().GetUndoAt(0)->GetNodeCount(), std::string(c.name).rfind("detach", 0) == 0 ? 2 : 0);
        // Two rounds, because a step that hands its held objects over on undo must get them back
        // on redo before it can be undone again.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            History().Undo();
            EXPECT_EQ(FirstDifference(WorldBytes(), before), -1);
            History().Redo();
            EXPECT_EQ(FirstDifference(WorldBytes(), after), -1);
        }
        History().Undo();
        EXPECT_EQ(FirstDifference(WorldBytes(), before), -1);
        // After the last undo the world is back at its start, so dropping the step here leaves
        // nothing of this case behind.
        History().Clear();
    }
}

// --- The evaluated result after a step ---

TEST_F(SurfaceEditToolsTest, ResultsOfStepsHandOnUntouchedCopiesAndEqualAFreshEvaluation) {
    struct Case {
        const char* name;
        std::vector<const char*> selected;
        void (*run)(SurfaceEditToolsTest&, QorWorldNode&, QorSurfaceSelection&);
        // The records whose result copies stay the same objects through the step.
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"attach",
         {"B", "A"},
         [](SurfaceEditToolsTest& t, QorWorldNode& n, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolAttachSurfacesPoly>(n, s)->Attach();
         },
         {"C", "N"}},
        {"delete",
         {"N", "A"},
         [](SurfaceEditToolsTest& t, QorWorldNode& n, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolDeleteSurfaces>(n, s)->Delete();
         },
         {"B", "C"}},
        {"detach",
         {"B"},
         [](SurfaceEditToolsTest& t, QorWorldNode& n, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolDetachSurfaces>(n, s)->Detach();
         },
         {"A", "C", "N"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        History().Clear();
        // Gives the case a complete result to start from, so that there are copies to hand on.
        editable->GetStack().Evaluate();
        const auto before = ResultSurfaces(*editable);
        TestSelection selection;
        for (const char* name : c.selected)
            selection.records.push_back(Record(*editable, name));
        c.run(*this, *editable, selection);
        const auto after = ResultSurfaces(*editable);
        for (const std::string& name : c.kept) {
            // Fatal, so that a missing name ends the test here and at() below doesn't throw.
            ASSERT_EQ(after.count(name), 1u) << name;
            EXPECT_EQ(after.at(name), before.at(name)) << name;
        }
        EXPECT_EQ(after.size(), static_cast<size_t>(Held(*editable).GetSurfaceCount()));
        // Each of the step, its undo and its redo leaves the result a full copy would give.
        for (int turn = 0; turn < 3; ++turn) {
            // Turn 0 looks at the step itself, turn 1 at its undo and turn 2 at its redo.
            SCOPED_TRACE(turn);
            if (turn == 1)
                History().Undo();
            else if (turn == 2)
                History().Redo();
            // Has to be read before Evaluate replaces the result; the comparison is between what
            // the step left and what a new evaluation gives.
            const std::vector<uint8_t> handedOn = ResultBytes(*editable);
            ASSERT_FALSE(handedOn.empty());
            editable->GetStack().Evaluate();
            EXPECT_EQ(FirstDifference(ResultBytes(*editable), handedOn), -1);
        }
        History().Undo();
        History().Clear();
        ASSERT_EQ(RecordNames(*editable), (std::vector<std::string>{"A", "B", "C", "N"}));
    }
}

// A step hands on the result's copies for its own evaluation only: an edit in place afterwards is
// copied again, also when the constructor was off during the step.
TEST_F(SurfaceEditToolsTest, AnEditInPlaceAfterAStepReachesTheResult) {
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off);
        QorModifier* constructor = editable->GetStack().GetEntry(0)->modifier;
        // With the constructor disabled, the step's own evaluation can't use up what was prepared
        // for it. It is enabled again before the edit, so a leftover would show in the Evaluate
        // below.
        constructor->SetEnabled(!off);
        TestSelection selection{Record(*editable, "C")};
        Make<QorSurfaceToolDeleteSurfaces>(*editable, selection)->Delete();
        constructor->SetEnabled(true);
        auto* mesh = static_cast<QorSurfacePolygonal*>(SurfaceOf(*editable, "B"));
        ASSERT_NE(mesh, nullptr);
        mesh->GetVertices()[0].position.y += 2.0;
        editable->GetStack().Evaluate();
        const auto* copy = dynamic_cast<const QorSurfacePolygonal*>(ResultSurfaces(*editable).at("B"));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetVertices()[0].position.y, mesh->GetVertices()[0].position.y);
        History().Undo();
        // Undoing the delete doesn't revert the direct edit, so it is taken back by hand. The
        // pointer is still good because the step concerned only C and left B's surface object
        // alone.
        mesh->GetVertices()[0].position.y -= 2.0;
        History().Clear();
    }
}

// --- Delete ---

TEST_F(SurfaceEditToolsTest, DeleteRemovesTheSelectedSurfacesAndRecords) {
    TestSelection selection{Record(*editable, "A"), Record(*editable, "N")};
    Make<QorSurfaceToolDeleteSurfaces>(*editable, selection)->Delete();
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(Held(*editable).GetSurfaceCount(), 2);
    EXPECT_EQ(selection.rebuilds, 1);
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"Delete Surfaces"}));
    EXPECT_EQ(History().GetUndoAt(0)->GetKind(), QorHistoryKind::kDeleteSurfaces);
}

// Nothing at all may happen on a primitive: no message, no rebuild, no step. Detach reports the
// refusal with a null node.
TEST_F(SurfaceEditToolsTest, DeleteAndDetachDoNothingWithoutAnEditableObject) {
    TestSelection selection{primitive->GetSurfaceInfos().GetAt(0)};
    BusRecorder bus(global);
    Make<QorSurfaceToolDeleteSurfaces>(*primitive, selection)->Delete();
    EXPECT_EQ(Make<QorSurfaceToolDetachSurfaces>(*primitive, selection)->Detach(), nullptr);
    EXPECT_EQ(selection.rebuilds, 0);
    EXPECT_TRUE(bus.messages.empty());
    EXPECT_EQ(primitive->GetSurfaceInfos().GetCount(), 1);
    EXPECT_EQ(History().GetUndoCount(), 0);
}

// The record stays because no surface was found for it, yet the selection is still rebuilt once.
TEST_F(SurfaceEditToolsTest, DeleteOfMissingSurfacesRecordsNothing) {
    TestSelection selection{AddOrphanRecord(*editable)};
    Make<QorSurfaceToolDeleteSurfaces>(*editable, selection)->Delete();
    EXPECT_EQ(History().GetUndoCount(), 0);
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"A", "B", "C", "N", "Orphan"}));
    EXPECT_EQ(selection.rebuilds, 1);
}

// --- Detach ---

TEST_F(SurfaceEditToolsTest, DetachMakesASiblingWithAnEditableStackAsOneStep) {
    // A transform other than the identity is needed here, as with the default one the checks on
    // the copied translation and rotation would prove nothing.
    editable->GetTransform().SetTranslate(1.0, 2.0, 3.0, 0.0);
    editable->GetTransform().SetRotate(0.0, 30.0, 0.0, 0.0);
    editable->UpdateTransform();
    History().Clear();
    TestSelection selection{Record(*editable, "C")};
    QorWorldNode* made = Make<QorSurfaceToolDetachSurfaces>(*editable, selection)->Detach();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), QorString("Detached Surfaces"));
    EXPECT_EQ(made->GetKind(), QorWorldNode::kKindObject);
    EXPECT_EQ(made->GetRole(), QorWorldNode::kRoleLeaf);
    EXPECT_EQ(made->GetTypeCode(), 3);
    EXPECT_EQ(made->GetParent(), World().GetRoot());
    EXPECT_EQ(ChildNames(World().GetRoot()).back(), "Detached Surfaces");
    EXPECT_VEC_EQ_XYZ(made->GetTransform().GetTranslate(), editable->GetTransform().GetTranslate());
    EXPECT_VEC_EQ_XYZ(made->GetTransform().GetRotate(), editable->GetTransform().GetRotate());
    ASSERT_EQ(made->GetStack().GetCount(), 1);
    const auto* constructor = dynamic_cast<const QorModifierCtrCollapsed*>(made->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(constructor, nullptr);
    ASSERT_EQ(constructor->GetCollapsedCount(), 1);
    EXPECT_EQ(constructor->GetCollapsedName(0), QorString("Detach Surfaces"));
    EXPECT_EQ(RecordNames(*made), (std::vector<std::string>{"C"}));
    ASSERT_NE(SurfaceOf(*made, "C"), nullptr);
    // The moved surface must point at the new node's record list. If it kept the old one, it would
    // look for its record in the node it has left.
    EXPECT_EQ(SurfaceOf(*made, "C")->GetSurfaceInfoList(), &made->GetSurfaceInfos());
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"A", "B", "N"}));
    EXPECT_EQ(Held(*editable).GetSurfaceCount(), 3);
    EXPECT_EQ(selection.rebuilds, 1);

    ASSERT_EQ(UndoDescriptions(), (std::vector<std::string>{"Detach Surfaces"}));
    const QorHistoryRecord* record = History().GetUndoAt(0);
    EXPECT_EQ(record->GetKind(), QorHistoryKind::kDetachSurfaces);
    EXPECT_EQ(record->GetTarget(), editable);
    EXPECT_EQ(record->GetNode(1), made);
    History().Undo();
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"A", "B", "C", "N"}));
    EXPECT_EQ(Held(*editable).GetSurfaceCount(), 4);
    // The node is out of the tree but still readable through this pointer, so the history step has
    // to keep it alive. Redo then puts the same object back, not a copy.
    EXPECT_EQ(World().GetRoot()->FindChildById(made->GetId()), nullptr);
    History().Redo();
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"A", "B", "N"}));
    EXPECT_EQ(World().GetRoot()->FindChildById(made->GetId()), made);
    EXPECT_FALSE(made->IsHidden());
}

// The new node goes under the same moved group, so it must take the source's local transform.
// Using the world transform would apply the group's movement twice and shift the vertex away from
// x = 6.
TEST_F(SurfaceEditToolsTest, DetachUnderAMovedGroupKeepsTheWorldPositions) {
    // Read before the detach, because afterwards inner no longer has Q.
    const QorVector before = WorldVertex(*inner, "Q", 2);
    EXPECT_NEAR(before.x, 6.0, 1e-12);
    TestSelection selection{Record(*inner, "Q")};
    auto tool = Make<QorSurfaceToolDetachSurfaces>(*inner, selection);
    tool->newNodeName = QorString("Split");
    QorWorldNode* made = tool->Detach();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), QorString("Split"));
    EXPECT_EQ(made->GetParent(), group);
    const QorVector after = WorldVertex(*made, "Q", 2);
    EXPECT_NEAR(after.x, before.x, 1e-12);
    EXPECT_NEAR(after.y, before.y, 1e-12);
    EXPECT_NEAR(after.z, before.z, 1e-12);
}

} // namespace
} // namespace surfacetools_test
