/*
 * Runs the script words that change the tool, axis, snapping, display filters and the settings of
 * the single views. ExecuteModeCommand picks a handler by id; the handler reads its arguments,
 * stops where the run must not change anything, registers a take-back holding the old values, and
 * only then writes the editing state or a view record. Taking the old values first is what lets a
 * line refused later be put back. Keywords come from one table shared by the editing and the view
 * words, and most changes end with a view update message.
 */
#include "commands/QorModeCommands.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

struct KeywordValue {
    const char* word;
    int32_t value;
};

// One word's table: the parser message, the keywords in the order they are compared, and the
// message of an unknown word.
struct KeywordTable {
    // The command id that ReadKeyword searches for.
    int32_t id;
    const char* expected;
    // Keywords are in lower case because ReadKeyword lowers the typed word before it compares.
    // Their values must not be negative: a negative result means failure to the callers.
    std::vector<KeywordValue> keywords;
    const char* invalid;
};

// Several keywords may share a value: "pbend" and "nbend" both give 15, so the two words set the
// same tool. The first row also serves as the fallback of ReadKeyword, so a word sent there needs
// its own row here.
const std::array<KeywordTable, 6> kTables = {{
    {QorModeCommands::kDir, "Direction expected.", {{"x", 0}, {"y", 1}, {"z", 2}, {"xyz", 3}}, "Invalid direction."},
    {QorModeCommands::kMode,
     "Mode expected.",
     {{"select", 0},      {"move", 1},         {"rotate", 2},         {"scale", 3},
      {"movepivot", 4},   {"caddpoints", 13},  {"cinsertpoints", 14}, {"cmovetangent", 6},
      {"pmovenormal", 5}, {"pscalenormal", 9}, {"pmovemagnet", 7},    {"pmovenormalmagnet", 8},
      {"pbend", 15},      {"pskew", 16},       {"psqueeze", 17},      {"pstretch", 18},
      {"ptaper", 19},     {"ptwist", 20},      {"pnoise", 21},        {"psmooth", 22},
      {"ppole", 23},      {"pvortex", 24},     {"pextrude", 10},      {"pinset", 11},
      {"pbevel", 12},     {"nmovenormal", 5},  {"nbend", 15},         {"nskew", 16},
      {"nsqueeze", 17},   {"nstretch", 18},    {"ntaper", 19},        {"ntwist", 20},
      {"nnoise", 21},     {"nsmooth", 22},     {"npole", 23},         {"nvortex", 24}},
     "Invalid move."},
    {QorModeCommands::kViewType,
     "View type expected.",
     {{"front", 1}, {"top", 2}, {"side", 3}, {"ball", 4}},
     "Invalid view type."},
    {QorModeCommands::kSnap,
     "Snaping type expected.",
     {{"none", 0}, {"points", 1}, {"grid", 2}, {"subgrid", 3}},
     "Invalid snaping type."},
    {QorModeCommands::kShading,
     "Shading type expected.",
     {{"wireframe", 0}, {"flat", 1}, {"gouraud", 2}, {"lasergrid", 3}, {"laserblack", 4}},
     "Invalid shading type."},
    {QorModeCommands::kLighting,
     "Lighting type expected.",
     {{"default", 0}, {"all", 1}, {"selected", 2}},
     "Invalid lighting type."},
}};

constexpr const char* kViewIndexExpected = "View index expected.";

// Gives the byte of the view record that a switch word changes. The default stands for
// kShadingLaserOutput, the one remaining id that ExecuteModeCommand sends to ViewSwitch; a new
// switch word needs its own case, or it would change laserOutput.
uint8_t* ViewByte(QorViewState& view, int32_t id) {
    switch (id) {
    case QorModeCommands::kViewFreeze:
        return &view.freeze;
    case QorModeCommands::kShadingSpecular:
        return &view.specular;
    case QorModeCommands::kShadingEdgedFaces:
        return &view.edgedFaces;
    case QorModeCommands::kShadingLaserOverlay:
        return &view.laserOverlay;
    default:
        return &view.laserOutput;
    }
}

// The flags "show" and "selectable" name, in the filter's order.
constexpr std::array<const char*, 7> kFilterWords = {"objects", "curves", "lights", "cameras",
                                                     "pivots",  "grid",   "axis"};

// The pointers stand in the same order as kFilterWords, since Filter uses one index for both. The
// four node kinds must stay in front, because "selectable" stops after them. The index must be
// below 7.
uint8_t* FilterFlag(QorDisplayFilter& filter, size_t index) {
    const std::array<uint8_t*, 7> flags = {&filter.objects, &filter.curves, &filter.lights, &filter.cameras,
                                           &filter.pivots,  &filter.grid,   &filter.axis};
    return flags[index];
}

// The editing state keeps no undo step: a line refused later (for memory) puts its settings back.
void AddSettingsTakeBack(QorGlobal& global, QorStructGlobal& editing) {
    // The settings are read into the closure at this call, so callers run it before they change a
    // field. The editing state itself is held by reference and must outlive the take-back.
    global.GetScriptManager().AddTakeBack(
        [&editing, kept = editing.GetToolBarSettings()] { editing.PutBackToolBarSettings(kept); });
}

} // namespace

// Returns 1 when the word is done, 0 for an id that is not handled here, and a negative value
// after an error.
int QorModeCommands::ExecuteModeCommand(QorScriptContext& context, int32_t id) {
    switch (id) {
    case kDir:
    case kMode:
    case kSnap:
        return Keyword(context, id);
    case kTogglePivot:
        return TogglePivot(context);
    case kLockPivot:
        return LockPivot(context);
    case kViewType:
    case kShading:
    case kLighting:
        return ViewKeyword(context, id);
    case kViewCamera:
    case kViewLight:
    case kViewOrbit:
        return context.SetError(QorString("Not implemented yet"));
    case kViewFreeze:
    case kShadingSpecular:
    case kShadingEdgedFaces:
    case kShadingLaserOverlay:
    case kShadingLaserOutput:
        return ViewSwitch(context, id);
    case kSnapAngle:
        return SnapAngle(context);
    case kSnapScale:
        return SnapScale(context);
    case kShow:
        return Filter(context, true);
    case kSelectable:
        return Filter(context, false);
    default:
        return 0;
    }
}

// Compares the lowered word with the row's keywords from the front, so "PBend" after the mode word
// matches "pbend" and gives 15. As the table's values start at 0, -1 can only mean that the word
// was absent or unknown.
int32_t QorModeCommands::ReadKeyword(QorScriptContext& context, int32_t id) {
    const KeywordTable* table = &kTables[0];
    for (const KeywordTable& row : kTables) {
        if (row.id == id)
            table = &row;
    }
    QorString word;
    if (!context.GetString(word, QorString(table->expected)))
        return -1;
    word.MakeLower();
    for (const KeywordValue& keyword : table->keywords) {
        if (word == QorString(keyword.word))
            return keyword.value;
    }
    context.SetError(QorString(table->invalid));
    return -1;
}

// Index 0 to 3 names a view directly and -1 stands for the active one. With activeView 2, an index
// of -1 gives view 2; an index of 4 is an error.
int QorModeCommands::ReadView(QorScriptContext& context, QorViewState*& view) const {
    int32_t index = 0;
    if (!context.GetInt(index, QorString(kViewIndexExpected)))
        return -1;
    if (index < -1 || index > 3)
        return context.SetError(QorString("Invalid view index."));
    if (index == -1) {
        const QorStructGlobal* editing = global_.GetEditingState();
        index = editing != nullptr ? editing->activeView : -1;
        // An active view outside 0 to 3 is no error: the result is 0, no error text is set, and
        // the callers end the word as done.
        if (index < 0 || index > 3)
            return 0;
    }
    view = global_.GetViewState(index);
    // A view without a record also counts as nothing to do. The pointer may be used only when the
    // result is 1.
    return view != nullptr ? 1 : 0;
}

void QorModeCommands::SendViewUpdate() const {
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
}

void QorModeCommands::AddViewTakeBack(QorViewState& view) const {
    struct Kept {
        int32_t viewType, shadingMode, lightingMode;
        uint8_t freeze, specular, edgedFaces, laserOverlay, laserOutput;
    };
    // The values follow the order in which Kept declares its members, as the braces fill them by
    // position. A field that a view word newly sets has to be added to the struct, to this list
    // and to the closure below, or a refused line would leave it changed.
    const Kept kept{view.viewType, view.shadingMode, view.lightingMode, view.freeze,
                    view.specular, view.edgedFaces,  view.laserOverlay, view.laserOutput};
    // The closure keeps this object and the view by address, so both must still exist when the
    // take-back runs.
    global_.GetScriptManager().AddTakeBack([this, &view, kept] {
        view.viewType = kept.viewType;
        view.shadingMode = kept.shadingMode;
        view.lightingMode = kept.lightingMode;
        view.freeze = kept.freeze;
        view.specular = kept.specular;
        view.edgedFaces = kept.edgedFaces;
        view.laserOverlay = kept.laserOverlay;
        view.laserOutput = kept.laserOutput;
        SendViewUpdate();
    });
}

// Serves the axis, tool and snap words. The keyword is checked before the test for execution, so a
// wrong word is an error even where nothing would be changed.
int QorModeCommands::Keyword(QorScriptContext& context, int32_t id) {
    const int32_t value = ReadKeyword(context, id);
    if (value < 0)
        return -1;
    QorStructGlobal* editing = global_.GetEditingState();
    if (!context.ShouldExecute() || editing == nullptr)
        return 1;
    // The editing state keeps no undo step: a line refused later (for memory) puts it back.
    global_.GetScriptManager().AddTakeBack(
        [editing, axis = editing->GetAxisConstraint(), tool = editing->GetTool(), snap = editing->GetSnapMode()] {
            // All three settings are kept whichever word ran, and a setter is called only where
            // the value now differs from the kept one.
            if (editing->GetAxisConstraint() != axis)
                editing->SetAxisConstraint(axis);
            if (editing->GetTool() != tool)
                editing->SetTool(tool);
            if (editing->GetSnapMode() != snap)
                editing->SetSnapMode(snap);
        });
    if (id == kDir) {
        editing->SetAxisConstraint(value);
    } else if (id == kMode) {
        editing->SetTool(value);
    } else {
        // The snap mode leaves here without the view update that the axis and the tool send.
        editing->SetSnapMode(value);
        return 1;
    }
    SendViewUpdate();
    return 1;
}

int QorModeCommands::TogglePivot(QorScriptContext& context) {
    QorStructGlobal* editing = global_.GetEditingState();
    if (context.IsTestMode() || editing == nullptr)
        return 1;
    // As the mode word's: a line refused later puts the tool back.
    global_.GetScriptManager().AddTakeBack([editing, tool = editing->GetTool()] {
        if (editing->GetTool() != tool)
            editing->SetTool(tool);
    });
    // Leaving the pivot tool leads to the move tool, not to the one used before: from rotate (2)
    // the first call gives 4 and the second gives 1.
    editing->SetTool(editing->GetTool() == kToolMovePivot ? kToolMove : kToolMovePivot);
    SendViewUpdate();
    return 1;
}

int QorModeCommands::LockPivot(QorScriptContext& context) {
    QorStructGlobal* editing = global_.GetEditingState();
    if (!context.ShouldExecute() || editing == nullptr)
        return 1;
    AddSettingsTakeBack(global_, *editing);
    // Any value other than 0 counts as locked and becomes 0, so the flag is 0 or 1 after each
    // call.
    editing->pivotLock = editing->pivotLock != 0 ? 0 : 1;
    // The message carries the new state, so it has to follow the change.
    Send(QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK, 1, editing->pivotLock);
    SendViewUpdate();
    return 1;
}

// Reads the view index first and the keyword after it; the id then decides both the table row and
// the field written.
int QorModeCommands::ViewKeyword(QorScriptContext& context, int32_t id) {
    QorViewState* view = nullptr;
    const int found = ReadView(context, view);
    if (found <= 0)
        return found < 0 ? -1 : 1;
    // The shading word is not checked in a test run.
    if (id == kShading && context.IsTestMode())
        return 1;
    const int32_t value = ReadKeyword(context, id);
    if (value < 0)
        return -1;
    if (!context.ShouldExecute())
        return 1;
    AddViewTakeBack(*view);
    if (id == kViewType)
        view->viewType = value;
    else if (id == kShading)
        view->shadingMode = value;
    else
        view->lightingMode = value;
    SendViewUpdate();
    return 1;
}

// Changes one byte of a view by the options that follow the index.
int QorModeCommands::ViewSwitch(QorScriptContext& context, int32_t id) {
    QorViewState* view = nullptr;
    const int found = ReadView(context, view);
    if (found <= 0)
        return found < 0 ? -1 : 1;
    if (context.IsTestMode())
        return 1;
    // Registered ahead of the loop, because the loop writes while it is still reading options and
    // may end in an error.
    AddViewTakeBack(*view);
    uint8_t& value = *ViewByte(*view, id);
    // Options act in the order they are typed, each on the result of the one before: "-on -toggle"
    // ends at 0, "-off -toggle" at 1. Without an option the byte stays as it is.
    while (!context.IsAtEnd()) {
        if (context.MatchSymbol("-toggle"))
            value = value != 0 ? 0 : 1;
        else if (context.MatchSymbol("-on"))
            value = 1;
        else if (context.MatchSymbol("-off"))
            value = 0;
        else
            // What was applied before stays applied.
            return context.SetError(QorString(kUnknownParameter));
    }
    SendViewUpdate();
    return 1;
}

int QorModeCommands::SnapAngle(QorScriptContext& context) {
    int32_t angle = 0;
    if (!context.GetInt(angle, QorString("Snaping angle expected.")))
        return -1;
    // The position in the list is the mode that gets stored: -1 gives 0, 1 gives 1, 5 gives 2 and
    // 15 gives 3. Other angles are refused, so reordering the list would change what the stored
    // modes mean.
    constexpr std::array<int32_t, 4> kAngles = {-1, 1, 5, 15};
    int32_t mode = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(kAngles.size()); ++i) {
        if (angle == kAngles[static_cast<size_t>(i)])
            mode = i;
    }
    if (mode < 0)
        return context.SetError(QorString("Invalid snaping angle."));
    if (context.ShouldExecute() && global_.GetEditingState() != nullptr) {
        AddSettingsTakeBack(global_, *global_.GetEditingState());
        global_.GetEditingState()->SetAngleSnapMode(mode);
    }
    return 1;
}

int QorModeCommands::SnapScale(QorScriptContext& context) {
    double scale = 0.0;
    if (!context.GetFloat(scale, QorString("Snaping scale expected.")))
        return -1;
    // As with the angles, the position is the stored mode: 0.05 gives 2.
    constexpr std::array<double, 4> kScales = {-1.0, 0.01, 0.05, 0.1};
    int32_t mode = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(kScales.size()) && mode < 0; ++i) {
        // Compared with a tolerance, since a decimal such as 0.1 has no exact binary form and need
        // not arrive bit for bit equal.
        if (std::fabs(scale - kScales[static_cast<size_t>(i)]) < 1e-7)
            mode = i;
    }
    if (mode < 0)
        return context.SetError(QorString("Invalid snaping scale."));
    if (context.ShouldExecute() && global_.GetEditingState() != nullptr) {
        AddSettingsTakeBack(global_, *global_.GetEditingState());
        global_.GetEditingState()->SetScaleSnapMode(mode);
    }
    return 1;
}

// "all" and "none" set the flags of the chosen filter, while a single kind flips its own flag:
// "grid" with the flag at 1 turns it to 0. An unknown kind is reported only in a run that
// executes.
int QorModeCommands::Filter(QorScriptContext& context, bool show) {
    QorString word;
    if (!context.GetString(word, QorString(show ? "Show type expected." : "Selectable type expected.")))
        return -1;
    word.MakeLower();
    QorStructGlobal* editing = global_.GetEditingState();
    if (context.IsTestMode() || editing == nullptr)
        return 1;
    AddSettingsTakeBack(global_, *editing);
    QorDisplayFilter& filter = show ? editing->showFilter : editing->selectableFilter;
    // "selectable" knows the four kinds of node only.
    const size_t count = show ? kFilterWords.size() : 4;
    if (word == QorString("all") || word == QorString("none")) {
        const uint8_t value = word == QorString("all") ? 1 : 0;
        for (size_t i = 0; i < count; ++i)
            *FilterFlag(filter, i) = value;
    } else {
        // An index equal to count means that no word matched; the loop stops at the first match.
        // For "selectable" count is 4, so "grid" is not found there.
        size_t index = count;
        for (size_t i = 0; i < count && index == count; ++i) {
            if (word == QorString(kFilterWords[i]))
                index = i;
        }
        if (index == count)
            return context.SetError(QorString(show ? "Invalid show type." : "Invalid selectable type."));
        uint8_t& flag = *FilterFlag(filter, index);
        flag = flag != 0 ? 0 : 1;
    }
    // Sent after the flags are written, so that receivers reading the filters find the new values.
    editing->BroadcastDisplayFilters();
    SendViewUpdate();
    return 1;
}
