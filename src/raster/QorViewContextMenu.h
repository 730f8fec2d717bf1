#pragma once

#include <cstdint>
#include <vector>

class QorMenuItem;
class QorSelectionManager;
class QorStructGlobal;
class QorViewState;
class QorWorld;

// What a view adds to its right-button menu tree before showing it, and what it does with the chosen
// item: check marks for the current modes, the lists of cameras, spot lights and the orbit node, and
// the view switches those lists offer. Any other id is a command-table entry the caller runs.
class QorViewContextMenu {
public:
    static constexpr int32_t kSelectCamera = 8704;
    static constexpr int32_t kSelectSpotLight = 8960;
    static constexpr int32_t kSelectOrbitNode = 8608;
    static constexpr int32_t kOrbitNodeName = 8609;
    static constexpr int32_t kSetCurrentNode = 8610;
    static constexpr int32_t kSetWorldOrigin = 8611;
    // Each generated list holds at most this many nodes; the rest are left out.
    static constexpr int32_t kMaxListed = 255;
    static constexpr double kOrbitDistance = 5.0;

    enum Outcome : int32_t { kNothing = 0, kViewChanged = 1, kCommand = 2 };

    // Rewrites every mark and every generated list of the tree.
    void Prepare(QorMenuItem& tree, const QorViewState& state, const QorStructGlobal& editing, const QorWorld& world);
    // kViewChanged: the record now shows another camera, spot light or orbit (redraw it with force);
    // kCommand: run the command-table entry of the id; kNothing for 0.
    Outcome Choose(int32_t id, QorViewState& state, const QorSelectionManager* selection) const;

    const std::vector<int32_t>& GetCameraIds() const { return cameras_; }
    const std::vector<int32_t>& GetSpotLightIds() const { return spots_; }

private:
    std::vector<int32_t> cameras_;
    std::vector<int32_t> spots_;
};
