#pragma once

#include "core/QorColor.h"
#include "core/QorMessageClient.h"

#include <QDialog>

#include <functional>
#include <optional>

class CQorImagePreview;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QorGlobal;
class QorNodeProperties;
class QorPropertiesWindowHandle;
class QorWorldNode;

// The properties window of a plain node: its name, its parent's name and its display colour, which
// "Change Color" changes as one undo step. The kinds' windows derive from it and add their own
// settings below the frame.
//
// The node's properties record owns a handle to the window (QorPropertiesWindowHandle); the
// record's end detaches the window and lets it go, and a window the user closes tells the record
// first, so nothing is deleted twice.
//
// The window follows its node: the messages that words, Undo and Redo and the other windows send
// after a change show the node's name, parent, colour and settings again, and once the node is no
// longer in the scene (deleted, its creation undone) the window closes.
class CQorEditProperties : public QDialog, public QorMessageClient {
    Q_OBJECT

public:
    static constexpr const char* kClientName = "CQorEditProperties";

    CQorEditProperties(QorGlobal& global, QorWorldNode* node, QorNodeProperties* record, QWidget* parent = nullptr);
    ~CQorEditProperties() override;

    // The record's handle: set once by the factory, cleared by the handle's end.
    void Attach(QorPropertiesWindowHandle* handle) { handle_ = handle; }
    // The handle went: the record and its node are no longer this window's to touch.
    void Detach();
    bool IsDetached() const { return record_ == nullptr; }

    // Runs the colour picker on the node's colour; on OK the node takes it as one undo step.
    void ChangeColor();
    // Name, parent, colour and the kind's settings as the scene holds them now.
    void ShowValues();

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return className_; }

    QLineEdit* GetNameEdit() const { return name_; }
    QLineEdit* GetParentEdit() const { return parent_; }
    CQorImagePreview* GetSwatch() const { return swatch_; }
    QPushButton* GetColorButton() const { return color_; }
    QorWorldNode* GetNode() const { return node_; }

public slots:
    // Enter only takes the focus (an edit being typed in commits); Escape closes the window.
    void accept() override;
    void reject() override;

protected:
    // Kinds: the title's and frame's words, and the colour button's caption.
    struct Texts {
        const char* titlePrefix;
        const char* frame;
        const char* colorButton;
        const char* className;
    };
    CQorEditProperties(QorGlobal& global, QorWorldNode* node, QorNodeProperties* record, const Texts& texts,
                       QWidget* parent);

    // After the colour picker ran (whatever its answer): the plain kinds only redraw the views.
    virtual void ColorChanged();
    // The kind's settings from its record; the plain kinds have none.
    virtual void ShowSettings() {}
    // Runs a change of the record as the window's own: the node's properties step is taken just
    // before the window's first change (none when it opens), and a step left changing nothing is
    // dropped.
    void ChangeRecord(const std::function<void()>& change);
    void SendViewUpdate();
    // The window's body, below the node frame.
    QVBoxLayout* Body() const { return body_; }
    QorGlobal& Global() const { return global_; }
    QorNodeProperties* Record() const { return record_; }
    void ShowColor();

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Release();
    void StopListening();

    QorGlobal& global_;
    QorWorldNode* node_;
    QorNodeProperties* record_;
    QorPropertiesWindowHandle* handle_ = nullptr;
    const char* titlePrefix_;
    const char* className_;
    QLineEdit* name_;
    QLineEdit* parent_;
    CQorImagePreview* swatch_;
    QPushButton* color_;
    QVBoxLayout* body_;
    // The colour the swatch was last filled with: a refresh that finds it unchanged leaves it.
    std::optional<QorColor> shownColor_;
    bool listening_ = false;
};
