#pragma once

#include "core/QorString.h"
#include "interchange/export/QorExportASE.h"

#include <cstdint>
#include <functional>
#include <vector>

class QorGlobal;

// The state and steps of the ASE exporter dialog apart from its widgets: the dialog's own writer
// (its settings bound to the controls), the number clamps and steps, and the export run.
class QorExportASEDialogModel {
public:
    static constexpr int kCheckBoxes = 10;
    // Control ids and texts of the ten check boxes, in the order of the flags they bind.
    static const int32_t kCheckBoxIds[kCheckBoxes];
    static const char* const kCheckBoxTexts[kCheckBoxes];
    static constexpr int32_t kMinPrecision = 3;
    static constexpr int32_t kMaxPrecision = 10;
    static constexpr int32_t kMinSubdivisions = 1;
    static constexpr int32_t kMaxSubdivisions = 12;
    static constexpr const char* kExtension = "ase";
    static constexpr const char* kFilter = "3D Studio MAX ASE Files (*.ase)|*.ase|All Files (*.*)|*.*||";
    static constexpr const char* kExportFailed = "Exporting failed!";

    // The writer calls refresh before each node it writes.
    QorExportASEDialogModel(QorGlobal& global, std::function<void()> refresh = {});

    bool GetFlag(int index) const;
    void SetFlag(int index, bool on);
    const QorExportASESettings& GetSettings() const { return writer_.settings; }
    QorExportASESettings& GetSettings() { return writer_.settings; }

    // After the controls were read: the two numbers held within their ranges.
    void ApplyOptions();
    // One step within the range, then ApplyOptions.
    void StepPrecision(int direction);
    void StepSubdivisions(int direction);

    // Counters zeroed and the message lines emptied, before the file is asked for.
    void ResetStatistics() { writer_.ResetStatistics(); }
    // Writes the scene; a failure adds kExportFailed to the lines.
    bool Export(const QorString& path);

    // The writer's message lines, in order, and the list emptied.
    std::vector<QorString> TakeMessages();

private:
    uint8_t* Flag(int index);

    QorExportASE writer_;
};
