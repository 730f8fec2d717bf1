#pragma once

#include "modifiers/QorCurveSource.h"
#include "core/QorController.h"
#include "scene/QorModifier.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

class QorNodePicker;

// The base of the constructors that build from the Curves of other nodes (lathe, extrude, planar,
// cookie-cutter): one or two source records held in the constructor, each keeping a dependency
// link from the constructor's node to its source node, so that a changed source re-evaluates it.
// None of their parameters can be set by a script word.
//
// The records are saved raw (40 bytes each) where the class's chunk puts them; loading does not
// relink, since the node restores its dependency records with their ids.
class QorModifierCtrSourced : public QorModifier {
public:
    // The first source; the extrude's second is its path.
    static constexpr int kFirst = 0;
    static constexpr int kSecond = 1;
    static constexpr int kMaxSources = 2;

    // Drops the links this constructor still holds.
    ~QorModifierCtrSourced() override;

    using QorModifier::CopyFrom;
    // After the base copy, every record whole: the copy names the other's link ids, so whoever
    // keeps it beside the live constructor resets them.
    void CopyFrom(const QorModifier& other) override;
    int SetParameterFromScript(QorScriptContext& context) override { return 0; }
    // The class's own name: the edit-panel factory finds the dialog by it.
    QorString GetBaseName() const override { return className_; }

    void UnlinkSources() override;
    void ResetSourceLinks() override;
    void RelinkSources() override;
    // The links the state's records still name are kept, the others put back under their kept
    // numbers (QorCurveSource::TakeLinks).
    void TakeState(const QorModifier& state, bool undo) override;

    int GetSourceCount() const { return sourceCount_; }
    // Null outside the records.
    QorCurveSource* GetSource(int index);
    const QorCurveSource* GetSource(int index) const;
    // SetSourceNode on the record with this constructor's node as owner; nothing without a node.
    void SetSourceNode(int index, int32_t nodeId);
    // The record's source node through the link, -1 without one.
    int32_t GetSourceNodeId(int index) const;
    // The pick modes of the class, the first mode setting the first source.
    const std::vector<int32_t>& GetPickModes() const { return pickModes_; }

    // A view's pick: the node under (x, y) becomes the source that the editing state's pick mode
    // names, when that is one of this class's modes and the node is of the source kind (Curves
    // unless the class says otherwise) and not the constructor's own node (one undo step,
    // then the modifier-changed and view-update messages). False, with nothing changed, otherwise.
    bool PickSource(QorNodePicker* view, int32_t x, int32_t y);
    // The views' offer of a pending pick goes to PickSource.
    bool OnViewPick(QorNodePicker* view, const QorViewEvent& event) override {
        return PickSource(view, event.x, event.y);
    }
    // The same for a node already found under the given pick mode.
    bool PickSourceNode(int32_t pickMode, int32_t nodeId);

protected:
    QorModifierCtrSourced(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag,
                          const char* className, int32_t classId, int sourceCount,
                          std::initializer_list<int32_t> pickModes);

    // The node kind a pick accepts.
    void SetSourceKind(int32_t kind) { sourceKind_ = kind; }

    // The class chunk (tag 0x6000 + class id): the modifier chunk, the source records, then the
    // class's fields in order.
    int32_t GetChunkSize(std::span<const QorControllerVariable> fields) const;
    int SaveChunk(uint8_t* buffer, int offset, std::span<const QorControllerVariable> fields) const;
    // A chunk of another tag is skipped by its length. A cut chunk fails with QOR_LOAD_FAILED,
    // the records and fields as they were.
    int LoadChunk(const QorLoadBuffer& buffer, int offset, std::span<const QorControllerVariable> fields);

private:
    const char* className_;
    int32_t classId_;
    int sourceCount_;
    std::vector<int32_t> pickModes_;
    int32_t sourceKind_;
    QorCurveSource sources_[kMaxSources];
};
