// The Material Selector's tree of nodes and surfaces at a few hundred surfaces, worked as a user
// works it: its rows, columns and texts against the engine's nodes, surface records, materials and
// shaders; node rows clicked, Ctrl-clicked and Shift-clicked select every surface under them; Assign gives them
// the current material in one undo step and the rows show it; Undo shows the old ones again. The
// tree is read through its item model only, so the same cases hold whatever makes its rows.

// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "commands/CommandsTestSupport.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorResourceManager.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "raster/QorMaterialPreview.h"
#include "render/QorMaterialPreviewHost.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "support/UserInput.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace user = vantor_test::user;
using Selector = CQorEditShaderSelector;

constexpr int kObjects = 60;

class TreeIdlePreview : public QorMaterialPreviewControl {
public:
    void SendPreviewCommand(int32_t) override {}
    int32_t GetPreviewState() const override { return QorMaterialPreviewJob::kStateIdle; }
    void SetPreviewMaterial(int32_t) override {}
    void BuildPreviewScene(const QorPreviewOptions&) override {}
};

// A row as a user reads it: five texts, and the ids it stands for.
struct TreeRow {
    std::vector<std::string> texts;
    int32_t node = -1;
    int32_t surface = -1;
    bool operator==(const TreeRow&) const = default;
};

void PrintTo(const TreeRow& r, std::ostream* out) {
    for (const std::string& text : r.texts)
        *out << "'" << text << "' ";
    *out << r.node << "/" << r.surface;
}

class SurfaceTreeAtScale : public commands_test::CommandsFixture {
protected:
    SurfaceTreeAtScale() {
        engine.GetShaderUndoAgent().JoinBus(&global.GetBus());
        for (const char* name : {"Red", "Green", "Blue"})
            EXPECT_TRUE(Run(std::string("materials.create ") + name).done) << name;
        for (int n = 0; n < kObjects; ++n) {
            const std::string name = (n % 2 == 0 ? "Box " : "Ball ") + std::to_string(n);
            EXPECT_TRUE(Run((n % 2 == 0 ? "create polycube \"" : "create polysphere \"") + name + "\"").done) << name;
        }
        // Every third surface keeps no material; the others one of the three, in turn.
        int k = 0;
        for (QorSurfaceInfo* info : Surfaces())
            if (k++ % 3 != 0)
                info->SetMaterialId(Material(k % 2 == 0 ? "Red" : "Green")->GetId());
        editor = std::make_unique<CQorEditShader>(global, nullptr, &preview);
        editor->resize(1600, 1000);
        EXPECT_TRUE(user::Activate(editor.get()));
        editor->SelectPage(CQorEditShader::kPageSelector);
        QApplication::processEvents();
    }
    ~SurfaceTreeAtScale() override {
        editor.reset();
        engine.GetShaderUndoAgent().JoinBus(nullptr);
    }

    QorMaterial* Material(const char* name) {
        return dynamic_cast<QorMaterial*>(global.GetResourceManager().FindByName(QorString(name), false));
    }
    // The nodes the tree lists, in world order: those with surface records.
    std::vector<QorWorldNode*> Nodes() {
        std::vector<QorWorldNode*> nodes;
        for (QorWorldNode* node : global.GetWorld()->GetNodes(1, false))
            if (node != global.GetWorld()->GetRoot() && node->GetSurfaceInfos().GetCount() > 0)
                nodes.push_back(node);
        return nodes;
    }
    std::vector<QorSurfaceInfo*> Surfaces() {
        std::vector<QorSurfaceInfo*> surfaces;
        for (QorWorldNode* node : Nodes())
            for (int32_t i = 0; i < node->GetSurfaceInfos().GetCount(); ++i)
                if (QorSurfaceInfo* info = node->GetSurfaceInfos().GetAt(i))
                    surfaces.push_back(info);
        return surfaces;
    }
    // What each row is to show, read from the engine: a node row, then its surfaces' rows.
    std::vector<TreeRow> Expected() {
        std::vector<TreeRow> rows;
        QorResourceManager& resources = global.GetResourceManager();
        for (QorWorldNode* node : Nodes()) {
            rows.push_back({{node->GetName().ToStdString(), "---", "---", "---", "---"}, node->GetId(), -1});
            for (int32_t i = 0; i < node->GetSurfaceInfos().GetCount(); ++i) {
                const QorSurfaceInfo* info = node->GetSurfaceInfos().GetAt(i);
                TreeRow row{{info->GetName().ToStdString()}, node->GetId(), info->GetId()};
                auto* material = dynamic_cast<QorMaterial*>(resources.Find(info->GetMaterialId(), false));
                row.texts.push_back(material != nullptr ? material->GetName().ToStdString() : "---");
                for (int32_t slot = 0; slot < 3; ++slot) {
                    auto* shader =
                        material != nullptr
                            ? dynamic_cast<QorShader*>(resources.Find(material->GetData()->GetShaderId(slot), false))
                            : nullptr;
                    row.texts.push_back(shader != nullptr ? shader->GetName().ToStdString() : "---");
                }
                rows.push_back(std::move(row));
            }
        }
        return rows;
    }
    QTreeView& Tree() { return *editor->GetSelector()->GetTree(); }
    std::vector<TreeRow> Shown() {
        std::vector<TreeRow> rows;
        const QAbstractItemModel& model = *Tree().model();
        const auto read = [&](const QModelIndex& index) {
            TreeRow row;
            for (int c = 0; c < model.columnCount(index.parent()); ++c)
                row.texts.push_back(index.siblingAtColumn(c).data().toString().toStdString());
            row.node = index.data(Selector::kNodeRole).toInt();
            row.surface = index.data(Selector::kSurfaceRole).toInt();
            rows.push_back(std::move(row));
        };
        for (int n = 0; n < model.rowCount(); ++n) {
            const QModelIndex node = model.index(n, 0);
            read(node);
            for (int s = 0; s < model.rowCount(node); ++s)
                read(model.index(s, 0, node));
        }
        return rows;
    }
    void ClickRow(const QModelIndex& row, Qt::KeyboardModifiers modifiers = {}) {
        Tree().scrollTo(row);
        QApplication::processEvents();
        user::Click(Tree().viewport(), Qt::LeftButton, modifiers, Tree().visualRect(row).center());
        QApplication::processEvents();
    }
    std::vector<std::pair<int32_t, int32_t>> AllSurfaceIds() {
        std::vector<std::pair<int32_t, int32_t>> ids;
        for (QorWorldNode* node : Nodes())
            for (int32_t i = 0; i < node->GetSurfaceInfos().GetCount(); ++i)
                ids.emplace_back(node->GetId(), node->GetSurfaceInfos().GetAt(i)->GetId());
        return ids;
    }

    TreeIdlePreview preview;
    std::unique_ptr<CQorEditShader> editor;
};

TEST_F(SurfaceTreeAtScale, EveryNodeAndSurfaceHasItsRowWithItsMaterialAndShaders) {
    ASSERT_GE(Surfaces().size(), static_cast<size_t>(2 * kObjects));
    const QAbstractItemModel& model = *Tree().model();
    ASSERT_EQ(model.columnCount(), 5);
    std::vector<std::string> headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers.push_back(model.headerData(c, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(headers, (std::vector<std::string>{"Node/Surface Name", "Material", "Displacement Shader",
                                                 "Surface Shader", "Media Shader"}));
    EXPECT_EQ(Shown(), Expected());
    for (const auto& [nodeId, surfaceId] : AllSurfaceIds()) {
        const QModelIndex row = editor->GetSelector()->FindSurfaceRow(nodeId, surfaceId);
        ASSERT_TRUE(row.isValid()) << nodeId << "/" << surfaceId;
        EXPECT_EQ(row.data(Selector::kNodeRole).toInt(), nodeId);
        EXPECT_EQ(row.data(Selector::kSurfaceRole).toInt(), surfaceId);
    }
    EXPECT_FALSE(editor->GetSelector()->FindSurfaceRow(-5, 0).isValid());
}

TEST_F(SurfaceTreeAtScale, NodeRowsClickedSelectEverySurfaceAndAssignGivesThemTheMaterialInOneStep) {
    const QAbstractItemModel& model = *Tree().model();
    ASSERT_EQ(model.rowCount(), kObjects);
    // The current material, chosen from the list by keys.
    auto* list = static_cast<QComboBox*>(editor->GetSelector()->GetControl(Selector::kMaterialList));
    user::Click(list);
    ASSERT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    user::Key(editor.get(), Qt::Key_End);
    user::Key(editor.get(), Qt::Key_Return);
    ASSERT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    QorMaterial* blue = Material("Blue");
    ASSERT_EQ(editor->GetSelector()->GetCurrentMaterialId(), blue->GetId());

    // Each node row clicked, the later ones with Ctrl, as a user gathers them.
    ClickRow(model.index(0, 0));
    for (int n = 1; n < kObjects; ++n)
        ClickRow(model.index(n, 0), Qt::ControlModifier);
    std::vector<std::pair<int32_t, int32_t>> selected = editor->GetSelector()->GetSelectedSurfaces();
    const size_t count = selected.size();
    std::sort(selected.begin(), selected.end());
    EXPECT_TRUE(std::adjacent_find(selected.begin(), selected.end()) == selected.end()) << "a surface twice";
    std::vector<std::pair<int32_t, int32_t>> all = AllSurfaceIds();
    std::sort(all.begin(), all.end());
    ASSERT_EQ(selected, all);
    ASSERT_EQ(count, all.size());

    std::vector<TreeRow> before = Expected();
    const QorHistoryRecord* top = global.GetHistory().GetUndoAt(0);
    user::Click(editor->GetSelector()->GetControl(Selector::kAssignMaterial));
    ASSERT_GT(global.GetHistory().GetUndoCount(), 0);
    ASSERT_NE(global.GetHistory().GetUndoAt(0), top);
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString(), Selector::kAssignDescription);
    // The history keeps a bounded number of steps: the one before is the step that was on top.
    EXPECT_TRUE(global.GetHistory().GetUndoCount() < 2 || global.GetHistory().GetUndoAt(1) == top);
    for (QorSurfaceInfo* info : Surfaces())
        EXPECT_EQ(info->GetMaterialId(), blue->GetId());
    EXPECT_EQ(Shown(), Expected());

    global.GetHistory().Undo();
    ASSERT_TRUE(user::WaitFor([&] { return Shown() == before; }));
    EXPECT_EQ(Expected(), before);

    // Select Material Surfaces finds those with the current material: none now, then the green ones.
    user::Click(editor->GetSelector()->GetControl(Selector::kSelectMaterialSurfaces));
    EXPECT_TRUE(editor->GetSelector()->GetSelectedSurfaces().empty());
    user::Click(list);
    ASSERT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    user::Key(editor.get(), Qt::Key_Up);
    user::Key(editor.get(), Qt::Key_Return);
    ASSERT_TRUE(user::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    QorMaterial* green = Material("Green");
    ASSERT_EQ(editor->GetSelector()->GetCurrentMaterialId(), green->GetId());
    user::Click(editor->GetSelector()->GetControl(Selector::kSelectMaterialSurfaces));
    std::vector<std::pair<int32_t, int32_t>> greens;
    for (QorWorldNode* node : Nodes())
        for (int32_t i = 0; i < node->GetSurfaceInfos().GetCount(); ++i)
            if (node->GetSurfaceInfos().GetAt(i)->GetMaterialId() == green->GetId())
                greens.emplace_back(node->GetId(), node->GetSurfaceInfos().GetAt(i)->GetId());
    ASSERT_FALSE(greens.empty());
    EXPECT_EQ(editor->GetSelector()->GetSelectedSurfaces(), greens);
}

// The rows a node row's click selected stay when a shift-click then extends the selection to a later node.
TEST_F(SurfaceTreeAtScale, AShiftClickFromTheFirstNodeRowToTheLastSelectsEverySurface) {
    const QAbstractItemModel& model = *Tree().model();
    ASSERT_EQ(model.rowCount(), kObjects);
    ClickRow(model.index(0, 0));
    ClickRow(model.index(kObjects - 1, 0), Qt::ShiftModifier);
    std::vector<std::pair<int32_t, int32_t>> selected = editor->GetSelector()->GetSelectedSurfaces();
    std::sort(selected.begin(), selected.end());
    std::vector<std::pair<int32_t, int32_t>> all = AllSurfaceIds();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(selected, all);
}

} // namespace
