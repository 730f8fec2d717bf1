#pragma once

#include "core/QorMatrix.h"
#include "scene/QorNodeXForm.h"

#include <cstdint>
#include <memory>
#include <vector>

class QorSceneTool;
class QorHistoryRecord;
class QorWorldNode;

// The nodes a transform tool moves, each with the transform (and the world and inverse world
// matrices) it had when the tool took it: the state every Compute starts from and Revert returns
// to. Holds a reference to each node.
class QorToolNodeRecords {
public:
    struct Record {
        QorWorldNode* node = nullptr;
        QorNodeXForm saved;
        QorMatrix savedWorld;
        QorMatrix savedInverseWorld;
    };

    explicit QorToolNodeRecords(const std::vector<QorWorldNode*>& nodes);
    QorToolNodeRecords(const QorToolNodeRecords&) = delete;
    QorToolNodeRecords& operator=(const QorToolNodeRecords&) = delete;
    ~QorToolNodeRecords();

    int32_t GetCount() const { return static_cast<int32_t>(records_.size()); }
    Record& GetAt(int index) { return *records_[static_cast<size_t>(index)]; }

    // Every node back to its saved transform.
    void RestoreAll();
    // The nodes' present state becomes the saved one.
    void Renew();
    // A record of the kind with, at index i, node i and a copy of its saved transform; null without
    // records.
    QorHistoryRecord* MakeUndo(int32_t kind, const char* description) const;

private:
    std::vector<std::unique_ptr<Record>> records_;
};
