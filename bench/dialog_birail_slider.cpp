// A NURBS birail with four profiles at its default samples, its dialog open with the first profile
// current, and one step of a slider drag: the undo handling of the held gesture, the stack
// evaluated and the view update sent. Goal: 16 ms a step, so that the slider follows the pointer.
// The "records" counter must stay 1 (the press's) however many steps run.

#include "commands/QorCommandHandlers.h"
#include "command/QorScriptManager.h"
#include "constructors/QorModifierCtrBirailNURBS.h"
#include "constructors/QorModifierCtrCurves.h"
#include "core/QorHistoryManager.h"
#include "dialogs/framework/CQorEditParameterDialog.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <QSlider>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A Curves node holding one cubic curve through the points.
QorWorldNode* MakeCurve(QorGlobal& global, const std::string& name, const std::vector<QorVector>& points) {
    QorString result;
    global.GetScriptManager().ExecuteWithResult(QorString(("create curves " + name).c_str()), result);
    QorWorldNode* node = global.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
    auto* curves = static_cast<QorModifierCtrCurves*>(node->GetStack().GetEntry(0)->modifier)->GetResource();
    auto* curve = new QorCurve();
    curve->SetDegree(3);
    curve->SetKnotType(QorCurve::kClampedKnots);
    for (const QorVector& p : points) {
        QorControlPoint point;
        point.SetPosition(p);
        curve->AddControlPoint(point);
    }
    curve->RebuildKnots();
    curves->AddCurve(curve);
    node->GetStack().Update();
    return node;
}

void BirailSliderStep(benchmark::State& state) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorCommandHandlers handlers(global);
    global.CreateDefaultScene();
    QorQtEditPanelFactory factory;
    QorEditPanelFactory::Install(&factory);
    auto line = [](double x0, double z, double bend) {
        std::vector<QorVector> points;
        for (int i = 0; i < 6; ++i)
            points.emplace_back(x0 + bend * std::sin(i * 0.6), 0.0, z + i * 2.0, 1.0);
        return points;
    };
    QorWorldNode* first = MakeCurve(global, "RailA", line(0.0, 0.0, 0.5));
    QorWorldNode* second = MakeCurve(global, "RailB", line(6.0, 0.0, -0.5));
    QorString result;
    global.GetScriptManager().ExecuteWithResult(QorString("create nurbsBirail Birail"), result);
    QorWorldNode* node = global.GetWorld()->FindNodeByName("Birail", false);
    auto* birail = static_cast<QorModifierCtrBirailNURBS*>(node->GetStack().GetEntry(0)->modifier);
    birail->SetFixedNode(QorModifierCtrBirailNURBS::kFirstRail, first->GetId());
    birail->SetFixedNode(QorModifierCtrBirailNURBS::kSecondRail, second->GetId());
    for (int p = 0; p < 4; ++p) {
        std::vector<QorVector> arc;
        for (int i = 0; i < 6; ++i)
            arc.emplace_back(i * 1.2, std::sin(i * 0.5 + p) * (1.0 + p * 0.2), 0.0, 1.0);
        QorWorldNode* profile = MakeCurve(global, "Profile" + std::to_string(p), arc);
        birail->AddProfile(profile->GetId())->SetCarriedValue(p / 3.0);
    }
    birail->selectedIndex = 0;
    node->GetStack().Update();
    global.GetHistory().Clear();
    QWidget host;
    std::unique_ptr<CQorEditDialog> dialog(static_cast<CQorEditDialog*>(birail->CreateEditPanel(&host)));
    auto* slider = qobject_cast<QSlider*>(static_cast<CQorEditParameterDialog*>(dialog.get())->GetControl(2111));
    const int64_t before = node->GetStack().GetEvaluationCount();
    // The press: the gesture's one record.
    slider->setSliderDown(true);
    int value = 0;
    for (auto _ : state) {
        value = (value + 1) % 101;
        slider->setValue(value);
    }
    slider->setSliderDown(false);
    state.counters["records"] = static_cast<double>(global.GetHistory().GetUndoCount());
    state.counters["evaluations"] = static_cast<double>(node->GetStack().GetEvaluationCount() - before);
    dialog->Detach();
    dialog.reset();
    QorEditPanelFactory::Install(nullptr);
    global.GetHistory().Clear();
}

BENCHMARK(BirailSliderStep)->Unit(benchmark::kMillisecond);

} // namespace
