// The texture dialogs' previews and glider steps. A 300 x 300 preview of a Tile over a "2D Noise"
// texture drawn by the preview worker: the time to the full image, and the longest wait of the
// window's event loop meanwhile (counter max_event_gap_ms; goal 50 ms). A glider step on the
// exposure of a 4096 x 2048 HDR texture: the working copy, its publication and the preview request
// (goal 5 ms), with no copy of the pixels. A 300 x 300 preview of a "3D Granite" texture, timed
// and watched as the Tile's (goal 50 ms). The stack evaluation of a height field at 4096 x 4096
// over a "2D Noise" texture, which choosing the resolution in its dialog runs at once (no goal).

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrHeightField.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "dialogs/textures/CQorEditTextureDialog.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "platform/QorPaths.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureHDR.h"
#include "textures/QorTextureRegistry.h"
#include "textures/QorTextureTile.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The members are built in declared order, the engine first, since global refers into it and the
// handlers take global. They are destroyed in reverse, after the destructor's body, so the cleanup
// there still has a working engine and factory.
struct Scene {
    Scene() : global(engine.GetGlobal()), handlers(global) {
        global.CreateDefaultScene();
        QorEditPanelFactory::Install(&factory);
    }
    ~Scene() {
        // The installed factory is a member of this object, so it is taken out before that member
        // is destroyed.
        QorEditPanelFactory::Install(nullptr);
        global.GetHistory().Clear();
    }
    // The type is found by its exact registered name, leading space included, as in " * Tile";
    // when no name matches, no definition is set.
    QorTexture* Add(const char* name, const char* typeName) {
        auto* texture = new QorTexture();
        texture->SetName(QorString(name));
        for (int i = 0; i < QorTextureRegistry::kBuiltInCount; ++i)
            if (QorTextureRegistry::GetBuiltInType(i)->GetName().ToStdString() == typeName)
                texture->SetDefinition(QorTextureRegistry::GetBuiltInType(i)->Create(texture));
        global.GetResourceManager().Add(texture);
        return texture;
    }
    // The returned pointer owns the dialog. Callers declare it after the host, so the dialog is
    // destroyed before the host it was created with.
    std::unique_ptr<CQorEditTextureDialog> Open(QorTexture* texture, CQorEditDialog& host) {
        CQorEditDialog* dialog = texture->GetDefinition()->CreateEditPanel(&host);
        return std::unique_ptr<CQorEditTextureDialog>(dynamic_cast<CQorEditTextureDialog*>(dialog));
    }

    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
    QorQtEditPanelFactory factory;
};

void Mouse(QWidget& control, QEvent::Type type, QPoint at) {
    // A move reports no button as its cause but the left one as held, which makes it a drag; a
    // release names the left button and holds none.
    QMouseEvent event(type, at, control.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&control, &event);
}

void TilePreviewOverNoise(benchmark::State& state) {
    Scene scene;
    QorTexture* noise = scene.Add("Noise", "2D Noise");
    QorTexture* tile = scene.Add("Tiles", " * Tile");
    tile->EditDefinition([noise](QorTextureDefinition& definition) {
        static_cast<QorTextureTile&>(definition).sourceTexture = noise->GetId();
        return true;
    });
    CQorEditDialog host;
    auto dialog = scene.Open(tile, host);
    // The buffer is the control less 4 pixels each way.
    dialog->GetPreview()->setFixedSize(304, 304);
    // Kept outside the timed loop, so the counter is the worst gap of all iterations, not a mean.
    double longestGap = 0.0;
    for (auto _ : state) {
        dialog->UpdatePreview();
        QElapsedTimer gap;
        gap.start();
        while (dialog->IsPreviewRunning()) {
            // The 5 ms limit cannot interrupt a handler: one that blocks for 30 ms is recorded as
            // a gap of about 30. The timer starts after UpdatePreview returns, so the request
            // itself counts in the iteration's time and not in the gap.
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            longestGap = std::max(longestGap, gap.nsecsElapsed() / 1e6);
            gap.restart();
        }
    }
    state.counters["max_event_gap_ms"] = longestGap;
    // Detaching comes while the scene and the host still exist; the dialog, the host and the scene
    // are then destroyed in that order.
    dialog->Detach();
}

void GranitePreview(benchmark::State& state) {
    Scene scene;
    QorTexture* granite = scene.Add("Stone", "3D Granite");
    CQorEditDialog host;
    auto dialog = scene.Open(granite, host);
    dialog->GetPreview()->setFixedSize(304, 304);
    double longestGap = 0.0;
    for (auto _ : state) {
        dialog->UpdatePreview();
        QElapsedTimer gap;
        gap.start();
        while (dialog->IsPreviewRunning()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            longestGap = std::max(longestGap, gap.nsecsElapsed() / 1e6);
            gap.restart();
        }
    }
    state.counters["max_event_gap_ms"] = longestGap;
    dialog->Detach();
}

void HeightFieldAt4096OverNoise(benchmark::State& state) {
    Scene scene;
    QorTexture* noise = scene.Add("Noise", "2D Noise");
    QorString result("Success");
    scene.global.GetScriptManager().ExecuteWithResult(QorString("create heightfield Field"), result);
    QorWorldNode* node = scene.global.GetWorld()->FindNodeByName(QorString("Field"), false);
    if (node == nullptr) {
        state.SkipWithError("no height field");
        return;
    }
    QorModifierStack& stack = node->GetStack();
    auto* field = dynamic_cast<QorModifierCtrHeightField*>(stack.GetEntry(0)->modifier);
    // The fields are set directly, with no dialog open; the exponent and the resolution agree, as
    // 2 to the power 12 is 4096.
    field->textureId = noise->GetId();
    field->exponent = 12;
    field->resolution = 4096;
    for (auto _ : state)
        stack.Update();
}

void HdrExposureStep(benchmark::State& state) {
    Scene scene;
    const std::string folder = QDir::tempPath().toStdString() + "/";
    QorHdrPicture picture;
    picture.Allocate(4096, 2048);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0.5f);
    // The texture loads its image from a file, so a uniform picture of 4096 x 2048 = 8,388,608
    // pixels is written to the temporary folder first and removed at the end.
    QorImageIO::WriteRadiance(folder + "bench_exposure.hdr", picture);
    QorTexture* texture = scene.Add("Sky", "2D HDR Image");
    texture->EditDefinition([&folder](QorTextureDefinition& definition) {
        return static_cast<QorTextureHDR&>(definition).LoadImage("bench_exposure.hdr", QorString(folder.c_str()));
    });
    const auto pixels = static_cast<const QorTextureHDR&>(*texture->GetDefinition()).GetPixels();
    CQorEditDialog host;
    auto dialog = scene.Open(texture, host);
    CQorGliderControl* glider = nullptr;
    for (auto* g : dialog->findChildren<CQorGliderControl*>())
        if (g->property("controlId").toInt() == 1770)
            glider = g;
    glider->resize(13, 20);
    // The press lands inside the 13 x 20 control. The move to y = -1 leaves it through the top
    // edge and is made before timing, so that the timed moves start from a drag under way.
    Mouse(*glider, QEvent::MouseButtonPress, QPoint(6, 2));
    int y = -1;
    Mouse(*glider, QEvent::MouseMove, QPoint(6, y));
    for (auto _ : state) {
        // The pointer goes -1, -2, -1 and so on: every timed move is a change of one pixel, and
        // the position stays bounded however many iterations run.
        y = y == -1 ? -2 : -1;
        Mouse(*glider, QEvent::MouseMove, QPoint(6, y));
    }
    Mouse(*glider, QEvent::MouseButtonRelease, QPoint(6, y));
    // The definition is fetched anew, because a step publishes a working copy and the one seen
    // before the drag may no longer be current.
    const bool shared = static_cast<const QorTextureHDR&>(*texture->GetDefinition()).GetPixels() == pixels;
    state.counters["pixels_shared"] = shared ? 1.0 : 0.0;
    dialog->Detach();
    std::remove((folder + "bench_exposure.hdr").c_str());
}

BENCHMARK(TilePreviewOverNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(HdrExposureStep)->Unit(benchmark::kMillisecond);
BENCHMARK(GranitePreview)->Unit(benchmark::kMillisecond);
// One iteration times the first update after the fields were set, not a repeat on an unchanged
// stack.
BENCHMARK(HeightFieldAt4096OverNoise)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
