#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>

class QorScriptContext;
class QorViewState;

// The edit-mode, view, snap and display words (ids 8 to 27). They change the editing state and
// the four view records only and announce it; the views and tool bars read the fields and redraw.
class QorModeCommands : public QorCommandHandler {
public:
    static constexpr int32_t kDir = 8;
    static constexpr int32_t kMode = 9;
    static constexpr int32_t kTogglePivot = 10;
    static constexpr int32_t kLockPivot = 11;
    static constexpr int32_t kViewType = 12;
    static constexpr int32_t kViewCamera = 13;
    static constexpr int32_t kViewLight = 14;
    static constexpr int32_t kViewOrbit = 15;
    static constexpr int32_t kViewFreeze = 16;
    static constexpr int32_t kSnap = 17;
    static constexpr int32_t kSnapAngle = 18;
    static constexpr int32_t kSnapScale = 19;
    static constexpr int32_t kShow = 20;
    static constexpr int32_t kSelectable = 21;
    static constexpr int32_t kShading = 22;
    static constexpr int32_t kShadingSpecular = 23;
    static constexpr int32_t kShadingEdgedFaces = 24;
    static constexpr int32_t kShadingLaserOverlay = 25;
    static constexpr int32_t kShadingLaserOutput = 26;
    static constexpr int32_t kLighting = 27;

    static constexpr int32_t kToolMove = 1;
    static constexpr int32_t kToolMovePivot = 4;

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return ExecuteModeCommand(context, id); }
    int ExecuteModeCommand(QorScriptContext& context, int32_t id);

private:
    // The word of a table: its value, or -1 after the table's message.
    static int32_t ReadKeyword(QorScriptContext& context, int32_t id);
    // -1 after a failure, 0 when the view is the active one and none is active (nothing to do),
    // 1 with the record.
    int ReadView(QorScriptContext& context, QorViewState*& view) const;

    int Keyword(QorScriptContext& context, int32_t id);
    int TogglePivot(QorScriptContext& context);
    int LockPivot(QorScriptContext& context);
    int ViewKeyword(QorScriptContext& context, int32_t id);
    int ViewSwitch(QorScriptContext& context, int32_t id);
    int SnapAngle(QorScriptContext& context);
    int SnapScale(QorScriptContext& context);
    int Filter(QorScriptContext& context, bool show);
    void SendViewUpdate() const;
    // A view's record keeps no undo step: a line refused later (for memory) puts back what the view
    // words set, and the views draw it again.
    void AddViewTakeBack(QorViewState& view) const;
};
