// One glider change through a parameter dialog, as a drag makes it: a Bend on a sphere of 100 x 100
// segments (the constructor's maximum), the exchange, the stack's evaluation and the view-update
// broadcast without views. Goal: 16 ms, so a drag keeps up with the pointer. Beside it the
// dialog's own share, the exchange into XForm's twelve fields and back: goal 0.5 ms.

#include "commands/QorCommandHandlers.h"
#include "core/QorController.h"
#include "dialogs/framework/CQorEditParameterDialog.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "command/QorScriptManager.h"
#include "ui/controls/CQorGliderControl.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Scene {
    Scene() : global(engine.GetGlobal()), handlers(global) {
        global.CreateDefaultScene();
        QorEditPanelFactory::Install(&factory);
    }
    ~Scene() {
        QorEditPanelFactory::Install(nullptr);
        global.GetHistory().Clear();
    }
    void Run(const char* line) {
        QorString result;
        global.GetScriptManager().ExecuteWithResult(QorString(line), result);
    }
    QorWorldNode* Node(const char* name) { return global.GetWorld()->FindNodeByName(QorString(name), false); }
    std::unique_ptr<CQorEditParameterDialog> Open(const char* name, QWidget& host) {
        QorModifier* modifier = Node(name)->GetStack().GetCurrent();
        auto* dialog = static_cast<CQorEditDialog*>(modifier->CreateEditPanel(static_cast<QWidget*>(&host)));
        return std::unique_ptr<CQorEditParameterDialog>(dynamic_cast<CQorEditParameterDialog*>(dialog));
    }

    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
    QorQtEditPanelFactory factory;
};

void Mouse(QWidget& control, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, at, control.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&control, &event);
}

void GliderChangeOnDenseSphere(benchmark::State& state) {
    Scene scene;
    scene.Run("create polySphere Ball");
    QorModifier* sphere = scene.Node("Ball")->GetStack().GetCurrent();
    sphere->GetAnimatable().Find("Vertical Segments")->WriteVariable(100);
    sphere->GetAnimatable().Find("Horizontal Segments")->WriteVariable(100);
    scene.Run("trAdd bend");
    scene.Node("Ball")->GetStack().Update();
    QWidget host;
    auto dialog = scene.Open("Ball", host);
    CQorGliderControl* glider = nullptr;
    for (auto* g : dialog->findChildren<CQorGliderControl*>())
        if (g->property("controlId").toInt() == 1497)
            glider = g;
    glider->resize(13, 20);
    // A held press turned into a drag; each move of a pixel is one change of the angle.
    Mouse(*glider, QEvent::MouseButtonPress, QPoint(6, 2));
    int y = -1;
    Mouse(*glider, QEvent::MouseMove, QPoint(6, y));
    for (auto _ : state) {
        y = y == -1 ? -2 : -1;
        Mouse(*glider, QEvent::MouseMove, QPoint(6, y));
    }
    Mouse(*glider, QEvent::MouseButtonRelease, QPoint(6, y));
    dialog->Detach();
}

void XFormExchange(benchmark::State& state) {
    Scene scene;
    scene.Run("create polyCube Box");
    scene.Run("trAdd xform");
    QWidget host;
    auto dialog = scene.Open("Box", host);
    for (auto _ : state) {
        dialog->UpdateData(true);
        dialog->UpdateData(false);
    }
    dialog->Detach();
}

BENCHMARK(GliderChangeOnDenseSphere)->Unit(benchmark::kMillisecond);
BENCHMARK(XFormExchange)->Unit(benchmark::kMicrosecond);

} // namespace
