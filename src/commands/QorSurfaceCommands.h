#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>
#include <vector>

class QorScriptContext;
class QorSurfaceInfo;
class QorSurfaceInfoList;
class QorWorldNode;

// The surface words (ids 123 to 133): they choose one surface record of the selected node, or all
// of them, and set its name, material, flags and mapping. The current record is the interpreter's
// current surface index (-1: all records), an index that stays when another node is selected. No
// word opens an undo record.
class QorSurfaceCommands : public QorCommandHandler {
public:
    static constexpr int32_t kSelectIndex = 123;
    static constexpr int32_t kSelectId = 124;
    static constexpr int32_t kSelectName = 125;
    static constexpr int32_t kSelectAll = 126;
    static constexpr int32_t kRename = 127;
    static constexpr int32_t kMaterial = 128;
    static constexpr int32_t kSmooth = 129;
    static constexpr int32_t kFlipNormals = 130;
    static constexpr int32_t kDoubleSided = 131;
    static constexpr int32_t kShowBox = 132;
    static constexpr int32_t kUVWAdjust = 133;

    static constexpr const char* kNoNode = "No node is selected.";
    static constexpr const char* kSurfaceNotFound = "Surface not found.";

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return ExecuteSurfaceCommand(context, id); }
    int ExecuteSurfaceCommand(QorScriptContext& context, int32_t id);

private:
    int32_t CurrentIndex() const;
    void SetCurrentIndex(int32_t index) const;
    // False when the index names no record; with -1, true and a null record.
    bool CurrentRecord(QorSurfaceInfoList& list, QorSurfaceInfo*& record) const;

    int Select(QorScriptContext& context, QorSurfaceInfoList& list, int32_t id);
    int Rename(QorScriptContext& context, QorWorldNode& node, QorSurfaceInfoList& list);
    // The words that set a record's fields say first how to put them back (QorScriptManager::
    // AddTakeBack): a refused line changes nothing.
    int Material(QorScriptContext& context, QorWorldNode& node, QorSurfaceInfoList& list);
    int Flag(QorScriptContext& context, QorWorldNode& node, QorSurfaceInfoList& list, int32_t id);
    int UVWAdjust(QorScriptContext& context, QorWorldNode& node, QorSurfaceInfoList& list);
    // The placement word on the records (single: the current one alone).
    int ApplyMapping(QorScriptContext& context, const std::vector<QorSurfaceInfo*>& records, bool single);
    // Marks each changed record for the views and tells the bus.
    void Changed(QorSurfaceInfoList& list, QorSurfaceInfo* record) const;
};
