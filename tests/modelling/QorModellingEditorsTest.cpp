// The polygonal editor made through the interface's edit-panel factory, as the side bar's Editors
// page makes it, and reached by the views through the polygonal bridge.

#include "PolyEditorFixture.h"
#include "PolyEditorView.h"

#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "modelling/QorModellingEditors.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

using namespace modelling_test;
namespace PSel = QorPolyEditSelection;

// Makes a polygonal editor panel through the edit-panel factory and then works the active bridge
// the way a view does. The factory cases ask for a window and a widget, and follow the editor
// pointer in the bridge from creation to deletion. The view cases send a click, a rectangle, a
// pick and a draw through the bridge and read the result from the surface's selection. Both rest
// on the fixture's bridge and surface.
TEST_F(PolyEditor, TheFactoryMakesThePolygonalEditorOnlyForAPolygonalBridgeAndSurface) {
    Close();
    QorQtEditPanelFactory factory;
    QWidget page;
    // Before registration even the matching kind, bridge and surface give no window, so the panel
    // made further down comes from RegisterModellingEditors.
    EXPECT_EQ(
        factory.CreateEditorPanel(QorEditorPanelKind::Polygonal, bridge, Node(), Object(), Surface(), nullptr, &page)
            .window,
        nullptr);
    RegisterModellingEditors(factory);
    struct Case {
        const char* name;
        QorEditorPanelKind kind;
        QorEditorBridge* bridge;
        bool made;
    };
    const Case cases[] = {
        {"NURBS kind with a polygonal surface", QorEditorPanelKind::NURBS, global.GetEditorBridge(2), false},
        {"a NURBS bridge", QorEditorPanelKind::Polygonal, global.GetEditorBridge(2), false},
        {"no bridge", QorEditorPanelKind::Polygonal, nullptr, false},
        {"polygonal", QorEditorPanelKind::Polygonal, bridge, true},
    };
    for (const Case& c : cases) {
        const QorEditorPanel panel =
            factory.CreateEditorPanel(c.kind, c.bridge, Node(), Object(), Surface(), nullptr, &page);
        EXPECT_EQ(panel.window != nullptr, c.made) << c.name;
        EXPECT_EQ(panel.widget != nullptr, c.made) << c.name;
        if (!c.made)
            continue;
        auto* widget = static_cast<QWidget*>(panel.widget);
        EXPECT_EQ(widget->parentWidget(), &page);
        EXPECT_EQ(bridge->editor, panel.window);
        // The widget is a child of page, which would delete it only at the end of the test.
        // Deleting it here shows that the bridge lets go of its editor.
        delete widget;
        EXPECT_EQ(bridge->editor, nullptr);
    }
}

TEST_F(PolyEditor, TheViewsReachTheEditorThroughTheBridge) {
    UseTwoQuads();
    PolyEditorView view;
    QorEditorBridge* current = global.GetActiveBridge();
    ASSERT_EQ(current, bridge);
    QorViewEvent click;
    click.x = 1;
    click.y = 1;
    // The click leaves a vertex selected: the view may start its drag.
    EXPECT_FALSE(current->OnViewLButtonDown(&view, click));
    EXPECT_TRUE(PSel::IsElementSelected(*Surface(), PSel::kVertices, 0));
    // The rectangle replaces the selection: vertex 4 comes in and vertex 0, taken by the click,
    // goes out.
    EXPECT_TRUE(current->OnViewSelectRect(&view, 190, -1, 201, 101));
    EXPECT_TRUE(PSel::IsElementSelected(*Surface(), PSel::kVertices, 4));
    EXPECT_FALSE(PSel::IsElementSelected(*Surface(), PSel::kVertices, 0));
    QorPickList list;
    QorPickRequest request;
    request.InitPoint(QorVector(0, 0, 0, 1), 0, 0, 12.0, 1.0);
    EXPECT_TRUE(current->PickElements(&view, &list, &request));
    EXPECT_EQ(list.GetCount(), 1);
    // Another tool than Select leaves the click to the view.
    global.GetEditingState()->SetTool(1);
    EXPECT_FALSE(current->OnViewLButtonDown(&view, click));
    current->DrawInView(&view);
    EXPECT_FALSE(view.painted.empty());
}

} // namespace
