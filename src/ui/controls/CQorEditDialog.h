#pragma once

#include <QDialog>

#include <cstdint>
#include <new>

class QorControlExchange;

// The base of every panel. A panel is a dialog, so the keyboard manager leaves the keys typed in
// it to it; a hosted panel (side-bar page, rollup page, tool bar, parameter panel) is a plain
// child widget of its host and ignores Escape, a top-level panel is a modeless window that
// closes on Escape. Enter never closes a panel: it runs OnOK, which gives the keyboard focus
// back to the active 3D view.
//
// A host tells its pages which one is on show (Activate, Deactivate; inactive at construction)
// and asks any of them to show its data again (Refresh).
class CQorEditDialog : public QDialog {
    Q_OBJECT
public:
    enum class Placement { kHosted, kTopLevel };

    explicit CQorEditDialog(QWidget* parent = nullptr, Placement placement = Placement::kHosted);

    // With true, writes the data into the controls and repaints at once; with false nothing.
    virtual void Refresh(bool redraw);
    // Pages that act on being shown (an editing page enters its mode) extend these.
    virtual void Activate() { active_ = true; }
    virtual void Deactivate() { active_ = false; }
    bool IsActive() const { return active_; }
    bool IsHosted() const { return placement_ == Placement::kHosted; }
    // A host calls this before it hides or deletes the panel: the focus changes that causes must
    // commit nothing into the panel's object. The panel's controls let go of its parameters too:
    // the object may be freed before a panel deleted later is.
    void Detach();
    bool IsDetached() const { return detached_; }

    // Runs the panel's exchange in one direction (save: from the controls into the data). False
    // when a control's text was not a number that could be read; GetFailedControl names it.
    bool UpdateData(bool save);
    // Reads the one control of the id into the data. A commit reads only what the user changed: the
    // other controls may still show values that were set elsewhere since they were filled.
    bool UpdateField(int32_t id);
    int32_t GetFailedControl() const { return failedControl_; }

    // Enter and Escape go through these: accept never closes the panel, reject closes a top-level
    // one only.
    void accept() override;
    void reject() override;

protected:
    // The panel's own exchange between its controls and its data; the base has none.
    virtual void DoDataExchange(QorControlExchange& exchange);
    // Enter: the focus goes back to the active view; a panel whose edit must commit first takes
    // the focus itself instead.
    virtual void OnOK();
    // Runs what a control asks for. One refused for memory leaves the data as it was: the panel
    // shows it again (Refresh(redraw); the field, box or choice no longer the refused value), so the
    // same change can be asked for once more, and the refusal goes on to the gesture's guard.
    // A template, so that running the change takes no memory of its own.
    template <typename Change> void RunChange(Change&& change, bool redraw) {
        try {
            change();
        } catch (const std::bad_alloc&) {
            ShowAfterRefusal(redraw);
            throw;
        }
    }

    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowAfterRefusal(bool redraw);

    Placement placement_;
    bool active_ = false;
    bool detached_ = false;
    int32_t failedControl_ = 0;
};
