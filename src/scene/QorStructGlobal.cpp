/*
 * Keeps the scene's editing state and tells the tool bars about it through the global message bus.
 * Each setter stores its value first and then sends button messages through Send, which drops them
 * for a silent record or when there is no bus. Reset, Load and PutBackToolBarSettings write the
 * fields directly and then call AnnounceSettings, which runs the same setters again so that the
 * buttons match the fields. Save and Load share one fixed field order, and node names draw on
 * counters that are saved with the rest.
 */
#include "scene/QorStructGlobal.h"

#include "core/QorChunkTags.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "platform/QorPaths.h"

#include <atomic>
#include <limits>
#include <string>

namespace {

// Holds a bare pointer and owns nothing. The atomic covers only the pointer exchange, not the
// fields of the record it leads to.
std::atomic<QorStructGlobal*> globalRecord{nullptr};

// Indexed by the Folder enum, so the order here must follow it. The array size is fixed by the
// count: a name left out would still compile and leave a null pointer at the end.
const char* const kFolderNames[QorStructGlobal::kDefaultFolderCount] = {
    "Image Maps", "Exr",     "Fx",     "Hdr",     "Materials", "Models",
    "Outputs",    "Photons", "Scenes", "Scripts", "Shaders",   "Textures",
};

// A run of consecutive kinds: names[i] belongs to kind first + i.
struct BaseNames {
    int32_t first;
    std::initializer_list<const char*> names;
};

// Kinds between the runs have no name: 7 to 9 fall in a gap, while 22 is entry 2 of the run at 20,
// "Quick Edit Cube". A run must not grow into the next one's range, since the lookup takes the
// first run that fits. The place of a name also picks its saved counter, so moving one pairs it
// with another kind's count in existing files.
const BaseNames kBaseNames[] = {
    {0, {"Poly Plane", "Poly Cube", "Poly Cone", "Poly Cylinder", "Poly Sphere", "Poly Torus", "Poly Teapot"}},
    {10,
     {"Poly Bevel", "Poly Birail", "Poly Extrude", "Poly Lathe", "Poly Loft", "Poly Planar", "Poly Cookie",
      "Poly Text"}},
    {20, {"Quick Edit Plane", "Quick Edit Tetrahedron", "Quick Edit Cube"}},
    {30, {"NURBS Plane", "NURBS Cube", "NURBS Cone", "NURBS Cylinder", "NURBS Sphere", "NURBS Torus", "NURBS Teapot"}},
    {40, {"NURBS Bevel", "NURBS Birail", "NURBS Extrude", "NURBS Lathe", "NURBS Loft"}},
    {50, {"Sphere", "Quadric", "Torus", "HeightField"}},
    {60, {"Ambient Light", "Directional Light", "Point Light", "Spot Light", "Object Light", "Sky Light"}},
    {70, {"Camera"}},
    {80, {"NURBS Curve"}},
    {90, {"Morph Objects", "Morph Curves"}},
    {100, {"Boolean"}},
};

// The buttons that SetTool turns off before it turns on the tool's own, in this order.
constexpr int32_t kToolButtons[] = {
    QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECTOR,   QOR_MESSAGE_STATUS_TOOLBAR_SET_MOVE,
    QOR_MESSAGE_STATUS_TOOLBAR_SET_ROTATE,     QOR_MESSAGE_STATUS_TOOLBAR_SET_SCALE,
    QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_MOVE, QOR_MESSAGE_MODELING_CURVES_SET_MOVE_TANGENT,
    QOR_MESSAGE_MODELING_CURVES_SET_ADD_POINT, QOR_MESSAGE_MODELING_CURVES_SET_INSERT_POINT,
    QOR_MESSAGE_MODELING_POLY_SET_MOVE_NORMAL, QOR_MESSAGE_MODELING_POLY_SET_SCALE_NORMAL,
    QOR_MESSAGE_MODELING_POLY_SET_MOVE_MAGNET, QOR_MESSAGE_MODELING_POLY_SET_MOVE_NORMAL_MAGNET,
    QOR_MESSAGE_MODELING_POLY_SET_BEND,        QOR_MESSAGE_MODELING_POLY_SET_SKEW,
    QOR_MESSAGE_MODELING_POLY_SET_SQUEEZE,     QOR_MESSAGE_MODELING_POLY_SET_STRETCH,
    QOR_MESSAGE_MODELING_POLY_SET_TAPER,       QOR_MESSAGE_MODELING_POLY_SET_TWIST,
    QOR_MESSAGE_MODELING_POLY_SET_NOISE,       QOR_MESSAGE_MODELING_POLY_SET_SMOOTH,
    QOR_MESSAGE_MODELING_POLY_SET_POLE,        QOR_MESSAGE_MODELING_POLY_SET_VORTEX,
    QOR_MESSAGE_MODELING_POLY_SET_EXTRUDE,     QOR_MESSAGE_MODELING_POLY_SET_INSET,
    QOR_MESSAGE_MODELING_POLY_SET_BEVEL,       QOR_MESSAGE_MODELING_NURBS_SET_MOVE_NORMAL,
    QOR_MESSAGE_MODELING_NURBS_SET_BEND,       QOR_MESSAGE_MODELING_NURBS_SET_BEND + 1,
    QOR_MESSAGE_MODELING_NURBS_SET_BEND + 2,   QOR_MESSAGE_MODELING_NURBS_SET_BEND + 3,
    QOR_MESSAGE_MODELING_NURBS_SET_BEND + 4,   QOR_MESSAGE_MODELING_NURBS_SET_BEND + 5,
    QOR_MESSAGE_MODELING_NURBS_SET_BEND + 6,   QOR_MESSAGE_MODELING_NURBS_SET_BEND + 7,
    QOR_MESSAGE_MODELING_NURBS_SET_BEND + 8,   QOR_MESSAGE_MODELING_NURBS_SET_BEND + 9,
};
// A tool's button missing from the table would stay down after a change to another tool, so a
// change of the count has to be made here deliberately.
static_assert(sizeof(kToolButtons) / sizeof(kToolButtons[0]) == 36);

// Codes 15 to 24 are ten tools, each with a poly and a NURBS button found by offset rather than
// through kToolDown.
constexpr int32_t kLastToolCode = 24;
constexpr int32_t kFirstDeformerTool = 15;

// The one or two buttons of a tool code 0 to 14 (0 where there is no second).
constexpr int32_t kToolDown[kFirstDeformerTool][2] = {
    {QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECTOR, 0},
    {QOR_MESSAGE_STATUS_TOOLBAR_SET_MOVE, 0},
    {QOR_MESSAGE_STATUS_TOOLBAR_SET_ROTATE, 0},
    {QOR_MESSAGE_STATUS_TOOLBAR_SET_SCALE, 0},
    {QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_MOVE, 0},
    {QOR_MESSAGE_MODELING_POLY_SET_MOVE_NORMAL, QOR_MESSAGE_MODELING_NURBS_SET_MOVE_NORMAL},
    {QOR_MESSAGE_MODELING_CURVES_SET_MOVE_TANGENT, 0},
    {QOR_MESSAGE_MODELING_POLY_SET_MOVE_MAGNET, 0},
    {QOR_MESSAGE_MODELING_POLY_SET_MOVE_NORMAL_MAGNET, 0},
    {QOR_MESSAGE_MODELING_POLY_SET_SCALE_NORMAL, 0},
    {QOR_MESSAGE_MODELING_POLY_SET_EXTRUDE, 0},
    {QOR_MESSAGE_MODELING_POLY_SET_INSET, 0},
    {QOR_MESSAGE_MODELING_POLY_SET_BEVEL, 0},
    {QOR_MESSAGE_MODELING_CURVES_SET_ADD_POINT, 0},
    {QOR_MESSAGE_MODELING_CURVES_SET_INSERT_POINT, 0},
};

// Strips every trailing slash, since GetDefaultFolder adds its own: "/data//" becomes "/data". The
// size test keeps a folder that is just "/" from becoming empty.
QorString DataFolderWithoutSlash() {
    std::string folder = QorPaths::DataFolder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return QorString(folder);
}

} // namespace

QorStructGlobal::QorStructGlobal() {
    Reset();
}

// The flag is set in the initialiser list because Reset already broadcasts; set in the body after
// it, the first round of messages would go out.
QorStructGlobal::QorStructGlobal(Silent) : silent_(true) {
    Reset();
}

QorStructGlobal::~QorStructGlobal() {
    // A failed exchange overwrites its expected value, hence the local copy. The exchange clears
    // the pointer only when it still leads to this record, so destroying a silent or replaced
    // record leaves the current global one in place.
    QorStructGlobal* self = this;
    globalRecord.compare_exchange_strong(self, nullptr);
}

void QorStructGlobal::SetGlobal(QorStructGlobal* record) {
    globalRecord.store(record);
}

QorStructGlobal* QorStructGlobal::Global() {
    return globalRecord.load();
}

// Besides the fields the header names, localAxes and transformCentre also keep their values.
void QorStructGlobal::Reset() {
    tool_ = 0;
    axisConstraint_ = 0;
    editingLevel = 0;
    viewInteractionMode = 0;
    referencePoint = QorVector(0.0, 0.0, 0.0, 1.0);
    pivotLock = 0;
    showFilter.Reset();
    selectableFilter.Reset();
    snapMode_ = 0;
    angleSnapMode_ = 0;
    scaleSnapMode_ = 0;
    pickPending = 0;
    pickRequest = 0;
    pickPrompt = QorString();
    workingFolder_ = DataFolderWithoutSlash();
    // Counters start at 1, so the first node of a kind is numbered 1.
    nameCounters.fill(1);
    toolBarFlags.fill(1);
    selectedShaderId = -1;
    selectedTextureId = -1;
    selectedMaterialId = -1;
    previewValue = 0;
    previewFlags = {1, 0, 1, 0, 0, 0, 0};
    treeSortFlags = {1, 1, 0, 1};
    scenePath_ = QorString();
    scaleFactor = 1.0;
    secondScaleFactor = 1.0;
    editingModifier_ = nullptr;
    editingConstrain_ = nullptr;

    // Comes last, so that listeners called during the broadcast find the whole record already
    // reset.
    AnnounceSettings();
}

// Hands each field back to its own setter, which stores the same value and sends the messages. The
// pivot lock is not among them; PutBackToolBarSettings sends it separately.
void QorStructGlobal::AnnounceSettings() {
    SetTool(tool_);
    SetAxisConstraint(axisConstraint_);
    SetSnapMode(snapMode_);
    SetAngleSnapMode(angleSnapMode_);
    SetScaleSnapMode(scaleSnapMode_);
    BroadcastDisplayFilters();
}

void QorStructGlobal::Send(int32_t id, intptr_t data) const {
    if (silent_)
        return;
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->Send(kSenderName, id, kMessageParam, data);
}

// The ids must be consecutive from firstId. With count 4 and chosen 2, data 0 goes to firstId to
// firstId + 3, then data 1 to firstId + 2. A chosen value of -1 or 4 leaves all four up.
void QorStructGlobal::SendChoice(int32_t firstId, int32_t count, int32_t chosen) const {
    for (int32_t i = 0; i < count; ++i)
        Send(firstId + i, 0);
    if (chosen >= 0 && chosen < count)
        Send(firstId + chosen, 1);
}

void QorStructGlobal::SetTool(int32_t code) {
    tool_ = code;
    // All buttons go up before the tool's own goes down, so the previous tool need not be known.
    for (int32_t id : kToolButtons)
        Send(id, 0);
    if (code >= 0 && code < kFirstDeformerTool) {
        // Code 5 has two buttons, the poly and the NURBS move-normal; a 0 entry means there is no
        // second one and must not be sent as an id.
        for (int32_t id : kToolDown[code]) {
            if (id != 0)
                Send(id, 1);
        }
    } else if (code >= kFirstDeformerTool && code <= kLastToolCode) {
        // Relies on both id ranges running in the same order from their bend id. Code 17 gives
        // offset 2, which is the poly squeeze button and its NURBS counterpart.
        Send(QOR_MESSAGE_MODELING_POLY_SET_BEND + (code - kFirstDeformerTool), 1);
        Send(QOR_MESSAGE_MODELING_NURBS_SET_BEND + (code - kFirstDeformerTool), 1);
    }
    Send(QOR_MESSAGE_UI_VIEW_MODE_CHANGED, code);
}

void QorStructGlobal::SetAxisConstraint(int32_t axis) {
    axisConstraint_ = axis;
    SendChoice(QOR_MESSAGE_STATUS_TOOLBAR_SET_X, 4, axis);
}

void QorStructGlobal::SetSnapMode(int32_t mode) {
    snapMode_ = mode;
    SendChoice(QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_NONE, 4, mode);
}

void QorStructGlobal::SetAngleSnapMode(int32_t mode) {
    angleSnapMode_ = mode;
    SendChoice(QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_ANGLE_NONE, 4, mode);
}

void QorStructGlobal::SetScaleSnapMode(int32_t mode) {
    scaleSnapMode_ = mode;
    SendChoice(QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_SCALE_NONE, 4, mode);
}

// Works on the record as well as the bus: it clears selectable flags, even in a silent record.
// Showing a kind again does not bring its selectable flag back.
void QorStructGlobal::BroadcastDisplayFilters() {
    Send(QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_ALL, 0);
    Send(QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_NONE, 0);
    // Pointers to the live fields, so that the clearing below reaches the record and the select
    // messages further down send the corrected values.
    uint8_t* const selectable[4] = {&selectableFilter.objects, &selectableFilter.curves, &selectableFilter.lights,
                                    &selectableFilter.cameras};
    const uint8_t shown[4] = {showFilter.objects, showFilter.curves, showFilter.lights, showFilter.cameras};
    for (int32_t k = 0; k < 4; ++k) {
        Send(QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_OBJECTS + k, shown[k]);
        Send(QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SELECT_OBJECTS + k, shown[k]);
        if (shown[k] == 0)
            *selectable[k] = 0;
    }
    // The helpers' select buttons are enabled along with their show buttons, but are always sent
    // as up at the end; no selectable flag is read for them here.
    const uint8_t shownHelpers[3] = {showFilter.pivots, showFilter.grid, showFilter.axis};
    for (int32_t k = 0; k < 3; ++k) {
        Send(QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_PIVOTS + k, shownHelpers[k]);
        Send(QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_SELECT_PIVOTS + k, shownHelpers[k]);
    }
    Send(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_ALL, 0);
    Send(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_NONE, 0);
    for (int32_t k = 0; k < 4; ++k)
        Send(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_OBJECTS + k, *selectable[k]);
    for (int32_t k = 0; k < 3; ++k)
        Send(QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_PIVOTS + k, 0);
}

QorStructGlobal::ToolBarSettings QorStructGlobal::GetToolBarSettings() const {
    return {tool_, axisConstraint_, snapMode_, angleSnapMode_, scaleSnapMode_, pivotLock, showFilter, selectableFilter};
}

void QorStructGlobal::PutBackToolBarSettings(const ToolBarSettings& kept) {
    // All fields are put back before the first message, because sending may run out of memory; the
    // record is then right even if the buttons are not.
    tool_ = kept.tool;
    axisConstraint_ = kept.axisConstraint;
    snapMode_ = kept.snapMode;
    angleSnapMode_ = kept.angleSnapMode;
    scaleSnapMode_ = kept.scaleSnapMode;
    pivotLock = kept.pivotLock;
    showFilter = kept.showFilter;
    selectableFilter = kept.selectableFilter;
    AnnounceSettings();
    Send(QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK, pivotLock);
}

void QorStructGlobal::SetEditFocus(bool focused, bool restore) {
    editFocus_ = focused ? 1 : 0;
    if (!focused && restore)
        FocusActiveView();
}

void QorStructGlobal::FocusActiveView() {
    // The hook may be absent, and a closing program must not move the focus.
    if (viewFocus_ != nullptr && !viewFocus_->IsExiting())
        viewFocus_->FocusView(activeView);
}

QorString QorStructGlobal::GetBaseName(int32_t kind) {
    for (const BaseNames& run : kBaseNames) {
        // Kind 12 gives 12 in the first run, past its seven names, then 2 in the run at 10: "Poly
        // Extrude". A negative index means that the kind lies before the run.
        const int32_t index = kind - run.first;
        if (index >= 0 && index < static_cast<int32_t>(run.names.size()))
            return QorString(run.names.begin()[index]);
    }
    return QorString();
}

QorString QorStructGlobal::GenerateNodeName(int32_t kind, const NameFreeCheck& isNameFree) {
    // Guards the index into nameCounters; GetBaseName alone would accept any number.
    if (kind < 0 || kind >= kNameKindCount)
        return QorString();
    const QorString base = GetBaseName(kind);
    // A reference, so each raise lands in the record. With the counter at 3 and "Poly Cube 3"
    // taken, the call returns "Poly Cube 4" and leaves 5. Rejected numbers are used up too, so the
    // next call starts past them.
    int32_t& counter = nameCounters[static_cast<size_t>(kind)];
    for (;;) {
        const QorString name = base + " " + QorString(counter);
        // A counter read from a file may stand at the top of the range: go round, not overflow.
        counter = counter == std::numeric_limits<int32_t>::max() ? 1 : counter + 1;
        if (!isNameFree || isNameFree(name))
            return name;
    }
}

const char* QorStructGlobal::GetDefaultFolderName(int32_t folder) {
    return (folder >= 0 && folder < kDefaultFolderCount) ? kFolderNames[folder] : "";
}

QorString QorStructGlobal::GetDefaultFolder(int32_t folder) const {
    if (folder < 0 || folder >= kDefaultFolderCount)
        return QorString();
    // With the working folder "/data", folder 2 gives "/data/Fx/".
    return workingFolder_ + "/" + GetDefaultFolderName(folder) + "/";
}

void QorStructGlobal::ClearEditingObjects() {
    editingModifier_ = nullptr;
    editingConstrain_ = nullptr;
}

void QorStructGlobal::ForgetModifier(const QorModifier* modifier) {
    // Only a match clears the pointer, so another modifier going away does not disturb the one
    // being edited.
    if (modifier != nullptr && editingModifier_ == modifier)
        editingModifier_ = nullptr;
}

void QorStructGlobal::ForgetConstrain(const QorConstrain* constrain) {
    if (constrain != nullptr && editingConstrain_ == constrain)
        editingConstrain_ = nullptr;
}

int32_t QorStructGlobal::GetSaveSize(int flags) const {
    // The plain fields take 569 bytes of the fixed size, leaving 36 for the header and the two
    // filters. A field added to Save must be added to kFixedSaveSize as well.
    return kFixedSaveSize + pickPrompt.GetSaveSize(flags);
}

int QorStructGlobal::Save(uint8_t* buffer, int offset) const {
    // The length goes into the header before the fields are written, so it must equal what
    // follows; Load uses it to find the end of the chunk.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_GLOBAL_SETTINGS, QorStructGlobal::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, tool_);
    offset = QorChunk::WriteInt32(buffer, offset, axisConstraint_);
    offset = QorChunk::WriteInt32(buffer, offset, editingLevel);
    offset = QorChunk::WriteInt32(buffer, offset, viewInteractionMode);
    offset = showFilter.Save(buffer, offset);
    offset = selectableFilter.Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, snapMode_);
    offset = QorChunk::WriteInt32(buffer, offset, angleSnapMode_);
    offset = QorChunk::WriteInt32(buffer, offset, scaleSnapMode_);
    offset = QorChunk::WriteUInt8(buffer, offset, pickPending);
    offset = QorChunk::WriteInt32(buffer, offset, pickRequest);
    offset = pickPrompt.Save(buffer, offset);
    offset = QorChunk::WriteDouble(buffer, offset, scaleFactor);
    // Written without a count, so changing kNameKindCount changes the chunk's layout.
    for (int32_t counter : nameCounters)
        offset = QorChunk::WriteInt32(buffer, offset, counter);
    offset = QorChunk::WriteInt32(buffer, offset, selectedShaderId);
    offset = QorChunk::WriteInt32(buffer, offset, selectedTextureId);
    offset = QorChunk::WriteInt32(buffer, offset, selectedMaterialId);
    for (uint8_t flag : treeSortFlags)
        offset = QorChunk::WriteUInt8(buffer, offset, flag);
    return offset;
}

int QorStructGlobal::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    // On false, next already holds the result for the caller: the place after a skipped chunk or a
    // failure.
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_GLOBAL_SETTINGS, header, chunk, next))
        return next;

    // Everything is read into copies first; the record changes only when the whole chunk is sound.
    int32_t tool = 0, axis = 0, level = 0, interaction = 0, snap = 0, angleSnap = 0, scaleSnap = 0;
    // Starts from the present filters, so whatever the filter's own Load leaves untouched keeps
    // its current value.
    QorDisplayFilter show = showFilter;
    QorDisplayFilter selectable = selectableFilter;
    uint8_t pending = 0;
    int32_t request = 0;
    QorString prompt;
    double scale = 1.0;
    std::array<int32_t, kNameKindCount> counters{};
    int32_t shaderId = -1, textureId = -1, materialId = -1;
    std::array<uint8_t, 4> sortFlags{};

    next = QorChunk::ReadInt32(chunk, next, tool);
    next = QorChunk::ReadInt32(chunk, next, axis);
    next = QorChunk::ReadInt32(chunk, next, level);
    next = QorChunk::ReadInt32(chunk, next, interaction);
    // A failure shows as a negative offset and is tested once at the end. The filters and the
    // prompt are loaded only from a valid offset, and a failure before them is passed along.
    next = next < 0 ? next : show.Load(chunk, next);
    next = next < 0 ? next : selectable.Load(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, snap);
    next = QorChunk::ReadInt32(chunk, next, angleSnap);
    next = QorChunk::ReadInt32(chunk, next, scaleSnap);
    // The byte has to be read although its value is not used, or every later field would be read
    // one byte early.
    next = QorChunk::ReadUInt8(chunk, next, pending);
    next = QorChunk::ReadInt32(chunk, next, request);
    next = next < 0 ? next : prompt.Load(chunk, next);
    next = QorChunk::ReadDouble(chunk, next, scale);
    for (int32_t& counter : counters)
        next = QorChunk::ReadInt32(chunk, next, counter);
    next = QorChunk::ReadInt32(chunk, next, shaderId);
    next = QorChunk::ReadInt32(chunk, next, textureId);
    next = QorChunk::ReadInt32(chunk, next, materialId);
    for (uint8_t& flag : sortFlags)
        next = QorChunk::ReadUInt8(chunk, next, flag);
    if (next < 0)
        return QOR_LOAD_FAILED;

    tool_ = tool;
    axisConstraint_ = axis;
    // The elements of a surface are never being edited while a scene is opened.
    editingLevel = 0;
    viewInteractionMode = interaction;
    showFilter = show;
    selectableFilter = selectable;
    snapMode_ = snap;
    angleSnapMode_ = angleSnap;
    scaleSnapMode_ = scaleSnap;
    // No pick is pending in an opened scene: the dialog that asked for it is gone, and the next
    // click would feed whichever constructor of that kind is being edited.
    static_cast<void>(pending);
    pickPending = 0;
    pickRequest = request;
    pickPrompt = prompt;
    scaleFactor = scale;
    nameCounters = counters;
    selectedShaderId = shaderId;
    selectedTextureId = textureId;
    selectedMaterialId = materialId;
    treeSortFlags = sortFlags;

    // Also corrects the loaded filters: a file with curves hidden but selectable ends with curves
    // not selectable.
    AnnounceSettings();
    // The end from the header rather than the reading position, so bytes left over in the chunk
    // are stepped over.
    return header.end;
}
