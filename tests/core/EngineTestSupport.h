#pragma once

// A started engine for tests, with a client that records what the global bus carries, and a scene
// with something of every kind that exists so far.

#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "core/QorDependency.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "core/QorMessageClient.h"
#include "scene/CurveTestSupport.h"
#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"
#include "scene/QorCamera.h"
#include "scene/QorCurves.h"
#include "scene/QorLight.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "textures/QorTexture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine_test {

// The update messages of the scene, short for the tables of expected deliveries.
constexpr int32_t WT = QOR_MESSAGE_UI_WORLD_TREE_UPDATE;
constexpr int32_t SB = QOR_MESSAGE_UI_SIDE_BAR_UPDATE;
constexpr int32_t VU = QOR_MESSAGE_UI_VIEW_UPDATE;
constexpr int32_t AU = QOR_MESSAGE_ANIMATION_UPDATE;

struct Heard {
    std::string sender;
    int32_t id;
    int32_t param;
    intptr_t data;
    bool operator==(const Heard&) const = default;
};

// Joins the engine's bus last and records each message with its sender, read from the event log.
class BusListener : public QorMessageClient {
public:
    explicit BusListener(QorGlobal& global) : global_(global) { global_.GetBus().AddClient(this); }
    ~BusListener() override { global_.GetBus().RemoveClient(this); }
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        std::string sender;
        QorEventManager& log = global_.GetEventLog();
        for (int i = log.GetCount() - 1; i >= 0 && sender.empty(); --i) {
            const QorEvent event = log.GetEvent(i);
            if (event.GetCode() == id)
                sender = event.GetSource().ToStdString();
        }
        heard.push_back({sender, id, param, data});
        return 0;
    }
    QorString GetClientName() const override { return "BusListener"; }
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const Heard& h : heard)
            ids.push_back(h.id);
        return ids;
    }
    std::vector<Heard> heard;

private:
    QorGlobal& global_;
};

inline QorWorldNode* AddNode(QorGlobal& global, QorWorldNode* parent, const char* name, int32_t kind, int32_t role,
                             int32_t typeCode) {
    auto* node = new QorWorldNode(global.GetWorld(), parent, kind, role, typeCode, new QorNodeProperties());
    node->SetName(name);
    parent->AddChild(node);
    return node;
}

// A hierarchy with a group, a camera and its target with a camera resource, a light with a keyed
// colour track and a light resource, an Object node whose Object holds a polygonal cube and a NURBS
// sheet, a curves node with its Curves resource, dependencies and a texture resource.
inline void BuildScene(QorGlobal& global) {
    QorWorld* world = global.GetWorld();
    QorWorldNode* root = world->GetRoot();
    QorWorldNode* group = AddNode(global, root, "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    group->GetTransform().SetTranslate(1.0, 2.0, 3.0, 0.0);
    QorWorldNode* camera = AddNode(global, group, "Camera", QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 1);
    camera->SetTargetMode(QorWorldNode::kTargetComplex);
    QorWorldNode* target =
        AddNode(global, camera, "Camera.Target", QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 9);
    target->SetTargetMode(QorWorldNode::kTargetTarget);
    QorWorldNode* light = AddNode(global, root, "Light", QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2);
    light->GetColorTracks().Find("Color.Red")->InsertKey(QorControllerKey(3.0f, 0.125));
    light->GetColorTracks().Find("Color.Red")->InsertKey(QorControllerKey(12.0f, 0.75));
    camera->GetDependencies().Link(std::make_unique<QorDependency>(light->GetId(), "Node Distance Constrain", 1));
    global.GetResourceManager().Add(new QorCamera(world, camera->GetId(), QorCamera::GetDefaultUpVector()));
    global.GetResourceManager().Add(new QorLight(world, light->GetId()));

    QorWorldNode* box = AddNode(global, group, "Box", QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3);
    box->GetTransform().SetRotate(0.0, 45.0, 0.0, 0.0);
    auto* object = new QorObject(world, box->GetId());
    auto cube = mesh_test::MakeCube();
    cube->UpdateMesh(0);
    cube->SetSurfaceInfoList(&box->GetSurfaceInfos());
    cube->SetSurfaceInfoId(box->GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, 1, "Cube")));
    // Filed first, so the surface takes the Object's id as its owner.
    global.GetResourceManager().Add(object);
    object->AddSurface(cube.release());
    auto* sheet = new QorSurfaceNURBS(&box->GetSurfaceInfos());
    nurbs_test::AddGridPatch(*sheet, 4, 4, nurbs_test::FlatGrid);
    sheet->SetSurfaceInfoId(box->GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, 1, "Sheet")));
    object->AddSurface(sheet);

    QorWorldNode* path = AddNode(global, root, "Path", QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18);
    auto* curves = new QorCurves(world, path->GetId());
    global.GetResourceManager().Add(curves);
    auto curve =
        curve_test::MakeCurve({curve_test::P(0, 0), curve_test::P(1, 2), curve_test::P(3, 1), curve_test::P(4, 4)}, 3);
    curve->RebuildSpans();
    curve->BuildLengthTable(1);
    curves->AddCurve(curve.release());
    box->GetDependencies().Link(std::make_unique<QorDependency>(camera->GetId(), "Lock Position Constrain", 1));

    auto* texture = new QorTexture();
    texture->SetName("Wood");
    global.GetResourceManager().Add(texture);
    root->UpdateTransform();
}

inline std::vector<uint8_t> SaveScene(const QorGlobal& global) {
    std::vector<uint8_t> bytes(static_cast<size_t>(global.GetSaveSize(0)));
    const int end = global.Save(bytes.data(), 0);
    if (end != static_cast<int>(bytes.size()))
        bytes.clear();
    return bytes;
}

// The first offset at which two saved scenes differ (their common length when one is a prefix of
// the other), or -1 when they are equal: a failing round trip points at the record that changed.
inline long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(common);
}

} // namespace engine_test
