// Building a 1,000-character text node with the text constructor in DejaVu Serif at its default
// settings (front, back and walls with two-segment rounded edges): one stack evaluation per
// iteration, which flattens, triangulates and sweeps every glyph and files a new Object.

#include "constructors/QorModifierCtrText.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_TextNode1000(benchmark::State& state) {
    QorResourceManager resources(nullptr);
    QorWorld world(nullptr);
    world.SetResourceManager(&resources);
    auto* node =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    world.GetRoot()->AddChild(node);
    QorModifierStack& stack = node->GetStack();
    auto* text = static_cast<QorModifierCtrText*>(QorModifierCtrText::Create(&stack, 0));
    text->SetFont("DejaVu Serif", false, false);
    std::string line;
    while (line.size() < 1000)
        line += "The quick brown fox jumps over the lazy dog. ";
    line.resize(1000);
    text->SetText(QorString(line));
    stack.Append(text, text->GetDescriptor(), -1);
    for (auto _ : state) {
        stack.Evaluate();
        benchmark::DoNotOptimize(stack.GetFinalResultId());
    }
    if (const auto* object = dynamic_cast<const QorObject*>(stack.GetConstructorResource()))
        if (const auto* mesh = dynamic_cast<const QorSurfacePolygonal*>(object->GetSurface(0))) {
            state.counters["vertices"] = mesh->GetVertexCount();
            state.counters["triangles"] = mesh->GetTriangleCount();
        }
    stack.Clear();
    world.GetRoot()->RemoveChildById(node->GetId(), true);
}
BENCHMARK(BM_TextNode1000)->Unit(benchmark::kMillisecond);

} // namespace
