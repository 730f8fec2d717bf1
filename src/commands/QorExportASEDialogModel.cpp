/*
 * Keeps the options of the ASE exporter dialog inside a writer of its own, so that the controls
 * change the very settings the next export uses. Check boxes are reached by index, the two numbers
 * by clamped steps, and the message lines gather in the writer until they are taken.
 */
#include "commands/QorExportASEDialogModel.h"

#include "engine/QorGlobal.h"

#include <algorithm>
#include <utility>

const int32_t QorExportASEDialogModel::kCheckBoxIds[kCheckBoxes] = {2800, 2801, 2802, 1878, 2803,
                                                                    1714, 2716, 2725, 2798, 2799};
const char* const QorExportASEDialogModel::kCheckBoxTexts[kCheckBoxes] = {
    "Export Mesh Objects", "Export Light Objects", "Export Camera Objects", "Export Helper Objects",
    "Export Materials",    "Flip Y-Z Axis",        "Reset XForms",          "Normals",
    "Mapping Coordinates", "Vertex Colors"};

QorExportASEDialogModel::QorExportASEDialogModel(QorGlobal& global, std::function<void()> refresh)
    : writer_(global.GetWorld(), global.GetAnimation(), std::move(refresh)) {}

// The order here must match kCheckBoxIds and kCheckBoxTexts: index 5 is control 1714, "Flip Y-Z
// Axis" and flipYZ. An index outside 0 to 9 gives null, which GetFlag reads as off and SetFlag
// ignores.
uint8_t* QorExportASEDialogModel::Flag(int index) {
    QorExportASESettings& s = writer_.settings;
    uint8_t* flags[kCheckBoxes] = {&s.exportMeshes,       &s.exportLights, &s.exportCameras,   &s.exportHelpers,
                                   &s.exportMaterials,    &s.flipYZ,       &s.resetTransforms, &s.normals,
                                   &s.mappingCoordinates, &s.vertexColors};
    return index >= 0 && index < kCheckBoxes ? flags[index] : nullptr;
}

bool QorExportASEDialogModel::GetFlag(int index) const {
    // Flag is not const because it hands out a writable pointer; here the pointer is only read.
    const uint8_t* flag = const_cast<QorExportASEDialogModel*>(this)->Flag(index);
    return flag != nullptr && *flag != 0;
}

void QorExportASEDialogModel::SetFlag(int index, bool on) {
    if (uint8_t* flag = Flag(index))
        *flag = on ? 1 : 0;
}

void QorExportASEDialogModel::ApplyOptions() {
    QorExportASESettings& s = writer_.settings;
    s.precision = std::clamp(s.precision, kMinPrecision, kMaxPrecision);
    s.nurbsSubdivisions = std::clamp(s.nurbsSubdivisions, kMinSubdivisions, kMaxSubdivisions);
}

void QorExportASEDialogModel::StepPrecision(int direction) {
    int32_t& value = writer_.settings.precision;
    if (direction < 0 && value > kMinPrecision)
        --value;
    else if (direction > 0 && value < kMaxPrecision)
        ++value;
    // Also mends a value that was out of range before the step: a precision of 20 stepped up is
    // not raised and ends at 10.
    ApplyOptions();
}

void QorExportASEDialogModel::StepSubdivisions(int direction) {
    int32_t& value = writer_.settings.nurbsSubdivisions;
    if (direction < 0 && value > kMinSubdivisions)
        --value;
    else if (direction > 0 && value < kMaxSubdivisions)
        ++value;
    ApplyOptions();
}

bool QorExportASEDialogModel::Export(const QorString& path) {
    if (writer_.Export(path))
        return true;
    writer_.AddMessage(QorString(kExportFailed));
    return false;
}

// Copies the lines before clearing them, so each line is handed out once.
std::vector<QorString> QorExportASEDialogModel::TakeMessages() {
    std::vector<QorString> lines;
    for (int i = 0; i < writer_.GetMessageCount(); ++i)
        lines.push_back(writer_.GetMessage(i));
    writer_.ClearMessages();
    return lines;
}
