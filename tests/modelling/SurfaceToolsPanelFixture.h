#pragma once

// The surface tools panel open offscreen over the nodes of the engine's surface-tool fixture (an
// editable node with polygonal A, B, C and NURBS N, M; a NURBS primitive; a polygonal primitive),
// with a selection the test sets, the real undo history and bus, and the view-focus seam recorded.

#include "support/TestDisplay.h"
#include "scenetools/SurfaceToolsTestSupport.h"

#include "constructors/QorModifierCtrPlane.h"
#include "core/QorResourceManager.h"
#include "modelling/surfacetools/CQorEditSurfaceToolPage.h"
#include "modelling/surfacetools/CQorEditSurfaceTools.h"
#include "scene/QorStructGlobal.h"
#include "shading/QorMaterial.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorRollupControl.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace modelling_test {

// The frame's focus seam, counting the times the active view was asked to take the focus.
class CountingViewFocus : public QorViewFocus {
public:
    bool IsExiting() const override { return false; }
    void FocusView(int32_t) override { ++focused; }
    int focused = 0;
};

// Public: the tables of cases name the fixture's nodes.
class SurfaceToolsPanelFixture : public surfacetools_test::SurfaceToolsFixture {
public:
    SurfaceToolsPanelFixture() {
        AddNURBS(*editable, "M", 3.0);
        Finish(*editable);
        polyPrimitive = AddNode("PolyPrimitive", QorWorldNode::kKindObject, QorNodeProperties::kTagObject);
        Append<QorModifierCtrPlane>(*polyPrimitive);
        polyPrimitive->GetStack().Evaluate();
        History().Clear();
        editing = QorStructGlobal::Global();
        if (editing != nullptr)
            editing->SetViewFocus(&viewFocus);
        host = std::make_unique<QWidget>();
        host->resize(320, 1400);
    }
    ~SurfaceToolsPanelFixture() override {
        Close();
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (editing != nullptr)
            editing->SetViewFocus(nullptr);
    }

    // A new panel for the node (the old one goes), its pages for the selection.
    void Open(QorWorldNode& node, std::initializer_list<const char*> names) {
        Close();
        Select(node, names);
        panel = new CQorEditSurfaceTools(global, global.GetSurfaceToolDescriptors(), &node.GetSurfaceInfos(),
                                         &selection, host.get());
        panel->setGeometry(0, 0, 320, 1400);
        panel->UpdateToolPages();
        host->show();
    }
    void Close() {
        delete panel;
        panel = nullptr;
    }
    void Select(QorWorldNode& node, std::initializer_list<const char*> names) {
        selection.records.clear();
        for (const char* name : names) {
            // "#0": the node's first record, whatever its name.
            QorSurfaceInfo* record = std::string(name) == "#0" ? node.GetSurfaceInfos().GetAt(0) : Record(node, name);
            EXPECT_NE(record, nullptr) << name;
            selection.records.push_back(record);
        }
    }
    // The selection changed: the pages again.
    void Reselect(QorWorldNode& node, std::initializer_list<const char*> names) {
        Select(node, names);
        panel->UpdateToolPages();
    }
    // The object names of the pages shown, in order.
    std::vector<std::string> PageClasses() const {
        std::vector<std::string> names;
        for (int i = 0; i < panel->GetPageCount(); ++i)
            names.push_back(panel->GetToolPage(i)->objectName().toStdString());
        return names;
    }
    template <typename Page> Page* PageOf() const {
        for (int i = 0; i < panel->GetPageCount(); ++i)
            if (auto* page = dynamic_cast<Page*>(panel->GetToolPage(i)))
                return page;
        return nullptr;
    }
    // The page's window shown and active, so that a field can take the keyboard focus.
    void Activate() {
        host->show();
        ASSERT_TRUE(vantor_test::user::Activate(host.get()));
    }
    // Typing into a field ends as the user leaves it.
    static void Type(QWidget& field, const QString& text) {
        field.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&field, text);
        field.clearFocus();
    }
    static void Click(QWidget& button) { QTest::mouseClick(&button, Qt::LeftButton); }
    // A check box in a form row is wider than its text: the click goes to its indicator.
    static void Tick(QWidget& box) { QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2)); }
    int32_t AddMaterial(const char* name) {
        auto* material = new QorMaterial();
        material->SetName(QorString(name));
        return global.GetResourceManager().Add(material);
    }

    QorWorldNode* polyPrimitive = nullptr;
    surfacetools_test::TestSelection selection;
    std::unique_ptr<QWidget> host;
    CQorEditSurfaceTools* panel = nullptr;
    CountingViewFocus viewFocus;
    QorStructGlobal* editing = nullptr;
};

} // namespace modelling_test
