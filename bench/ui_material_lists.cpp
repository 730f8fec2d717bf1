// The shading editor's two material lists over N materials, at 1,000, 3,000 and 9,000: each list
// filled again, as a material added, removed or renamed elsewhere makes it, with the editor shown.

#include "core/QorResourceManager.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "raster/QorMaterialPreview.h"
#include "render/QorMaterialPreviewHost.h"
#include "shading/QorMaterial.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Stands in for a preview that renders: it drops every command and always reports idle, so no
// preview drawing gets into the timings of the lists.
class IdlePreview : public QorMaterialPreviewControl {
public:
    void SendPreviewCommand(int32_t) override {}
    int32_t GetPreviewState() const override { return QorMaterialPreviewJob::kStateIdle; }
    void SetPreviewMaterial(int32_t) override {}
    void BuildPreviewScene(const QorPreviewOptions&) override {}
};

// The order of the members matters: global is a reference into engine, and editor is given the
// address of preview, so both engine and preview must be declared before what uses them.
struct Scene {
    explicit Scene(int count) : global(engine.GetGlobal()) {
        global.CreateDefaultScene();
        // 7919 is prime and divides none of the counts used, so the names are a shuffle without
        // duplicates: for 1,000 materials they run M0, M919, M838. The product stays within an int
        // up to about 271,000 materials.
        for (int i = 0; i < count; ++i) {
            auto* material = new QorMaterial();
            // Names out of order, so that the Materials page's sort has work to do.
            material->SetName(QorString(("M" + std::to_string((i * 7919) % count)).c_str()));
            global.GetResourceManager().Add(material);
        }
        editor = std::make_unique<CQorEditShader>(global, nullptr, &preview);
        editor->resize(1200, 900);
        editor->show();
        // Handles the events of the show here, so that they don't fall into the first timed
        // refill.
        QApplication::processEvents();
    }
    ~Scene() {
        // The editor goes first, while the preview and the engine it was built on still exist; the
        // history is then emptied before the engine is destroyed.
        editor.reset();
        global.GetHistory().Clear();
    }

    QorEngine engine;
    QorGlobal& global;
    IdlePreview preview;
    std::unique_ptr<CQorEditShader> editor;
};

void RefillPageList(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    // Chosen before the loop, so the page is already the current one and only refills are timed.
    scene.editor->SelectPage(CQorEditShader::kPageMaterials);
    for (auto _ : state) {
        scene.editor->GetMaterials()->RefillMaterialList();
        // Inside the timing on purpose: work that the refill leaves in the event queue counts as
        // part of its cost.
        QApplication::processEvents();
    }
    state.counters["materials"] = static_cast<double>(state.range(0));
}
BENCHMARK(RefillPageList)->Arg(1000)->Arg(3000)->Arg(9000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Same course as RefillPageList, but on the selector page and its own fill method, so the two
// figures can be compared at equal counts.
void RefillSelectorList(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    scene.editor->SelectPage(CQorEditShader::kPageSelector);
    for (auto _ : state) {
        scene.editor->GetSelector()->FillMaterialList();
        QApplication::processEvents();
    }
    state.counters["materials"] = static_cast<double>(state.range(0));
}
BENCHMARK(RefillSelectorList)->Arg(1000)->Arg(3000)->Arg(9000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
