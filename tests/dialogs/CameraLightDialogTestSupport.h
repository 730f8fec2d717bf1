#pragma once

// The parameter-dialog fixture with a camera and a light of every type, and what the tests of the
// roll-up hosts need: the pages, their controls, gestures on them and the counters of one node.

#include "dialogs/ParameterDialogTestSupport.h"
#include "dialogs/camera_light/CQorEditRollupHost.h"
#include "ui/controls/CQorRollupControl.h"
#include "ui/controls/QorControlNotification.h"

#include <QComboBox>

#include <string>
#include <vector>

namespace dialogs_test {

class CameraLightFixture : public ParameterDialogFixture {
protected:
    // The light nodes, one per type in type order.
    static std::vector<std::string> LightNames() {
        return {"AmbientLamp", "DirectionalLamp", "PointLamp", "SpotLamp", "ObjectLamp", "SkyLamp"};
    }

    void SetUp() override {
        ParameterDialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* line :
             {"create camera Cam", "create lightAmbient AmbientLamp", "create lightDirectional DirectionalLamp",
              "create lightPoint PointLamp", "create lightSpot SpotLamp", "create lightObject ObjectLamp",
              "create lightSky SkyLamp"}) {
            const commands_test::Outcome outcome = Run(line);
            ASSERT_TRUE(outcome.done) << line << ": " << outcome.text;
        }
        for (const std::string& name : LightNames()) {
            QorModifierStack& stack = Node(name)->GetStack();
            if (stack.GetCurrent() == nullptr)
                stack.SetCurrent(stack.GetEntry(0)->modifier);
        }
        QorModifierStack& camera = Node("Cam")->GetStack();
        if (camera.GetCurrent() == nullptr)
            camera.SetCurrent(camera.GetEntry(0)->modifier);
        global.GetHistory().Clear();
    }

    CQorEditRollupHost* OpenHost(const std::string& node) {
        node_ = Node(node);
        host_.ShowNode(node_);
        QApplication::processEvents();
        MarkNode();
        return Host();
    }
    CQorEditRollupHost* Host() const { return dynamic_cast<CQorEditRollupHost*>(host_.Dialog()); }
    CQorEditParameterDialog* Page(int index) const { return Host() != nullptr ? Host()->GetPage(index) : nullptr; }
    QorModifier* Object() const { return node_ != nullptr ? node_->GetStack().GetCurrent() : nullptr; }

    void MarkNode() {
        Mark();
        nodeEvaluations_ = node_ != nullptr ? node_->GetStack().GetEvaluationCount() : 0;
    }
    int64_t NodeEvaluations() const {
        return node_ != nullptr ? node_->GetStack().GetEvaluationCount() - nodeEvaluations_ : 0;
    }

    CQorParameterEdit* PageEdit(int page, int32_t id) const { return Control<CQorParameterEdit>(*Page(page), id); }
    CQorGliderControl* PageGlider(int page, int32_t id) const { return Control<CQorGliderControl>(*Page(page), id); }
    CQorCheckButton* PageCheck(int page, int32_t id) const { return Control<CQorCheckButton>(*Page(page), id); }
    QComboBox* PageList(int page, int32_t id) const { return Control<QComboBox>(*Page(page), id); }
    QWidget* PageControl(int page, int32_t id) const { return Page(page)->GetControl(id); }

    // Opens the page, types into its field and clicks into the view: one commit.
    void TypeInto(int page, int32_t id, const char* text) {
        Host()->GetRollup()->ExpandPage(page, true);
        QApplication::processEvents();
        CQorParameterEdit* edit = PageEdit(page, id);
        edit->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        host_.View()->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    // Chooses the entry of the list as a user would: the keyboard in the list.
    void Choose(int page, int32_t id, int index) {
        QComboBox* list = PageList(page, id);
        list->setCurrentIndex(index);
        emit list->activated(index);
        QApplication::processEvents();
    }
    // A press on the glider's upper half, a move of dy pixels (up is negative) and the release.
    void GliderDrag(int page, int32_t id, int dy) {
        Host()->GetRollup()->ExpandPage(page, true);
        QApplication::processEvents();
        CQorGliderControl* glider = PageGlider(page, id);
        const QPoint at(glider->width() / 2, 1);
        SendMouse(*glider, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        const QPoint out(at.x(), -1);
        SendMouse(*glider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, out);
        SendMouse(*glider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, out + QPoint(0, dy));
        SendMouse(*glider, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        QApplication::processEvents();
    }
    double Track(const char* name) const {
        double value = 0.0;
        Object()->GetAnimatable().Find(QorString(name))->ReadVariable(value);
        return value;
    }
    void Undo() {
        global.GetHistory().Undo();
        QApplication::processEvents();
    }

    QorWorldNode* node_ = nullptr;
    int64_t nodeEvaluations_ = 0;
};

} // namespace dialogs_test
