/*
 * Snapshots the transforms of a list of nodes, so that a tool can recompute from them, put them
 * back or hand them to undo. Take fills a record at construction and again in Renew; RestoreAll
 * and MakeUndo read it. The nodes passed in must not be null, and one reference per record lasts
 * until the destructor.
 */
#include "scenetools/QorToolNodeRecords.h"

#include "core/QorHistoryRecord.h"
#include "scene/QorWorldNode.h"

namespace {

void Take(QorToolNodeRecords::Record& record) {
    record.saved.CopyFrom(record.node->GetTransform());
    record.savedWorld = record.node->GetWorldMatrix();
    record.savedInverseWorld = record.node->GetInverseWorldMatrix();
}

} // namespace

QorToolNodeRecords::QorToolNodeRecords(const std::vector<QorWorldNode*>& nodes) {
    for (QorWorldNode* node : nodes) {
        auto record = std::make_unique<Record>();
        record->node = node;
        node->AddRef();
        Take(*record);
        records_.push_back(std::move(record));
    }
}

QorToolNodeRecords::~QorToolNodeRecords() {
    for (const auto& record : records_)
        record->node->Release();
}

void QorToolNodeRecords::RestoreAll() {
    for (const auto& record : records_) {
        record->node->GetTransform().CopyFrom(record->saved);
        record->node->UpdateTransform();
    }
}

void QorToolNodeRecords::Renew() {
    for (const auto& record : records_)
        Take(*record);
}

QorHistoryRecord* QorToolNodeRecords::MakeUndo(int32_t kind, const char* description) const {
    if (records_.empty())
        return nullptr;
    auto* undo = new QorHistoryRecord(kind, description);
    for (size_t i = 0; i < records_.size(); ++i) {
        undo->SetNode(static_cast<int>(i), records_[i]->node);
        // A clone, so that a later Renew cannot alter what undo returns to. MakeUndo has to run
        // before Renew, which overwrites saved.
        undo->SetTransform(static_cast<int>(i), records_[i]->saved.Clone());
    }
    return undo;
}
