#pragma once

#include "core/QorAnimatable.h"
#include "core/QorBaseClass.h"
#include "core/QorChunk.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "scene/QorViewEvent.h"

#include <cstdint>

class CQorEditView;
class QorNodePicker;
class QorCurves;
class QorEventManager;
class QorHistoryManager;
class QorModifierContext;
class QorModifierDescriptor;
class QorModifierStack;
class QorObject;
class QorResource;
class QorResourceManager;
class QorScriptContext;
class QorSurface;
class QorSurfaceNURBS;
class QorSurfacePolygonal;
class QorWorldNode;

// A view's pick list and pick request stay opaque to the engine's modifiers.
class QorPickList;
class QorPickRequest;

// The base of every transformation in a node's stack: the constructors that build geometry at
// entry 0 and the deformers that change what they are handed. Every operation has a default that
// a class overrides as it needs.
//
// Chunk 0x6000: header | base chunk 0x1010 | enabled u8 | parameter table 0x9000. A class chunk
// (tag 0x6000 + class id) holds it at offset 8, followed by the class's own fields.
class QorModifier : public QorBaseClass {
public:
    static constexpr uint16_t kChunkTag = 0x6000;
    static constexpr int32_t kUndoParameterChange = 23;
    static constexpr int32_t kEventTypeModifier = 3;

    // The flag is 0 for a new modifier, 1 while a stack is loaded or for an undo copy, 2 for one of
    // a copied node's stack. Constructors add their surface records only at 0 (the loaded stack and
    // the copied node bring theirs) and file the resources and helper nodes they make at 0 and 2; the
    // base ignores it.
    QorModifier(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    ~QorModifier() override;

    // --- Object root ---
    using QorBaseClass::Clone;
    using QorBaseClass::CopyFrom;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Reads chunk 0x6000 and re-binds the parameters by name. Another tag or version is skipped
    // by its length, the modifier keeping what it had.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    void Destroy() override;
    int GetBaseKind() const override { return 2; }
    QorString GetBaseName() const override { return "QorModifier"; }

    // --- Copies ---
    // Name, hidden flag, parameter values and keys, enabled flag; never the stack, descriptor or
    // entry id.
    virtual void CopyFrom(const QorModifier& other);
    // A new modifier of the same class for the stack that has copied this one; not in the stack.
    virtual QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const;
    // Whether a throwaway copy holds the same settings as this one, by their stored bytes; the
    // copy's ids are made this one's first, as a copy's own ids tell nothing of its settings.
    virtual bool SameSettingsAs(QorModifier& copy) const;
    virtual void MarkDeleted() {}
    virtual void MarkRestored() {}
    // What the modifier filed in `from` is filed in `to` now, under the same ids (a node built for
    // an import moved into the scene).
    virtual void ResourceManagerMoved(const QorResourceManager* from, QorResourceManager* to) {}

    // 1 took the word, 0 not its word, -1 bad value (the text is in the context).
    virtual int SetParameterFromScript(QorScriptContext& context) { return 0; }
    void SuppressNextUndo() { undoArmed_ = 0; }
    // Pushes kind 23 "Transformation Change - " + name holding a hidden copy, open until the history
    // takes the modifier as the edit left it, unless disarmed by SuppressNextUndo, in which case it
    // only re-arms.
    virtual void RecordUndo();

    // --- Geometry ---
    virtual QorVector DeformPoint(const QorVector& point) const { return point; }
    virtual QorSurface* DeformPolygonalSurface(const QorSurfacePolygonal& surface);
    // Control points moved, knots rebuilt and patches tessellated at the node's display steps.
    virtual QorSurface* DeformNURBSSurface(const QorSurfaceNURBS& surface);
    virtual QorSurface* CopySurface(const QorSurface& surface);
    virtual QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface);
    virtual QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface);
    virtual QorSurface* ModifySurfaceSphere(const QorSurface& surface);
    virtual QorSurface* ModifySurfaceQuadric(const QorSurface& surface);
    virtual QorSurface* ModifySurfaceTorus(const QorSurface& surface);
    virtual QorSurface* ModifySurfaceHeightField(const QorSurface& surface);
    virtual QorObject* ModifyObject(const QorObject& object);
    // A copy of the input for the same owner node.
    virtual QorResource* ModifyCurves(const QorResource& curves);
    // No input: nothing (the entry keeps its previous result). Otherwise dispatch on the input's
    // kind and SetResult.
    virtual void Modify(QorModifierContext& context);

    virtual void UnlinkSources() {}
    virtual void ResetSourceLinks() {}
    virtual void RelinkSources() {}
    // Becomes the state a history record holds (a hidden copy of this modifier): CopyFrom, with
    // its source links taken down and made again. A class with sources keeps the links the state
    // still names and puts the others back under the numbers the copy kept, so that an undo
    // (`undo`, which also gives back the numbers of the links the undone edit made) or redo saves
    // as the state did.
    virtual void TakeState(const QorModifier& state, bool undo);

    // --- Time ---
    virtual bool IsKeyAtTime(double time) const;
    virtual void SetTime(double time);
    virtual bool IsAnimated() const;
    virtual void SetKey();

    // --- Views (the interface fills these in; the engine answers false) ---
    // The parameter dialog, a child of parent, from the installed edit-panel factory; null when
    // none is installed or the class has none.
    virtual void* CreateEditPanel(void* parent);
    virtual bool DrawGizmo(CQorEditView* view) { return false; }
    virtual bool DrawOutputSurface(CQorEditView* view, QorSurface* surface) { return false; }
    virtual bool DrawOutputPolygonal(CQorEditView* view, QorSurfacePolygonal* surface);
    virtual bool DrawInputSurface(CQorEditView* view, QorSurface* surface) { return false; }
    virtual bool DrawInputPolygonal(CQorEditView* view, QorSurfacePolygonal* surface);
    virtual bool PickElements(CQorEditView* view, QorPickList* list, QorPickRequest* request) { return false; }
    virtual bool OnViewSelectRect(CQorEditView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return false; }
    // A left press while a pick is pending; the view finds the node under the press.
    virtual bool OnViewPick(QorNodePicker* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewKeyDown(CQorEditView* view, int32_t key, int32_t repeat, int32_t flags) { return false; }
    virtual bool OnViewKeyUp(CQorEditView* view, int32_t key, int32_t repeat, int32_t flags) { return false; }
    virtual bool OnViewMouseMove(CQorEditView* view, const QorViewEvent& event, int32_t dx, int32_t dy, int32_t pressDx,
                                 int32_t pressDy) {
        return false;
    }
    virtual bool OnViewLButtonDblClk(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewLButtonDown(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewLButtonUp(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewMButtonDblClk(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewMButtonDown(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewMButtonUp(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewRButtonDblClk(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewRButtonDown(CQorEditView* view, const QorViewEvent& event) { return false; }
    virtual bool OnViewRButtonUp(CQorEditView* view, const QorViewEvent& event) { return false; }

    virtual bool IsEnabled() const { return enabled_ != 0; }
    void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }

    QorModifierStack* GetStack() const { return owner_; }
    void SetStack(QorModifierStack* owner) { owner_ = owner; }
    const QorModifierDescriptor* GetDescriptor() const { return descriptor_; }
    // The stack's node, or null.
    QorWorldNode* GetNode() const;
    bool IsUndoArmed() const { return undoArmed_ != 0; }
    // The table the animation editor and the panels bind to. A class that keeps its parameters
    // elsewhere (in a resource) answers with that table; the modifier chunk, copies and the
    // base's key and time operations always use the modifier's own.
    virtual QorAnimatable& GetAnimatable() { return parameters_; }
    virtual const QorAnimatable& GetAnimatable() const { return parameters_; }

    // Where RecordUndo pushes and the deformers log; installed by the global engine object.
    static void SetHistoryManager(QorHistoryManager* manager);
    static QorHistoryManager* GetHistoryManager();
    static void SetEventLog(QorEventManager* log);
    static QorEventManager* GetEventLog();

protected:
    // The class re-binds each parameter of the table to its field after a load.
    virtual void BindParameters() {}
    // A parameter track of a modifier, drawn in black in the curve views.
    static QorController* MakeTrack(const char* name, int32_t type, int32_t editId, int32_t spinnerId,
                                    QorControllerVariable variable, double minimum, double maximum,
                                    double defaultValue);
    static QorController* MakeTrack(const char* name, int32_t editId, int32_t spinnerId, double* field, double minimum,
                                    double maximum, double defaultValue) {
        return MakeTrack(name, QorController::kTypeDouble, editId, spinnerId, field, minimum, maximum, defaultValue);
    }
    // Event type 3, code 0: the class name and "<operation> : <surface record name>".
    void LogSurfaceEvent(const char* className, const char* operation, const QorSurface& surface) const;
    // The chunk's length for a class: the modifier chunk plus 8 plus the fields.
    int32_t GetModifierChunkSize() const { return QorModifier::GetSaveSize(0); }
    int SaveModifierChunk(uint8_t* buffer, int offset) const { return QorModifier::Save(buffer, offset); }
    int LoadModifierChunk(const QorLoadBuffer& buffer, int offset) { return QorModifier::Load(buffer, offset); }

private:
    QorModifierStack* owner_;
    const QorModifierDescriptor* descriptor_;
    uint8_t enabled_ = 1;
    uint8_t undoArmed_ = 1;
    QorAnimatable parameters_;
};
