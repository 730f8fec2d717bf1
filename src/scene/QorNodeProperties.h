#pragma once

#include "core/QorChunk.h"

#include <cstdint>

class QorNodeProperties;
class QorScriptContext;
class QorWorldNode;

// Creates an empty properties object of one kind, for a node chunk being read.
using QorNodePropertiesFactory = QorNodeProperties* (*)();

// The modeless properties window of one record, as the interface makes it. The record deletes it
// on CloseDialog and at its own end; a window that goes away by itself calls
// QorNodeProperties::ForgetDialog instead, so nothing is deleted twice.
class QorPropertiesWindow {
public:
    virtual ~QorPropertiesWindow() = default;
    virtual void Focus() = 0;
};

// Makes the window of a record from its template for the node; installed by the interface.
using QorPropertiesWindowFactory = QorPropertiesWindow* (*)(int32_t templateId, QorWorldNode* node,
                                                            QorNodeProperties* record);

// The per-kind settings a world node owns. This base is the record of nodes that are neither
// objects, lights, cameras nor curves (the root, groups, helpers, targets), and what every new
// node starts with; the kinds derive from it and register themselves by chunk tag.
//
// Chunk 0x8300, 12 bytes: header | kind code i32. The kinds' chunks (0x8310 object, 0x8320
// light, 0x8330 camera, 0x8340 curves) embed it right after their own header.
class QorNodeProperties {
public:
    static constexpr int32_t kKindGeneric = 0;
    static constexpr int32_t kKindObject = 1;
    static constexpr int32_t kKindLight = 2;
    static constexpr int32_t kKindCamera = 3;
    static constexpr int32_t kKindCurves = 4;

    static constexpr uint16_t kTagObject = 0x8310;
    static constexpr uint16_t kTagLight = 0x8320;
    static constexpr uint16_t kTagCamera = 0x8330;
    static constexpr uint16_t kTagCurves = 0x8340;

    explicit QorNodeProperties(int32_t kindCode = kKindGeneric);
    QorNodeProperties(const QorNodeProperties&) = delete;
    QorNodeProperties& operator=(const QorNodeProperties&) = delete;
    // Deletes an open window.
    virtual ~QorNodeProperties();

    // Copies the kind's own fields from a record of the same kind; the base has none. The kind
    // code is not copied.
    virtual void CopyFrom(const QorNodeProperties& other);
    // A new record of the same kind, owned by the caller, that has copied this one.
    virtual QorNodeProperties* Clone() const;

    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length and the record kept.
    virtual int Load(const QorLoadBuffer& buffer, int offset);

    int32_t GetKindCode() const { return kindCode_; }

    // Sets one field by keyword: 1 taken (also in test mode, where nothing is stored), 0 not a
    // keyword of the record, -1 a bad value with the text in the context. Only the object kind
    // has keywords.
    virtual int ScriptSet(QorWorldNode* node, QorScriptContext& context) { return 0; }
    // What the node's drawing needs once this record differs from `before`, however it came to
    // (its window, its words, an undo or redo): the object kind marks the displayed surfaces or
    // builds the stack again. The caller refreshes the views.
    virtual void ShowChange(QorWorldNode& node, const QorNodeProperties& before) {}
    // The window template of the kind: 324 base, 179 object, 261 light, 262 camera, 290 curves.
    virtual int32_t GetDialogTemplate() const { return 324; }

    // Focuses the open window, or has the installed factory make one.
    void OpenDialog(QorWorldNode* node);
    // Deletes the open window and forgets it.
    void CloseDialog();
    // Forgets the window without deleting it (the window is being destroyed).
    void ForgetDialog() { window_ = nullptr; }
    QorPropertiesWindow* GetDialog() const { return window_; }
    static void SetWindowFactory(QorPropertiesWindowFactory factory);

    // The object, light, camera and curves kinds under their tags; CreateForTag does it once by
    // itself.
    static void RegisterBuiltInKinds();

    // The kinds register here (object, light, camera, curves); a null factory unregisters. False
    // for a tag outside 0x8301 to 0x83FF.
    static bool RegisterKind(uint16_t tag, QorNodePropertiesFactory factory);
    // A new, empty record of the class whose chunk has the tag; a base record (kind code 0) for
    // 0x8300 and for every tag no kind registered.
    static QorNodeProperties* CreateForTag(uint16_t tag);

protected:
    // The derived kinds keep the code their constructor set, whatever the embedded chunk says.
    void SetKindCode(int32_t kindCode) { kindCode_ = kindCode; }

private:
    int32_t kindCode_;
    QorPropertiesWindow* window_ = nullptr;
};
