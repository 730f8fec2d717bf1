/*
 * Stands in for a real editor window in tests: each operation is appended to one list with its
 * name, view and arguments, and then returns a preset answer. The overrides pass through Note, the
 * mouse button events by way of Event, which unpacks the event first. A test sets answer and
 * snapAnswer before it runs the code, then reads calls or uses Count.
 */
#pragma once

// An editor window that writes down every operation it is handed, with its arguments, and answers
// what the test set.

#include "scene/QorEditorWindow.h"

#include <string>
#include <vector>

class QorRecordingEditor : public QorEditorWindow {
public:
    // Arguments are stored as double in the order of the parameters, so one vector fits all
    // operations; an int32_t converts without loss. The view is kept only as a pointer to compare.
    struct Call {
        std::string name;
        const QorEditorView* view = nullptr;
        std::vector<double> args;
    };

    bool UpdateWorkingCopies() override { return Note("UpdateWorkingCopies", nullptr, {}); }
    bool DrawOverlay(QorEditorView* view) override { return Note("DrawOverlay", view, {}); }
    // The list and the request are not part of args; the pointers are kept in lastList and
    // lastRequest, and the list is left unfilled.
    bool CollectPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request) override {
        lastList = list;
        lastRequest = request;
        return Note("CollectPicks", view, {});
    }
    // Writes snapAnswer whatever the answer is, so a test can also see what a caller does with the
    // point when false is returned. The assignment comes first: if a caller passes one vector as
    // both point and snapped, the recorded coordinates are those of snapAnswer.
    bool FindSnapPoint(QorEditorView* view, const QorVector& point, QorVector& snapped, int32_t flag) override {
        snapped = snapAnswer;
        return Note("FindSnapPoint", view, {point.x, point.y, point.z, point.w, static_cast<double>(flag)});
    }
    bool PickRect(QorEditorView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        return Note("PickRect", view, {double(x1), double(y1), double(x2), double(y2)});
    }
    bool ViewPickClick(QorEditorView* view, const QorViewEvent& e) override { return Event("ViewPickClick", view, e); }
    bool BeginDrag(QorEditorView* view, int32_t toolMode) override {
        return Note("BeginDrag", view, {double(toolMode)});
    }
    bool ViewKeyDown(QorEditorView* view, int32_t key, int32_t repeat, int32_t flags) override {
        return Note("ViewKeyDown", view, {double(key), double(repeat), double(flags)});
    }
    bool ViewKeyUp(QorEditorView* view, int32_t key, int32_t repeat, int32_t flags) override {
        return Note("ViewKeyUp", view, {double(key), double(repeat), double(flags)});
    }
    // The first four values match those of the button events; the two pairs of deltas follow at
    // indexes 4 to 7.
    bool ViewMouseMove(QorEditorView* view, const QorViewEvent& e, int32_t dx, int32_t dy, int32_t tdx,
                       int32_t tdy) override {
        return Note("ViewMouseMove", view,
                    {double(e.buttons), double(e.keyFlags), double(e.x), double(e.y), double(dx), double(dy),
                     double(tdx), double(tdy)});
    }
    bool ViewLButtonDblClk(QorEditorView* v, const QorViewEvent& e) override {
        return Event("ViewLButtonDblClk", v, e);
    }
    bool ViewLButtonDown(QorEditorView* v, const QorViewEvent& e) override { return Event("ViewLButtonDown", v, e); }
    bool ViewLButtonUp(QorEditorView* v, const QorViewEvent& e) override { return Event("ViewLButtonUp", v, e); }
    bool ViewMButtonDblClk(QorEditorView* v, const QorViewEvent& e) override {
        return Event("ViewMButtonDblClk", v, e);
    }
    bool ViewMButtonDown(QorEditorView* v, const QorViewEvent& e) override { return Event("ViewMButtonDown", v, e); }
    bool ViewMButtonUp(QorEditorView* v, const QorViewEvent& e) override { return Event("ViewMButtonUp", v, e); }
    bool ViewRButtonDblClk(QorEditorView* v, const QorViewEvent& e) override {
        return Event("ViewRButtonDblClk", v, e);
    }
    bool ViewRButtonDown(QorEditorView* v, const QorViewEvent& e) override { return Event("ViewRButtonDown", v, e); }
    bool ViewRButtonUp(QorEditorView* v, const QorViewEvent& e) override { return Event("ViewRButtonUp", v, e); }
    // Has no result, so the preset answer is dropped and only the record remains.
    void UpdateAfterEdit(int32_t flags) override { Note("UpdateAfterEdit", nullptr, {double(flags)}); }

    // Compares whole names, so a misspelt one gives 0 and can make a check for "not called" pass
    // by mistake.
    int Count(const std::string& name) const {
        int n = 0;
        for (const Call& c : calls)
            n += c.name == name ? 1 : 0;
        return n;
    }

    // Shared by all operations that return bool. It is read at each call, so a test may change it
    // between two steps.
    bool answer = false;
    QorVector snapAnswer;
    QorPickList* lastList = nullptr;
    QorPickRequest* lastRequest = nullptr;
    // Grows with each operation and is not cleared here; a reference to an element may dangle once
    // another operation is recorded.
    std::vector<Call> calls;

private:
    bool Note(const char* name, const QorEditorView* view, std::vector<double> args) {
        calls.push_back({name, view, std::move(args)});
        return answer;
    }
    bool Event(const char* name, const QorEditorView* view, const QorViewEvent& e) {
        return Note(name, view, {double(e.buttons), double(e.keyFlags), double(e.x), double(e.y)});
    }
};
