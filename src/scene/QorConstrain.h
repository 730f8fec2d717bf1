#pragma once

#include "core/QorAnimatable.h"
#include "core/QorBaseClass.h"
#include "core/QorChunk.h"
#include "core/QorController.h"
#include "core/QorString.h"

#include <array>
#include <cstdint>

class QorConstrainDescriptor;
class QorConstrainManager;
class QorHistoryManager;
class QorNodePicker;
class QorWorldNode;

// One row of a kind's parameter table: the controller's name, value type, panel controls, the
// colour of its animation curve, range and default.
struct QorConstrainTrack {
    enum Colour : int32_t { kRed, kGreen, kBlue, kBlack };

    const char* name;
    int32_t valueType;
    int32_t editId;
    int32_t spinnerId;
    Colour colour;
    double minimum;
    double maximum;
    double defaultValue;
};

// The base of the constraint kinds: something that ties its node's transform or world position to
// fixed values, other nodes or a curve. A constraint lives in its node's QorConstrainManager,
// which gives it its id and evaluates it in list order; it is animated through its parameter
// table and may write only the components its axis filter lets through.
//
// Chunk 0x4000: header | base chunk 0x1010 | enabled u8 | parameter table 0x9000 | axis filter
// 9 × u8 (translate X, Y, Z, rotate X, Y, Z, scale X, Y, Z). A kind's chunk holds it right after
// its own header, followed by its own fields.
class QorConstrain : public QorBaseClass {
public:
    static constexpr uint16_t kChunkTag = 0x4000;
    static constexpr int32_t kAxisCount = 9;
    enum Axis : int32_t {
        kTranslateX,
        kTranslateY,
        kTranslateZ,
        kRotateX,
        kRotateY,
        kRotateZ,
        kScaleX,
        kScaleY,
        kScaleZ
    };
    static constexpr int32_t kBroadcastParam = 255;

    QorConstrain(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor);
    // Clears the editing state's current constraint when it is this one.
    ~QorConstrain() override;

    // --- Object root ---
    using QorBaseClass::Clone;
    using QorBaseClass::CopyFrom;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Chunk 0x4000; another tag or version is skipped by its length and the constraint kept.
    // Damage fails with QOR_LOAD_FAILED, the constraint partly read (the manager then drops it).
    int Load(const QorLoadBuffer& buffer, int offset) override;
    void Destroy() override;
    QorString GetDescription() const override { return QorString(); }
    int GetBaseKind() const override { return 4; }
    QorString GetBaseName() const override { return "QorConstrain"; }

    // --- Slots ---
    // Name, hidden flag, parameter keys, enabled flag and axis filter; kinds add their fields.
    virtual void CopyFrom(const QorConstrain& other);
    // A new constraint of the same kind for the manager, copied from this one; in no list.
    virtual QorConstrain* Clone(QorConstrainManager* owner) const;
    virtual void ActivateLinks() {}
    virtual void DeactivateLinks() {}
    virtual int OnViewInput(int32_t a, int32_t b, int32_t c, int32_t d) { return 0; }
    virtual void SuppressNextUndo() { undoArmed_ = 0; }
    // Pushes kind 41 "Constrain Change - " + name holding a hidden copy with its links detached,
    // unless disarmed by SuppressNextUndo, in which case it only re-arms.
    virtual void RecordUndo();
    // Applies the constraint to the owner node; the base does nothing.
    virtual void Evaluate() {}
    virtual bool UsesTranslateAxes() const { return false; }
    virtual bool UsesRotateAxes() const { return false; }
    virtual bool UsesScaleAxes() const { return false; }
    virtual void RemoveLinks() {}
    virtual void DetachLinks() {}
    virtual void RestoreLinks() {}
    virtual bool HasKeyAt(double time) const;
    virtual void ApplyAtTime(double time);
    virtual bool IsAnimated() const;
    // The parameter page, from the installed edit-panel factory; null headless.
    virtual void* CreateEditor(void* parent);
    virtual void SetKeysAtCurrentTime();
    // A button press at (x, y) of a view while this is the current constraint; true when used.
    virtual bool OnViewPick(QorNodePicker* view, int32_t value, int32_t x, int32_t y) { return false; }
    QorAnimatable& GetAnimatable() { return parameters_; }
    const QorAnimatable& GetAnimatable() const { return parameters_; }
    bool IsEnabled() const { return enabled_ != 0; }

    // --- Fields ---
    void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    bool IsUndoArmed() const { return undoArmed_ != 0; }
    // False outside 0 .. 8.
    bool GetAxisFilter(int32_t axis) const;
    void SetAxisFilter(int32_t axis, bool on);
    const std::array<uint8_t, kAxisCount>& GetAxisFilters() const { return axisFilter_; }

    QorConstrainManager* GetManager() const { return owner_; }
    void SetManager(QorConstrainManager* owner) { owner_ = owner; }
    // The manager's node, or null.
    QorWorldNode* GetNode() const;
    const QorConstrainDescriptor* GetDescriptor() const { return descriptor_; }
    // The descriptor's type code; -1 without a descriptor.
    int32_t GetTypeId() const;

    // Where RecordUndo pushes; installed by the global engine object.
    static void SetHistoryManager(QorHistoryManager* manager);
    static QorHistoryManager* GetHistoryManager();

protected:
    // Adds the row's controller driving the field.
    void AddTrack(const QorConstrainTrack& row, QorControllerVariable field);
    // The kind points its loaded or copied tracks at its fields again, by name.
    virtual void BindParameters() {}
    // Posts QOR_MESSAGE_CONSTRAIN_CHANGED (255, data 0) from the sender after a pick.
    void PostChanged(const char* sender) const;
    // The kinds with targets: the node under the press when it is a valid target for the mode.
    QorWorldNode* PickTarget(QorNodePicker* view, int32_t mode, int32_t x, int32_t y) const;

    int32_t GetConstrainChunkSize() const { return QorConstrain::GetSaveSize(0); }
    int SaveConstrainChunk(uint8_t* buffer, int offset) const { return QorConstrain::Save(buffer, offset); }
    int LoadConstrainChunk(const QorLoadBuffer& buffer, int offset) { return QorConstrain::Load(buffer, offset); }

private:
    QorConstrainManager* owner_;
    const QorConstrainDescriptor* descriptor_;
    uint8_t enabled_ = 1;
    uint8_t undoArmed_ = 1;
    QorAnimatable parameters_;
    std::array<uint8_t, kAxisCount> axisFilter_;
};
