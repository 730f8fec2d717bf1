#pragma once

#include "core/QorChunk.h"
#include "core/QorList.h"
#include "core/QorString.h"

#include <cstdint>

// The preference records that the configuration file stores, besides the colour scheme and the
// command table. Their users and the preferences dialog read and write the fields directly.

// General settings (chunk 0x8000, always 57 bytes).
class QorStructPreferences {
public:
    static constexpr int32_t kSaveSize = 57;
    // The preferences dialog's range of the undo depth; a stored depth below 1 is raised to its
    // minimum, as a history without records would break undo.
    static constexpr int32_t kUndoDepthMin = 4;
    static constexpr int32_t kUndoDepthMax = 32;
    static constexpr int32_t kJpegQualityMin = 0;
    static constexpr int32_t kJpegQualityMax = 100;

    int32_t undoDepth = 8;
    int32_t gliderAcceleration = 5;
    int32_t jpegQuality = 80;
    uint8_t viewTooltips = 1;
    uint8_t selectWithLeftButton = 0;
    double normalVectorsLength = 0.1;
    double selectScale = 12.0;
    uint8_t antialiasing = 1;
    uint8_t showLightCameraObjects = 1;
    uint8_t helperTransparency = 1;
    double adjustment = 0.001;
    double maxSceneSize = 10000.0;

    int32_t GetSaveSize(int flags) const { return kSaveSize; }
    int Save(uint8_t* buffer, int offset) const;
    // A chunk of another kind is skipped; a damaged one fails. Either way the fields stay as they are.
    int Load(const QorLoadBuffer& buffer, int offset);
};

// A grid's settings (chunk 0x8020, always 65 bytes): one for the 3D views, one for the animation editor.
class QorStructGrid {
public:
    static constexpr int32_t kSaveSize = 65;
    // The dialog's range of the subdivision counts; a stored count below 1 is raised to it, as the
    // grid is drawn by dividing by it.
    static constexpr int32_t kSubdivisionsMin = 1;
    static constexpr int32_t kSubdivisionsMax = 100;

    double primaryDensity = 1.0;
    double secondaryDensity = 1.0;
    int32_t primarySubdivisions = 10;
    int32_t secondarySubdivisions = 10;
    uint8_t uniform = 1;
    double perspectiveSize = 2.0;
    double axisLineThickness = 3.0;
    double lineThickness = 1.0;
    double subdivisionLineThickness = 1.0;

    int32_t GetSaveSize(int flags) const { return kSaveSize; }
    int Save(uint8_t* buffer, int offset) const;
    int Load(const QorLoadBuffer& buffer, int offset);
};

// Extra folders the texture loaders search, in the order the user added them (chunk 0x8030).
class QorImagePathList {
public:
    QorImagePathList() = default;
    ~QorImagePathList();
    QorImagePathList(const QorImagePathList&) = delete;
    QorImagePathList& operator=(const QorImagePathList&) = delete;

    int32_t GetCount() const { return paths_.GetCount(); }
    // A copy of the path; "" outside the list.
    QorString GetAt(int index) const;
    // False outside the list.
    bool SetAt(int index, const QorString& path);
    void Add(const QorString& path);
    // False outside the list.
    bool RemoveAt(int index);

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // Appends the stored paths; a damaged chunk appends none.
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    QorList<QorString> paths_;
};
