/*
 * Checks how the surface tools are registered, when they apply to a selection, and what their
 * setters and mapping commands do to records, history and the message bus. Tools are made either
 * through the registered descriptors or directly for a node and a selection. A command is then
 * run, and its effect is read from the records, the undo list, the selection's counters or a bus
 * recorder that has to exist before the command runs. Expanded state, the mapping editor factory
 * and the UV host outlive a single tool, so tests that install one of the latter two remove it
 * again.
 */
#include "SurfaceToolsTestSupport.h"

#include "core/QorHistoryKinds.h"
#include "core/QorMessageIds.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorUVEditorHost.h"
#include "scenetools/QorSurfaceToolAttachSurfaces.h"
#include "scenetools/QorSurfaceToolDeleteSurfaces.h"
#include "scenetools/QorSurfaceToolDetachSurfaces.h"
#include "scenetools/QorSurfaceToolProperties.h"
#include "scenetools/QorSurfaceToolRenderQuality.h"
#include "scenetools/QorSurfaceToolUVWMapping.h"

#include <set>

namespace surfacetools_test {
namespace {

class SurfaceToolsTest : public SurfaceToolsFixture {
protected:
    // The captions of the tools that apply, in registration order, each tool made by its descriptor.
    std::vector<std::string> Pages(QorWorldNode& node, TestSelection& selection) {
        // Collects class names, since the NURBS and polygonal variants of a tool share one caption
        // and couldn't be told apart by it.
        std::vector<std::string> pages;
        const QorSurfaceToolDescriptorList& descriptors = global.GetSurfaceToolDescriptors();
        // Worked out once for the node and handed to each tool, which decides from this flag and
        // the selection.
        const bool editableFlag = QorSurfaceTool::IsEditable(node);
        for (int i = 0; i < descriptors.GetCount(); ++i) {
            // Create gives up ownership, so each tool is freed at the end of its turn whether it
            // applies or not.
            std::unique_ptr<QorSurfaceTool> tool(descriptors.GetAt(i)->Create(&node.GetSurfaceInfos(), &selection));
            if (tool->IsAvailable(&selection, editableFlag))
                pages.push_back(tool->GetClassName());
        }
        return pages;
    }
};

TEST_F(SurfaceToolsTest, DescriptorsMakeTheirToolsInPageOrder) {
    struct Row {
        const char* caption;
        int32_t category;
        const char* className;
    };
    // The row order is the order of the pages, so a tool registered in another place fails here
    // even if its data is right. Captions repeat for the two quality and the two attach tools;
    // only the class name is unique.
    const Row expected[] = {
        {"Surface(s) Properties", 2, "QorSurfaceToolProperties"},
        {"Render Quality", 4, "QorSurfaceToolRenderQualityNURBS"},
        {"Render Quality", 3, "QorSurfaceToolRenderQualityPoly"},
        {"UVW Mapping", 2, "QorSurfaceToolUVWMapping"},
        {"Attach Surface(s)", 1, "QorSurfaceToolAttachSurfacesNURBS"},
        {"Attach Surface(s)", 1, "QorSurfaceToolAttachSurfacesPoly"},
        {"Delete Surfaces", 1, "QorSurfaceToolDeleteSurfaces"},
        {"Detach Surfaces", 1, "QorSurfaceToolDetachSurfaces"},
    };
    const QorSurfaceToolDescriptorList& descriptors = global.GetSurfaceToolDescriptors();
    // Fatal, because the loop below reads all eight positions.
    ASSERT_EQ(descriptors.GetCount(), 8);
    TestSelection selection;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(expected[i].className);
        // An unchecked cast, which needs each registered descriptor to be a class row. A
        // descriptor of another type would need a different test.
        const auto* row = static_cast<const QorSurfaceToolClassRow*>(descriptors.GetAt(i));
        EXPECT_EQ(row->GetName().ToStdString(), expected[i].caption);
        EXPECT_EQ(row->GetCategory(), expected[i].category);
        EXPECT_STREQ(row->GetClassName(), expected[i].className);
        std::unique_ptr<QorSurfaceTool> tool(row->Create(&editable->GetSurfaceInfos(), &selection));
        ASSERT_NE(tool, nullptr);
        EXPECT_STREQ(tool->GetClassName(), expected[i].className);
        EXPECT_EQ(tool->GetDescriptor(), row);
        EXPECT_EQ(tool->GetCategory(), expected[i].category);
        // Create receives only the record list, so the tool must find its node through that list.
        EXPECT_EQ(tool->GetNode(), editable);
        EXPECT_EQ(tool->GetSelection(), &selection);
    }
}

TEST_F(SurfaceToolsTest, OnlyTheFirstToolOfTheRunStartsExpanded) {
    TestSelection selection;
    std::vector<bool> expanded;
    // Each tool is dropped right after the question, so the rule can't depend on an earlier tool
    // still being alive. The first answer is kept but not checked.
    for (int i = 0; i < 3; ++i)
        expanded.push_back(MakeTool("QorSurfaceToolProperties", *editable, selection)->IsExpanded());
    // Other tests of this program may have made the first tool already.
    EXPECT_FALSE(expanded[1]);
    EXPECT_FALSE(expanded[2]);
}

// The attach and detach tests leave these fields alone in places and rely on the values here:
// merging on with a tolerance of 0.001, weld mode 0 and the name "Detached Surfaces".
TEST_F(SurfaceToolsTest, ToolFieldsStartAtTheirDefaults) {
    TestSelection selection;
    auto nurbs = Make<QorSurfaceToolAttachSurfacesNURBS>(*editable, selection);
    EXPECT_EQ(nurbs->mergeControlPoints, 1);
    EXPECT_DOUBLE_EQ(nurbs->tolerance, 0.001);
    EXPECT_EQ(Make<QorSurfaceToolAttachSurfacesPoly>(*editable, selection)->weldMode, 0);
    EXPECT_EQ(Make<QorSurfaceToolDetachSurfaces>(*editable, selection)->newNodeName, QorString("Detached Surfaces"));
    EXPECT_EQ(Make<QorSurfaceToolUVWMapping>(*editable, selection)->editable, 0);
}

// The group has no object to edit and the primitive has one that isn't editable; both must answer
// false. GetEditableObject has to agree with the flag, because the tools use it to reach the
// object they change.
TEST_F(SurfaceToolsTest, EditableFlagNeedsTheEditableConstructorFirst) {
    EXPECT_TRUE(QorSurfaceTool::IsEditable(*editable));
    EXPECT_TRUE(QorSurfaceTool::IsEditable(*inner));
    EXPECT_FALSE(QorSurfaceTool::IsEditable(*primitive));
    EXPECT_FALSE(QorSurfaceTool::IsEditable(*group));
    EXPECT_EQ(QorSurfaceTool::GetEditableObject(*primitive), nullptr);
    EXPECT_NE(QorSurfaceTool::GetEditableObject(*editable), nullptr);
}

// Compares the exact page list for each kind of selection. Properties needs at least one record;
// quality and mapping need exactly one; attach needs several of one kind on an editable node;
// delete and detach need only a selection and an editable node.
TEST_F(SurfaceToolsTest, AvailabilityFollowsTheSelectedKindsAndTheEditableFlag) {
    const std::string properties = "QorSurfaceToolProperties";
    const std::string nurbsQuality = "QorSurfaceToolRenderQualityNURBS";
    const std::string polyQuality = "QorSurfaceToolRenderQualityPoly";
    const std::string mapping = "QorSurfaceToolUVWMapping";
    const std::string attachNURBS = "QorSurfaceToolAttachSurfacesNURBS";
    const std::string attachPoly = "QorSurfaceToolAttachSurfacesPoly";
    const std::string remove = "QorSurfaceToolDeleteSurfaces";
    const std::string detach = "QorSurfaceToolDetachSurfaces";
    // A second NURBS surface for the N, N row.
    AddNURBS(*editable, "M", 3.0);
    // The new surface must be finished before its record is looked up for the table below.
    Finish(*editable);
    QorSurfaceInfo* onPrimitive = primitive->GetSurfaceInfos().GetAt(0);
    ASSERT_NE(onPrimitive, nullptr);
    ASSERT_EQ(onPrimitive->GetKind(), QorSurface::kNURBS);
    // Polygonal records of a node that is not editable: the primitive's list holds them alongside.
    QorSurfaceInfoList& loose = primitive->GetSurfaceInfos();
    // These two have records but no surfaces, which is enough here because availability is decided
    // from the kinds of the records.
    auto* p1 = new QorSurfaceInfo(&loose, QorSurface::kPolygonal, "P1");
    auto* p2 = new QorSurfaceInfo(&loose, QorSurface::kPolygonal, "P2");
    loose.Add(p1);
    loose.Add(p2);

    struct Case {
        const char* name;
        QorWorldNode* node;
        std::vector<QorSurfaceInfo*> selected;
        std::vector<std::string> pages;
    };
    QorSurfaceInfo* a = Record(*editable, "A");
    QorSurfaceInfo* b = Record(*editable, "B");
    QorSurfaceInfo* n = Record(*editable, "N");
    QorSurfaceInfo* m = Record(*editable, "M");
    // The third row and the last show the effect of the flag: a polygonal surface on the editable
    // node offers delete and detach, while two polygonal records on the primitive offer neither
    // those nor attach. The mixed row loses both attach tools but keeps delete and detach.
    const Case cases[] = {
        {"nothing", editable, {}, {}},
        {"one NURBS surface on a primitive", primitive, {onPrimitive}, {properties, nurbsQuality, mapping}},
        {"one polygonal surface, editable", editable, {a}, {properties, polyQuality, mapping, remove, detach}},
        {"P, P, N, editable", editable, {a, b, n}, {properties, remove, detach}},
        {"P, P, editable", editable, {a, b}, {properties, attachPoly, remove, detach}},
        {"N, N, editable", editable, {n, m}, {properties, attachNURBS, remove, detach}},
        {"P, P, not editable", primitive, {p1, p2}, {properties}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSelection selection;
        selection.records = c.selected;
        EXPECT_EQ(Pages(*c.node, selection), c.pages);
    }
}

// The flag passed in is stored even when the answer is no. The second question fails because of
// its two records, and the field still has to change from 1 to 0.
TEST_F(SurfaceToolsTest, MappingToolKeepsTheEditableFlagOfEveryQuestion) {
    TestSelection selection{Record(*editable, "A")};
    auto tool = Make<QorSurfaceToolUVWMapping>(*editable, selection);
    EXPECT_TRUE(tool->IsAvailable(&selection, true));
    EXPECT_EQ(tool->editable, 1);
    TestSelection two{Record(*editable, "A"), Record(*editable, "B")};
    EXPECT_FALSE(tool->IsAvailable(&two, false));
    EXPECT_EQ(tool->editable, 0);
}

// --- Properties ---

TEST_F(SurfaceToolsTest, RenameWithTwoRecordsSelectedDoesNothing) {
    TestSelection selection{Record(*editable, "A"), Record(*editable, "B")};
    BusRecorder bus(global);
    auto tool = Make<QorSurfaceToolProperties>(*editable, selection);
    tool->SetName(QorString("Renamed"));
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"A", "B", "C", "N"}));
    EXPECT_EQ(History().GetUndoCount(), 0);
    EXPECT_EQ(selection.listUpdates, 0);
    EXPECT_TRUE(bus.From(QorSurfaceToolProperties::kClassName).empty());
}

TEST_F(SurfaceToolsTest, RenameOneRecordIsOneStepThatUndoes) {
    TestSelection selection{Record(*editable, "B")};
    // Cleared first, so that the flag checked below can only come from the rename.
    Record(*editable, "B")->SetChanged(false);
    auto tool = Make<QorSurfaceToolProperties>(*editable, selection);
    tool->SetName(QorString("Renamed"));
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"A", "Renamed", "C", "N"}));
    // Looked up under the new name, because "B" no longer finds the record.
    EXPECT_TRUE(Record(*editable, "Renamed")->IsChanged());
    EXPECT_EQ(selection.listUpdates, 1);
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"Surface(s) Properties Change"}));
    History().Undo();
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"A", "B", "C", "N"}));
    History().Redo();
    EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"A", "Renamed", "C", "N"}));
}

// Applies each setter to A and N, one of each surface kind, with B left out as the control. The
// check must be false for B, which also proves that the starting value differs from the one being
// set.
TEST_F(SurfaceToolsTest, EverySetterChangesEverySelectedRecordAndUndoRestoresAll) {
    struct Case {
        const char* name;
        void (*apply)(QorSurfaceToolProperties&);
        bool (*check)(const QorSurfaceInfo&);
    };
    const Case cases[] = {
        {"material", [](QorSurfaceToolProperties& t) { t.SetMaterial(42); },
         [](const QorSurfaceInfo& r) { return r.GetMaterialId() == 42; }},
        {"smooth", [](QorSurfaceToolProperties& t) { t.SetSmoothShading(0); },
         [](const QorSurfaceInfo& r) { return !r.IsSmooth(); }},
        {"flip", [](QorSurfaceToolProperties& t) { t.SetFlipNormals(1); },
         [](const QorSurfaceInfo& r) { return r.IsFlipNormals(); }},
        {"double sided", [](QorSurfaceToolProperties& t) { t.SetDoubleSided(1); },
         [](const QorSurfaceInfo& r) { return r.IsDoubleSided(); }},
        {"box", [](QorSurfaceToolProperties& t) { t.SetShowAsBox(1); },
         [](const QorSurfaceInfo& r) { return r.IsDisplayAsBox(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        History().Clear();
        QorSurfaceInfoList& records = editable->GetSurfaceInfos();
        // Clears the flag on all records and not just the selected two, so that B's flag can show
        // whether the setter touched it.
        for (int i = 0; i < records.GetCount(); ++i)
            records.GetAt(i)->SetChanged(false);
        TestSelection selection{Record(*editable, "A"), Record(*editable, "N")};
        auto tool = Make<QorSurfaceToolProperties>(*editable, selection);
        c.apply(*tool);
        EXPECT_TRUE(c.check(*Record(*editable, "A")));
        EXPECT_TRUE(c.check(*Record(*editable, "N")));
        EXPECT_FALSE(c.check(*Record(*editable, "B")));
        EXPECT_TRUE(Record(*editable, "A")->IsChanged());
        EXPECT_TRUE(Record(*editable, "N")->IsChanged());
        EXPECT_FALSE(Record(*editable, "B")->IsChanged());
        EXPECT_EQ(selection.listUpdates, 1);
        ASSERT_EQ(History().GetUndoCount(), 1);
        EXPECT_EQ(History().GetUndoAt(0)->GetKind(), QorHistoryKind::kSurfacesPropertiesChange);
        // The step holds all four records of the node although only two were selected.
        EXPECT_EQ(History().GetUndoAt(0)->GetSurfaceInfoCount(), 4);
        History().Undo();
        EXPECT_FALSE(c.check(*Record(*editable, "A")));
        EXPECT_FALSE(c.check(*Record(*editable, "N")));
        History().Redo();
        EXPECT_TRUE(c.check(*Record(*editable, "A")));
        // Puts the old values back, so that the next setter starts from the same records.
        History().Undo();
    }
}

// Compares the messages of each command in order, including their last value. Delete and detach
// send under a name ending in "Info" and with 255, while the property and mapping commands use 1,
// apart from the extra material message.
TEST_F(SurfaceToolsTest, ToolsSendTheirMessagesUnderTheirNames) {
    const std::string properties = "QorSurfaceToolProperties";
    const std::string mapping = "QorSurfaceToolUVWMapping";
    const std::string deleted = "QorSurfaceToolDeleteSurfacesInfo";
    const std::string detached = "QorSurfaceToolDetachSurfacesInfo";
    const Message viewUpdate{properties, QOR_MESSAGE_UI_VIEW_UPDATE, 1};
    const Message surfaceChanged{properties, QOR_MESSAGE_SURFACE_CHANGED, 1};
    struct Case {
        const char* name;
        const char* record;
        std::string sender;
        std::vector<Message> expected;
        void (*run)(SurfaceToolsTest&, QorSurfaceSelection&);
    };
    // The cases run one after another on the same node without an undo, so their order matters.
    // SetName turns B into "X", Delete removes C, and Detach takes A away. Detach therefore has to
    // stay last, and a new case can't use B after the first row.
    const Case cases[] = {
        {"SetName",
         "B",
         properties,
         {surfaceChanged},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolProperties>(*t.editable, s)->SetName(QorString("X"));
         }},
        {"SetMaterial",
         "A",
         properties,
         {viewUpdate, surfaceChanged, {properties, QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SELECTOR, 255}},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolProperties>(*t.editable, s)->SetMaterial(3);
         }},
        {"SetSmoothShading",
         "A",
         properties,
         {viewUpdate, surfaceChanged},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolProperties>(*t.editable, s)->SetSmoothShading(0);
         }},
        {"SetFlipNormals",
         "A",
         properties,
         {viewUpdate, surfaceChanged},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolProperties>(*t.editable, s)->SetFlipNormals(1);
         }},
        {"SetDoubleSided",
         "A",
         properties,
         {viewUpdate, surfaceChanged},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolProperties>(*t.editable, s)->SetDoubleSided(1);
         }},
        {"SetShowAsBox",
         "A",
         properties,
         {viewUpdate, surfaceChanged},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolProperties>(*t.editable, s)->SetShowAsBox(1);
         }},
        {"OpenMappingPanel",
         "A",
         mapping,
         {{mapping, QOR_MESSAGE_UI_VIEW_UPDATE, 1}, {mapping, QOR_MESSAGE_SURFACE_CHANGED, 1}},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolUVWMapping>(*t.editable, s)->OpenMappingPanel();
         }},
        {"CopyChannel",
         "A",
         mapping,
         {{mapping, QOR_MESSAGE_UI_VIEW_UPDATE, 1}, {mapping, QOR_MESSAGE_SURFACE_CHANGED, 1}},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolUVWMapping>(*t.editable, s)->CopyChannel(0, 2);
         }},
        {"Update",
         "A",
         mapping,
         {{mapping, QOR_MESSAGE_UI_VIEW_UPDATE, 1}, {mapping, QOR_MESSAGE_SURFACE_CHANGED, 1}},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolUVWMapping>(*t.editable, s)->Update();
         }},
        {"Delete",
         "C",
         deleted,
         {{deleted, QOR_MESSAGE_UI_VIEW_UPDATE, 255}},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolDeleteSurfaces>(*t.editable, s)->Delete();
         }},
        {"Detach",
         "A",
         detached,
         {{detached, QOR_MESSAGE_UI_WORLD_TREE_UPDATE, 255}, {detached, QOR_MESSAGE_UI_VIEW_UPDATE, 255}},
         [](SurfaceToolsTest& t, QorSurfaceSelection& s) {
             t.Make<QorSurfaceToolDetachSurfaces>(*t.editable, s)->Detach();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSelection selection{Record(*editable, c.record)};
        // Catches a row whose record an earlier row has renamed or removed, before a tool gets a
        // null record.
        ASSERT_NE(selection.records[0], nullptr);
        BusRecorder bus(global);
        c.run(*this, selection);
        // Only the messages of the named sender count, so those sent by other parts during the
        // command don't disturb the comparison.
        EXPECT_EQ(bus.From(c.sender), c.expected);
    }
}

TEST_F(SurfaceToolsTest, AttachSendsNothing) {
    TestSelection selection{Record(*editable, "A"), Record(*editable, "B")};
    BusRecorder bus(global);
    Make<QorSurfaceToolAttachSurfacesPoly>(*editable, selection)->Attach();
    for (const Message& m : bus.messages)
        EXPECT_EQ(m.sender.rfind("QorSurfaceTool", 0), std::string::npos) << m;
    // Shows that the attach really took place, so the silence isn't that of a refused command.
    EXPECT_EQ(History().GetUndoCount(), 1);
}

// --- Render quality ---

TEST_F(SurfaceToolsTest, RenderQualityRecordsTheSelectedRecordBeforeAChange) {
    TestSelection selection{Record(*editable, "N")};
    auto tool = Make<QorSurfaceToolRenderQualityNURBS>(*editable, selection);
    ASSERT_EQ(tool->GetSurfaceInfo(), Record(*editable, "N"));
    // The caller must record before it changes the level; in the opposite order the step would
    // hold 9 and undo would change nothing.
    tool->RecordUndo();
    tool->GetSurfaceInfo()->SetNURBSLevelU(9);
    ASSERT_EQ(History().GetUndoCount(), 1);
    EXPECT_EQ(History().GetUndoAt(0)->GetKind(), QorHistoryKind::kSurfacesQualityChange);
    EXPECT_EQ(History().GetUndoAt(0)->GetDescription(), QorString("Surface Render Quality Change"));
    History().Undo();
    EXPECT_EQ(Record(*editable, "N")->GetNURBSLevelU(), 4);
    // The level 9 was set after the recording, so undo itself has to keep the state it replaces
    // for redo to bring it back.
    History().Redo();
    EXPECT_EQ(Record(*editable, "N")->GetNURBSLevelU(), 9);
}

// --- Mapping ---

class RecordingMappingEditor : public QorMappingEditor {
public:
    void Activate() override { ++activations; }
    static inline std::vector<std::string> titles;
    static inline int activations = 0;
};

TEST_F(SurfaceToolsTest, MappingPanelOpensOnceUnderTheNodeAndRecordNames) {
    // The counters last as long as the program, so a repeated run would otherwise start with old
    // values.
    RecordingMappingEditor::titles.clear();
    RecordingMappingEditor::activations = 0;
    QorSurfaceMapping::SetEditorFactory(
        [](QorSurfaceInfo*, QorSurfaceMapping*, const QorString& title) -> QorMappingEditor* {
            RecordingMappingEditor::titles.push_back(title.ToStdString());
            return new RecordingMappingEditor();
        });
    TestSelection selection{Record(*editable, "B")};
    auto tool = Make<QorSurfaceToolUVWMapping>(*editable, selection);
    Record(*editable, "B")->SetChanged(false);
    tool->OpenMappingPanel();
    // The second call must find the editor already open and activate it. The factory therefore
    // runs once, giving one title, and the activation count is 1 because the first opening doesn't
    // activate.
    tool->OpenMappingPanel();
    // Removed before the checks, so that a failure can't leave the factory in place for other
    // tests.
    QorSurfaceMapping::SetEditorFactory(nullptr);
    EXPECT_EQ(RecordingMappingEditor::titles, (std::vector<std::string>{"Editable (B)"}));
    EXPECT_EQ(RecordingMappingEditor::activations, 1);
    // Opening the panel marks the record as changed even though nothing was edited and no undo
    // step exists.
    EXPECT_TRUE(Record(*editable, "B")->IsChanged());
    EXPECT_EQ(History().GetUndoCount(), 0);
    // The editor is still open on B's mapping, and closing it here keeps it from outliving the
    // test.
    Record(*editable, "B")->GetMapping().CloseEditor();
}

// Covers copying a channel onto itself and an index just outside the range, -1 or 4, on each side.
// The coordinates stay at 7 in channel 1 and at 1 in channel 0, so a copy in either direction
// would show.
TEST_F(SurfaceToolsTest, CopyChannelRefusesBadChannelsSilently) {
    const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {0, 4}, {4, 0}, {-1, 2}, {2, -1}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        TestSelection selection{Record(*editable, "A")};
        BusRecorder bus(global);
        Make<QorSurfaceToolUVWMapping>(*editable, selection)->CopyChannel(from, to);
        EXPECT_TRUE(bus.messages.empty());
        EXPECT_EQ(History().GetUndoCount(), 0);
        const auto* mesh = static_cast<const QorSurfacePolygonal*>(SurfaceOf(*editable, "A"));
        EXPECT_FLOAT_EQ(mesh->GetVertices()[1].uvw[1].u, 7.0f);
        EXPECT_FLOAT_EQ(mesh->GetVertices()[1].uvw[0].u, 1.0f);
    }
}

// Two refusals with different causes: the primitive has no editable object, and the orphan's
// record has no surface in the object. The undo count at the end covers both calls, the recorder
// only the second.
TEST_F(SurfaceToolsTest, CopyChannelNeedsAnEditableObjectHoldingTheSurface) {
    TestSelection onPrimitive{primitive->GetSurfaceInfos().GetAt(0)};
    Make<QorSurfaceToolUVWMapping>(*primitive, onPrimitive)->CopyChannel(0, 1);
    // A record whose surface the Object does not hold.
    QorSurfaceInfoList& records = editable->GetSurfaceInfos();
    auto* orphan = new QorSurfaceInfo(&records, QorSurface::kPolygonal, "Orphan");
    records.Add(orphan);
    TestSelection selection{orphan};
    BusRecorder bus(global);
    Make<QorSurfaceToolUVWMapping>(*editable, selection)->CopyChannel(0, 1);
    EXPECT_TRUE(bus.messages.empty());
    EXPECT_EQ(History().GetUndoCount(), 0);
}

TEST_F(SurfaceToolsTest, CopyChannelCopiesTheCoordinatesAndUndoBringsThemBack) {
    TestSelection selection{Record(*editable, "B")};
    auto tool = Make<QorSurfaceToolUVWMapping>(*editable, selection);
    tool->CopyChannel(0, 1);
    // Finds the surface again on each call, so the checks don't depend on undo and redo keeping
    // the same mesh object.
    auto channel1 = [&] {
        std::vector<float> us;
        for (const QorPolyVertex& v : static_cast<QorSurfacePolygonal*>(SurfaceOf(*editable, "B"))->GetVertices())
            us.push_back(v.uvw[1].u);
        return us;
    };
    // B starts at x = 1, so channel 0 runs 1, 2, 2, 1 around the quad. Channel 1 held 7 at all
    // four corners, which makes copied values easy to tell from old ones.
    EXPECT_EQ(channel1(), (std::vector<float>{1.0f, 2.0f, 2.0f, 1.0f}));
    ASSERT_EQ(UndoDescriptions(), (std::vector<std::string>{"Surface Mapping Change"}));
    // The evaluated result the views draw follows too.
    const auto* result = dynamic_cast<const QorObject*>(
        global.GetResourceManager().Find(editable->GetStack().GetFinalResultId(), false));
    ASSERT_NE(result, nullptr);
    const auto* shown =
        static_cast<const QorSurfacePolygonal*>(result->FindSurfaceByInfoId(Record(*editable, "B")->GetId()));
    ASSERT_NE(shown, nullptr);
    // Vertex 1 had 7 here before the copy. No Evaluate is called in this test, so the tool has to
    // bring the result up to date itself.
    EXPECT_FLOAT_EQ(shown->GetVertices()[1].uvw[1].u, 2.0f);
    History().Undo();
    EXPECT_EQ(channel1(), (std::vector<float>{7.0f, 7.0f, 7.0f, 7.0f}));
    History().Redo();
    EXPECT_EQ(channel1(), (std::vector<float>{1.0f, 2.0f, 2.0f, 1.0f}));
    History().Undo();
    EXPECT_EQ(channel1(), (std::vector<float>{7.0f, 7.0f, 7.0f, 7.0f}));
}

class RecordingUVHost : public QorUVEditorHost {
public:
    void Open(QorObject& object) override { opened.push_back(&object); }
    // Open only between the first Open and the first Close: a single close ends it for good, so
    // one host can't stand for a second session.
    bool IsOpen() const override { return !opened.empty() && closes == 0; }
    void Close() override { ++closes; }
    std::vector<QorObject*> opened;
    int closes = 0;
};

TEST_F(SurfaceToolsTest, UVEditorOpensThroughTheInstalledHostForEditableObjectsOnly) {
    TestSelection selection{Record(*editable, "A")};
    // Nothing installed: nothing happens.
    Make<QorSurfaceToolUVWMapping>(*editable, selection)->OpenUVEditor();
    QorUVEditorHost::CloseOpen();
    RecordingUVHost host;
    QorUVEditorHost::Install(&host);
    Make<QorSurfaceToolUVWMapping>(*editable, selection)->OpenUVEditor();
    TestSelection onPrimitive{primitive->GetSurfaceInfos().GetAt(0)};
    Make<QorSurfaceToolUVWMapping>(*primitive, onPrimitive)->OpenUVEditor();
    QorUVEditorHost::CloseOpen();
    // The host is a local object that was installed by pointer, so it has to be uninstalled before
    // it goes out of scope.
    QorUVEditorHost::Install(nullptr);
    // Exactly one entry: the primitive's request never reached the host. The object passed is the
    // one the node holds, not its evaluated copy, so edits in the UV editor work on the source.
    EXPECT_EQ(host.opened, (std::vector<QorObject*>{&Held(*editable)}));
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(QorUVEditorHost::Get(), nullptr);
}

} // namespace
} // namespace surfacetools_test
