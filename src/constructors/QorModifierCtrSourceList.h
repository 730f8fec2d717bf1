#pragma once

#include "core/QorController.h"
#include "modifiers/QorCurveSource.h"
#include "scene/QorModifier.h"

#include <cstdint>
#include <span>
#include <vector>

class QorNodePicker;

// The base of the constructors that take a list of sources (loft sections, birail profiles, morph
// targets), with up to two fixed records before the list (the birail's rails). Each record keeps
// its own dependency link from the constructor's node to its source node; the list owns its
// records, and removing one drops its link. None of their parameters can be set by a script word.
//
// Chunk (tag 0x6000 + class id): header | modifier chunk | fixed records (40 each) | record count
// (32 bits) | the records (40 each) | what the class keeps between (morph objects) | the fields.
class QorModifierCtrSourceList : public QorModifier {
public:
    static constexpr int kMaxFixed = 2;

    // How a pick mode of the class changes the sources.
    enum PickAction { kPickFixedFirst, kPickFixedSecond, kPickReplace, kPickAppend };
    struct PickMode {
        int32_t toolMode;
        PickAction action;
    };

    ~QorModifierCtrSourceList() override;

    using QorModifier::CopyFrom;
    // The base copy, every record whole (the copy names the other's link ids, so whoever keeps it
    // beside the live constructor resets them) and the selected index.
    void CopyFrom(const QorModifier& other) override;
    int SetParameterFromScript(QorScriptContext& context) override { return 0; }
    // The class's own name: the edit-panel factory finds the dialog by it.
    QorString GetBaseName() const override { return className_; }

    // Fixed records first, then the list in order.
    void UnlinkSources() override;
    void ResetSourceLinks() override;
    void RelinkSources() override;
    // The links the state's records still name are kept, the others put back under their kept
    // numbers (QorCurveSource::TakeLinks).
    void TakeState(const QorModifier& state, bool undo) override;

    // The fixed records (rails): null outside them.
    QorCurveSource* GetFixed(int index);
    const QorCurveSource* GetFixed(int index) const;
    int GetFixedCount() const { return fixedCount_; }
    void SetFixedNode(int index, int32_t nodeId);

    int GetSourceCount() const { return static_cast<int>(list_.size()); }
    // Null out of range.
    QorCurveSource* GetSource(int index);
    const QorCurveSource* GetSource(int index) const;
    // A new record with its defaults, linked to the node, at the end of the list.
    QorCurveSource* AddSource(int32_t nodeId);
    // Unlinks and drops the record; false out of range. The caller resets the selected index.
    virtual bool RemoveSource(int index);
    void RemoveAllSources();
    // The record's source node through its link, -1 without one.
    int32_t GetSourceNodeId(const QorCurveSource& source) const;

    // The record the panel and the replace pick act on; not saved.
    int32_t selectedIndex = -1;

    // A view's pick under the editing state's pick mode; see PickSourceNode.
    bool PickSource(QorNodePicker* view, int32_t x, int32_t y);
    // The views' offer of a pending pick goes to PickSource.
    bool OnViewPick(QorNodePicker* view, const QorViewEvent& event) override {
        return PickSource(view, event.x, event.y);
    }
    // A node of the class's source kind, not this constructor's own node, picked under one of the
    // class's modes: one undo step, the change (a replace without a selected record changes
    // nothing), then the modifier-changed and view-update messages. False otherwise.
    virtual bool PickSourceNode(int32_t pickMode, int32_t nodeId);
    const std::vector<PickMode>& GetPickModes() const { return pickModes_; }

protected:
    QorModifierCtrSourceList(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag,
                             const char* className, int32_t classId, int fixedCount, int32_t sourceKind,
                             std::vector<PickMode> pickModes);

    // Called after an append by a pick, with the new record's index.
    virtual void OnSourceAdded(int index) {}

    // What a class keeps between the records and the fields: its size, writer, a reader that
    // only stages what it read (offset after it, or QOR_LOAD_FAILED), and the commit of the staged.
    virtual int32_t GetMiddleSize() const { return 0; }
    virtual int SaveMiddle(uint8_t* buffer, int offset) const { return offset; }
    virtual int ReadMiddle(const QorLoadBuffer& buffer, int offset) { return offset; }
    virtual void CommitMiddle() {}

    int32_t GetChunkSize(std::span<const QorControllerVariable> fields) const;
    int SaveChunk(uint8_t* buffer, int offset, std::span<const QorControllerVariable> fields) const;
    // A chunk of another tag is skipped by its length. A cut chunk, or a record count beyond the
    // bytes, fails with QOR_LOAD_FAILED and leaves records and fields as they were. The records
    // read replace the list without linking: the node restores its dependency records itself.
    int LoadChunk(const QorLoadBuffer& buffer, int offset, std::span<const QorControllerVariable> fields);

    const char* GetClassName() const { return className_; }

private:
    const char* className_;
    int32_t classId_;
    int fixedCount_;
    int32_t sourceKind_;
    std::vector<PickMode> pickModes_;
    QorCurveSource fixed_[kMaxFixed];
    std::vector<QorCurveSource> list_;
};
