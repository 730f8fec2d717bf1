#pragma once

#include "commands/QorRenderSetupDialogModel.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// One page of the render setup dialog. Every page follows one pattern: a click on one of its
// check boxes or radio buttons, or an edit losing the focus, reads all its controls into the edited
// object, applies the page's limits and writes the values back. The controls carry their ids in
// the "controlId" property; the page itself carries its resource id.
class CQorEditRenderSetupPage : public QWidget {
public:
    CQorEditRenderSetupPage(QorRenderSetupDialogModel& model, QorRenderSetupDialogModel::Page page);

    QorRenderSetupDialogModel::Page GetPage() const { return page_; }
    // Controls into the edited object, with the page's limits.
    virtual void ReadControls() = 0;
    // The object's values into the controls.
    virtual void FillControls() = 0;
    // After a preset or a configuration load: the page's own choices from the object, then its values.
    virtual void Refresh() { FillControls(); }
    void OnChanged();

protected:
    QCheckBox* AddCheck(QLayout* layout, int32_t id, const char* label);
    QLineEdit* AddEdit(QFormLayout* form, int32_t id, const char* label);
    QRadioButton* AddRadio(QLayout* layout, QButtonGroup* group, int32_t id, const char* label, int choice);
    QAbstractButton* AddButton(QLayout* layout, int32_t id, const char* label);
    // A number typed into an edit; false (and value untouched) when the text is no finite number.
    static bool ReadNumber(const QLineEdit* edit, double& value);
    static bool ReadInteger(const QLineEdit* edit, int32_t& value);
    static void ShowNumber(QLineEdit* edit, double value, bool integer);

    QorRenderSetupDialogModel& model_;
    // Set while the controls are written, so their own change signals are not taken for edits.
    bool filling_ = false;

private:
    QorRenderSetupDialogModel::Page page_;
};

// Render settings pages: the shared table of bound controls.
class CQorEditRenderSetupSettingsPage : public CQorEditRenderSetupPage {
public:
    using CQorEditRenderSetupPage::CQorEditRenderSetupPage;
    void ReadControls() override;
    void FillControls() override;

protected:
    void AddBindings(QFormLayout* form, QLayout* checks);
    void Bind(QWidget* widget, const QorSetupBinding* binding) { bound_.emplace_back(widget, binding); }
    // Reads the page's controls beyond the table (before the limits).
    virtual void ReadOwnControls() {}
    virtual void FillOwnControls() {}
    virtual void ApplyLimits() {}

private:
    std::vector<std::pair<QWidget*, const QorSetupBinding*>> bound_;
};

class CQorEditRenderSetupFileOutput : public CQorEditRenderSetupSettingsPage {
public:
    explicit CQorEditRenderSetupFileOutput(QorRenderSetupDialogModel& model);

private:
    void ReadOwnControls() override;
    void FillOwnControls() override;
    void OnBrowse();

    QLineEdit* name_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* camera_ = nullptr;
};

class CQorEditRenderSetupResolution : public CQorEditRenderSetupSettingsPage {
public:
    explicit CQorEditRenderSetupResolution(QorRenderSetupDialogModel& model);
    void Refresh() override;

private:
    void ReadOwnControls() override;
    void FillOwnControls() override;
    void ApplyLimits() override;
    void OnSizePreset(int index);
    void OnSpinner();
    void SelectSizePreset();

    QComboBox* sizePreset_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QSpinBox* widthSpinner_ = nullptr;
    QSpinBox* heightSpinner_ = nullptr;
    QCheckBox* region_ = nullptr;
    std::array<QLineEdit*, 4> regionEdits_{}; // start column, start row, end column, end row
};

class CQorEditRenderSetupOptions : public CQorEditRenderSetupSettingsPage {
public:
    explicit CQorEditRenderSetupOptions(QorRenderSetupDialogModel& model);
    void Refresh() override;

private:
    void ApplyLimits() override;

    QComboBox* decay_ = nullptr;
};

class CQorEditRenderSetupFinalGather : public CQorEditRenderSetupPage {
public:
    explicit CQorEditRenderSetupFinalGather(QorRenderSetupDialogModel& model);
    void ReadControls() override;
    void FillControls() override;
    void Refresh() override;

private:
    void OnFile(bool load);

    std::vector<std::pair<QWidget*, const QorGatherBinding*>> bound_;
    QButtonGroup* outputGroup_ = nullptr;
    QLineEdit* file_ = nullptr;
    // The page's own copy of the output choice.
    int output_ = 0;
};

// The three photon-map pages share their controls; each edits its own map.
class CQorEditRenderSetupPhotonMap : public CQorEditRenderSetupPage {
public:
    CQorEditRenderSetupPhotonMap(QorRenderSetupDialogModel& model, QorRenderSetupDialogModel::Page page);
    void ReadControls() override;
    void FillControls() override;
    void Refresh() override;

private:
    void OnFile(bool load);

    std::vector<std::pair<QWidget*, const QorMapBinding*>> bound_;
    QButtonGroup* areaGroup_ = nullptr;
    QLineEdit* file_ = nullptr;
    // The page's own copy of the area method.
    int area_ = 0;
};

class CQorEditRenderSetupGlobalMap : public CQorEditRenderSetupPhotonMap {
public:
    explicit CQorEditRenderSetupGlobalMap(QorRenderSetupDialogModel& model)
        : CQorEditRenderSetupPhotonMap(model, QorRenderSetupDialogModel::kGlobalMap) {}
};

class CQorEditRenderSetupCausticsMap : public CQorEditRenderSetupPhotonMap {
public:
    explicit CQorEditRenderSetupCausticsMap(QorRenderSetupDialogModel& model)
        : CQorEditRenderSetupPhotonMap(model, QorRenderSetupDialogModel::kCausticsMap) {}
};

class CQorEditRenderSetupMediaMap : public CQorEditRenderSetupPhotonMap {
public:
    explicit CQorEditRenderSetupMediaMap(QorRenderSetupDialogModel& model)
        : CQorEditRenderSetupPhotonMap(model, QorRenderSetupDialogModel::kMediaMap) {}
};
