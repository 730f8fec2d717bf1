/*
 * Each test starts with an editor widget already shown and registered with the engine, an empty
 * undo history and an empty message list. The constructor builds the object through commands,
 * finds the bridge and then opens the editor on the first polygonal surface. From there a test
 * clicks buttons or swaps in a small mesh, and reads the results as bus messages, saved bytes and
 * undo counts. Node, object and surface are looked up again on each call rather than stored.
 */
#pragma once

// The polygonal editor open offscreen on a poly cube collapsed to an editable object, over the
// real engine, its bus and its undo history.

#include "commands/CommandsTestSupport.h"
#include "PolyMeshFixtures.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSelect.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "raster/tools/QorEditorTool.h"
#include "raster/tools/QorEditorTools.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorObject.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/CQorRollupControl.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace modelling_test {

using commands_test::CommandsFixture;

class PolyEditor : public CommandsFixture {
protected:
    PolyEditor() {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow; Open is a separate void method and can use them.
        for (const char* line : {"create polyCube Box", "trcollapseall"})
            EXPECT_TRUE(Run(line).done) << line;
        // Building the cube is not part of a test, so its records go and Undos starts from 0.
        global.GetHistory().Clear();
        global.GetHistory().SetDepth(256);
        QorEditorTools::Install(global);
        bridge = dynamic_cast<QorEditorBridgePolygonal*>(global.GetEditorBridge(QorEditorBridge::kKindPolygonal));
        Open();
        listener->messages.clear();
    }
    // Closing here, before the base class is torn down, means the engine is still there when the
    // editor is unregistered.
    ~PolyEditor() override { Close(); }

    QorWorldNode* Node() const { return global.GetWorld()->FindNodeByName("Box", false); }
    QorObject* Object() const { return QorSurfaceTool::GetEditableObject(*Node()); }
    // Gives null when there is no editable object or it holds no polygonal surface; Open checks
    // for this before it builds the editor.
    QorSurfacePolygonal* Surface() const {
        QorObject* object = Object();
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i)
            if (auto* surface = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(i)))
                return surface;
        return nullptr;
    }
    void Open() {
        ASSERT_NE(Node(), nullptr);
        ASSERT_NE(Surface(), nullptr);
        editor = std::make_unique<CQorEditEditorPolygonal>(*bridge, Node(), Object(), Surface());
        editor->resize(220, 700);
        editor->show();
        // Lets Qt handle the pending show and layout events, so that the widgets are in place
        // before a test clicks them.
        QApplication::processEvents();
        // As the Editors page opens it: the views and the node's moves reach it through the bridge.
        global.OpenEditor(QorEditorBridge::kKindPolygonal, editor.get(), Node()->GetId(),
                          Surface()->GetSurfaceInfoId());
    }
    void Close() {
        // The engine was given a plain pointer to the editor, so it must let go before the reset
        // destroys the widget. A null editor, as after a failed Open, is skipped.
        if (editor != nullptr)
            global.CloseEditor();
        editor.reset();
    }

    CQorEditEditorPolygonalSelect& Page() { return *editor->GetSelectPage(); }
    void Click(int32_t id) {
        CQorPushButton* button = Page().GetButton(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The messages since the last clear with the ids asked for, as (id, param, data).
    std::vector<std::vector<int64_t>> Messages(int32_t first, int32_t last) const {
        std::vector<std::vector<int64_t>> found;
        for (const auto& m : listener->messages)
            if (m.id >= first && m.id <= last)
                found.push_back({m.id, m.param, static_cast<int64_t>(m.data)});
        return found;
    }
    int Count(int32_t id) const {
        int n = 0;
        for (const auto& m : listener->messages)
            n += m.id == id ? 1 : 0;
        return n;
    }
    // Size and contents are asked for with the same argument, 0, so the buffer fits. Two results
    // can be compared to show that nothing in the saved form changed.
    std::vector<uint8_t> Saved() const {
        const QorSurfacePolygonal* surface = Surface();
        std::vector<uint8_t> bytes(static_cast<size_t>(surface->GetSaveSize(0)));
        surface->Save(bytes.data(), 0);
        return bytes;
    }
    // The edited surface becomes the unit cube (or two quads), shown again by the editor.
    void UseCube() {
        // The mesh is rewritten inside the surface the editor already holds, so its pointer stays
        // good, but it must be told that the topology changed. The messages this causes are then
        // dropped.
        BuildUnitCube(*Surface());
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kTopologyChanged);
        listener->messages.clear();
    }
    void UseTwoQuads(double size = 100.0) {
        BuildTwoQuads(*Surface(), size);
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kTopologyChanged);
        listener->messages.clear();
    }
    int Undos() { return global.GetHistory().GetUndoCount(); }

    QorEditorBridgePolygonal* bridge = nullptr;
    std::unique_ptr<CQorEditEditorPolygonal> editor;
};

} // namespace modelling_test
