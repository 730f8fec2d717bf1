#pragma once

// One frame's draw list as the tests read it: the commands a view hands the OpenGL drawing system, in
// order, with the node and surface each draws and its flags. A FrameRecorder watches the drawing system
// (the real program's, or a test's own) and keeps every frame it executes, as the views present them.
//
//     vantor_test::drawlist::FrameRecorder recorder(*global.GetDrawingSystem(), global);
//     view->Redraw(true);  ...wait for the frame...
//     const Frame frame = recorder.LastFrameOf(view->GetViewState()->viewIndex);
//     EXPECT_EQ(DrawnSurfaces(frame), (SurfaceSet{{node, 0}}));

#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "raster/QorViewIsolation.h"
#include "scene/QorCurves.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLDrawCommands.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vantor_test::drawlist {

// The surface index of an object's whole box (display type "object"): its generic surface.
inline constexpr int32_t kWholeObject = -1;

struct Command {
    int32_t kind = 0; // QorGLDrawCommand::Kind
    // Surfaces (kinds 2 and 3), materials made for a node, curves: the node drawn; -1 otherwise.
    int32_t nodeId = -1;
    // Surfaces: the index in the node's object, kWholeObject for the object's box.
    int32_t surface = kWholeObject;
    // Surfaces: the highlight state the edges are coloured by; box: drawn as the box outline.
    int32_t flags = 0;
    bool box = false;
    // Materials: the material asked for (-1 for a plain colour).
    int32_t materialId = -1;
    // Lines: whether they show through what lies in front at 35 %.
    bool seeThrough = false;
};

struct Frame {
    int slot = -1; // the view's slot; -1 for a capture into memory
    std::vector<Command> commands;
};

using SurfaceSet = std::set<std::pair<int32_t, int32_t>>;

// Which node and surface index each surface and curves resource of the world belongs to.
class Owners {
public:
    explicit Owners(const QorGlobal& global) {
        const QorWorld* world = global.GetWorld();
        if (world == nullptr)
            return;
        for (const QorWorldNode* node : world->GetNodes(0, true)) {
            const QorResource* resource = const_cast<QorGlobal&>(global).GetResourceManager().Find(
                node->GetStack().GetDisplayedResultId(), false);
            if (const auto* object = dynamic_cast<const QorObject*>(resource)) {
                surfaces_[object->GetGenericSurface()] = {node->GetId(), kWholeObject};
                for (int i = 0; i < object->GetSurfaceCount(); ++i) {
                    surfaces_[object->GetSurface(i)] = {node->GetId(), i};
                    if (const QorSurfaceInfo* info = object->GetSurface(i)->GetSurfaceInfo())
                        ids_[{node->GetId(), info->GetId()}] = i;
                }
            } else if (const auto* curves = dynamic_cast<const QorCurves*>(resource)) {
                curves_[curves] = node->GetId();
            }
        }
        edited_ = QorViewIsolationOf(global);
    }
    std::pair<int32_t, int32_t> OfSurface(const QorSurface* surface) const {
        const auto it = surfaces_.find(surface);
        return it != surfaces_.end() ? it->second : std::pair<int32_t, int32_t>{-1, kWholeObject};
    }
    int32_t OfCurves(const QorCurves* curves) const {
        const auto it = curves_.find(curves);
        return it != curves_.end() ? it->second : -1;
    }
    // The node and surface index open in a surface editor, whose working copy the kind-3 commands draw.
    std::pair<int32_t, int32_t> Edited() const {
        const auto it = ids_.find({edited_.editedNodeId, edited_.editedSurfaceId});
        return {edited_.editedNodeId, it != ids_.end() ? it->second : kWholeObject};
    }

private:
    std::map<const QorSurface*, std::pair<int32_t, int32_t>> surfaces_;
    std::map<std::pair<int32_t, int32_t>, int32_t> ids_;
    std::map<const QorCurves*, int32_t> curves_;
    QorOverlayIsolation edited_;
};

// The drawing system's list as it stands, read command by command.
inline Frame ReadFrame(const QorDrawingSystem& system, const QorGlobal& global, int slot = -1) {
    const Owners owners(global);
    Frame frame;
    frame.slot = slot;
    for (int i = 0; i < system.GetDrawCommandCount(); ++i) {
        const QorGLDrawCommand* command = system.GetDrawCommand(i);
        Command c;
        c.kind = command->GetKind();
        if (const auto* surface = dynamic_cast<const QorGLDrawSurface*>(command)) {
            std::tie(c.nodeId, c.surface) = owners.OfSurface(surface->GetSurface());
            c.flags = surface->GetFlags();
            c.box = surface->IsBox();
        } else if (c.kind == QorGLDrawCommand::kEditedSurface) {
            std::tie(c.nodeId, c.surface) = owners.Edited();
        } else if (const auto* material = dynamic_cast<const QorGLDrawMaterial*>(command)) {
            c.nodeId = material->GetNodeId();
            c.materialId = material->GetMaterialId();
        } else if (const auto* curves = dynamic_cast<const QorGLDrawCurves*>(command)) {
            c.nodeId = owners.OfCurves(curves->GetCurves());
        } else if (const auto* lines = dynamic_cast<const QorGLDrawLines*>(command)) {
            c.seeThrough = lines->IsSeeThrough();
        }
        frame.commands.push_back(c);
    }
    return frame;
}

// Keeps every frame the drawing system executes while it lives.
class FrameRecorder {
public:
    FrameRecorder(QorDrawingSystem& system, const QorGlobal& global) : system_(system), global_(global) {
        system_.SetFrameObserver([this](int slot) { frames_.push_back(ReadFrame(system_, global_, slot)); });
    }
    ~FrameRecorder() { system_.SetFrameObserver({}); }
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    const std::vector<Frame>& Frames() const { return frames_; }
    void Clear() { frames_.clear(); }
    // The last frame presented in the view slot (an empty frame of slot -2 when none was).
    Frame LastFrameOf(int slot) const {
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
            if (it->slot == slot)
                return *it;
        Frame none;
        none.slot = -2;
        return none;
    }

private:
    QorDrawingSystem& system_;
    const QorGlobal& global_;
    std::vector<Frame> frames_;
};

// The (node, surface index) pairs the frame draws shaded or as boxes (kinds 2 and 3).
inline SurfaceSet DrawnSurfaces(const Frame& frame) {
    SurfaceSet set;
    for (const Command& c : frame.commands)
        if (c.kind == QorGLDrawCommand::kSurface || c.kind == QorGLDrawCommand::kEditedSurface)
            set.insert({c.nodeId, c.surface});
    return set;
}

// The nodes whose curves the frame draws (kind 4).
inline std::set<int32_t> DrawnCurves(const Frame& frame) {
    std::set<int32_t> set;
    for (const Command& c : frame.commands)
        if (c.kind == QorGLDrawCommand::kCurves)
            set.insert(c.nodeId);
    return set;
}

// The commands that draw this node's surface (kind 2), in order.
inline std::vector<Command> SurfaceCommands(const Frame& frame, int32_t nodeId) {
    std::vector<Command> found;
    for (const Command& c : frame.commands)
        if (c.kind == QorGLDrawCommand::kSurface && c.nodeId == nodeId)
            found.push_back(c);
    return found;
}

// Positions of the first and last command of a kind; -1 when there is none.
inline int FirstOf(const Frame& frame, int32_t kind) {
    for (size_t i = 0; i < frame.commands.size(); ++i)
        if (frame.commands[i].kind == kind)
            return static_cast<int>(i);
    return -1;
}
inline int LastOf(const Frame& frame, int32_t kind) {
    for (size_t i = frame.commands.size(); i-- > 0;)
        if (frame.commands[i].kind == kind)
            return static_cast<int>(i);
    return -1;
}

// The frame in one line per command, for failure messages.
inline std::string Describe(const Frame& frame) {
    std::ostringstream out;
    out << "frame of slot " << frame.slot << ":\n";
    for (const Command& c : frame.commands) {
        out << "  kind " << c.kind;
        if (c.nodeId >= 0)
            out << " node " << c.nodeId;
        if (c.kind == QorGLDrawCommand::kSurface || c.kind == QorGLDrawCommand::kEditedSurface)
            out << " surface " << c.surface << " flags " << c.flags << (c.box ? " box" : "");
        if (c.kind == QorGLDrawCommand::kMaterial)
            out << " material " << c.materialId;
        if (c.seeThrough)
            out << " see-through";
        out << '\n';
    }
    return out.str();
}

} // namespace vantor_test::drawlist
