// One model reader (VANTOR_FUZZ_FORMAT: obj, wobj, stl, 3ds, ase or x) importing the input into the scene;
// what an input made is taken out again after it.
#include "FuzzSupport.h"

#include "interchange/import/QorImport3DS.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportOBJ.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "interchange/import/QorImportX.h"

#include "command/QorScriptManager.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageManager.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// What tells whether an input touched the scene, read before it runs.
struct Marks {
    explicit Marks(QorGlobal& global)
        : nodeId(global.GetWorld()->GetNextId()), resourceId(global.GetResourceManager().GetNextId()),
          undo(global.GetHistory().GetUndoCount()), children(global.GetWorld()->GetRoot()->GetChildCount()) {}
    bool operator==(const Marks&) const = default;
    int32_t nodeId;
    int32_t resourceId;
    int32_t undo;
    int32_t children;
};

// Ids an input may take before the scene is made anew: far below where an int32 id would run out.
constexpr int32_t kIdLimit = 1 << 30;

// Every bucket of the node and resource id tables is given room for one entry: a node filed and
// taken out again in each, one resource filed under each id of a run of 16,384 (a run covers every
// bucket) and taken out again. An input's nodes and resources then take ids whose buckets need no
// allocation, so what they leave once taken out is no memory, and libFuzzer does not go looking for
// a leak after every input that made something. The world is quiet and the bus keeps no events
// meanwhile: the warming is no part of any input.
void GiveEveryBucketRoom(QorGlobal& global) {
    QorWorld* world = global.GetWorld();
    QorWorldNode* root = world->GetRoot();
    const bool quiet = world->IsQuiet();
    world->SetQuiet(true);
    global.GetBus().SetEventLog(nullptr);
    for (int32_t i = 0; i < QorWorld::kBucketCount; ++i) {
        auto* node = new QorWorldNode(world, root, QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4,
                                      new QorNodeProperties());
        root->AddChild(node);
        root->RemoveChildById(node->GetId(), true);
    }
    QorResourceManager& resources = global.GetResourceManager();
    auto* object = new QorObject(world, -1);
    object->AddRef();
    const int32_t first = resources.GetNextId();
    for (int32_t id = first; id < first + QorResourceManager::kBucketCount; ++id) {
        resources.AddWithId(object, id);
        resources.Remove(id);
    }
    object->Release();
    global.GetBus().SetEventLog(&global.GetEventLog());
    world->SetQuiet(quiet);
}

// Takes out the nodes the input left under the root and the resources filed since its marks;
// false when more than that changed, and only a new scene gives the state before the input.
bool TakeOut(QorGlobal& global, const Marks& before) {
    QorWorldNode* root = global.GetWorld()->GetRoot();
    for (int32_t i = root->GetChildCount() - 1; i >= 0; --i) {
        const int32_t id = root->GetChild(i)->GetId();
        if (id >= before.nodeId)
            root->RemoveChildById(id, true);
    }
    QorResourceManager& resources = global.GetResourceManager();
    for (int32_t id = before.resourceId; id < resources.GetNextId(); ++id)
        resources.Remove(id);
    return root->GetChildCount() == before.children && global.GetHistory().GetUndoCount() == before.undo &&
           global.GetWorld()->GetNextId() < kIdLimit && resources.GetNextId() < kIdLimit;
}

// The binary readers and the ASE reader let no NaN or infinity into the scene: every node the input made has finite
// matrices, and every vertex of its Objects a finite position and normal. A breach ends the run
// as a finding.
void RequireFinite(QorGlobal& global, const Marks& before) {
    auto finite = [](std::initializer_list<double> values) {
        for (double v : values)
            if (!std::isfinite(v))
                return false;
        return true;
    };
    for (QorWorldNode* node : global.GetWorld()->GetNodes(0, true)) {
        if (node->GetId() < before.nodeId)
            continue;
        for (const auto& row : node->GetWorldMatrix().m)
            if (!finite({row[0], row[1], row[2], row[3]})) {
                std::fprintf(stderr, "node %d has a matrix that is not finite\n", node->GetId());
                std::abort();
            }
        auto* object = dynamic_cast<QorObject*>(node->GetStack().GetConstructorResource());
        for (int32_t s = 0; object != nullptr && s < object->GetSurfaceCount(); ++s) {
            auto* surface = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(s));
            if (surface == nullptr)
                continue;
            for (const QorPolyVertex& v : surface->GetVertices())
                if (!finite({v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z})) {
                    std::fprintf(stderr, "node %d has a vertex that is not finite\n", node->GetId());
                    std::abort();
                }
        }
    }
}

} // namespace

// The engine and its warmed id tables are made before the first input: the warming takes seconds,
// which must count against no input's time limit, and its memory against no input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GiveEveryBucketRoom(fuzz_support::Global());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QorGlobal& global = fuzz_support::Global();
    const Marks before(global);
    constexpr std::string_view format = VANTOR_FUZZ_FORMAT;
    const QorString path(fuzz_support::AsFile(data, size, "model.in").c_str());
    // The messages of the import and of its taking out go to no event log: the log is no part of
    // any reader (the event_history target reads it), and writing each entry with its time and
    // texts, then taking it out again, cost about a tenth of an input's time.
    global.GetBus().SetEventLog(nullptr);
    if (format == "obj") {
        QorImportOBJ reader(global.GetWorld());
        reader.Read(path);
    } else if (format == "wobj") {
        QorImportWaveOBJ reader(global.GetWorld(), &global.GetScriptManager());
        reader.Import(path);
    } else if (format == "stl") {
        QorImportSTL reader(global.GetWorld());
        reader.Read(path);
    } else if (format == "3ds") {
        QorImport3DS reader(global.GetWorld(), &global.GetScriptManager());
        QorString error;
        reader.Read(path, &error);
    } else if (format == "ase") {
        QorImportASE reader(global.GetWorld(), &global.GetScriptManager());
        reader.Import(path, true);
    } else if (format == "x") {
        QorImportX reader(global.GetWorld(), &global.GetScriptManager());
        reader.Import(path);
        // What the walk of references read and built is what its plan counted.
        if (reader.GetWalkedCost() > 0 && reader.GetWalkedCost() != reader.GetPlannedCost()) {
            std::fprintf(stderr, "the walk cost %llu against a plan of %llu\n",
                         static_cast<unsigned long long>(reader.GetWalkedCost()),
                         static_cast<unsigned long long>(reader.GetPlannedCost()));
            std::abort();
        }
    }
    if (format == "stl" || format == "3ds" || format == "ase")
        RequireFinite(global, before);
    // Taking out what the input made is far cheaper than a new scene (whose world fills 16,384
    // buckets each time, and which the readers never need: they only add nodes and resources). A
    // new scene's tables are not warmed again, which would take seconds of one input's time.
    if (!(Marks(global) == before) && !TakeOut(global, before))
        global.Reset();
    global.GetBus().SetEventLog(&global.GetEventLog());
    // The input's events and the command lines its materials ran go with it.
    global.GetEventLog().RemoveOldest(global.GetEventLog().GetCount());
    if (global.GetScriptManager().GetHistoryCount() > 0)
        global.GetScriptManager().ClearHistory();
    return 0;
}
