#pragma once

#include "core/QorMessageClient.h"
#include "modelling/surfacetools/CQorEditSurfaceToolPage.h"

#include <QCheckBox>

class QComboBox;
class QLineEdit;
class QorGlobal;
class QorSurfaceToolProperties;

// A switch of several records: it shows "mixed" as a third state, and a click there turns it
// into a plain box that is off (the records' three-state cycle; Qt's own would go to on).
class CQorSurfaceSwitchBox : public QCheckBox {
    Q_OBJECT
public:
    CQorSurfaceSwitchBox(const QString& text, QWidget* parent, int32_t id);
    // Mixed: a three-state box in its middle state; otherwise a plain box.
    void Show(bool mixed, bool on);

protected:
    void nextCheckState() override;
};

// "Surface(s) Properties": name, material and the four shading switches of the selected records.
// It listens to the bus for materials coming, going or being renamed.
class CQorEditSurfaceToolProperties : public CQorEditSurfaceToolPage, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditSurfaceToolProperties";
    static constexpr const char* kNoMaterial = " (none) ";
    enum Switch { kSmooth = 0, kFlipNormals = 1, kDoubleSided = 2, kShowAsBox = 3, kSwitchCount = 4 };

    CQorEditSurfaceToolProperties(QorSurfaceToolProperties& tool, CQorEditSurfaceTools* panel, QWidget* parent);
    ~CQorEditSurfaceToolProperties() override;

    void CommitPending() override;
    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return QorString(kClientName); }

    QLineEdit* GetNameEdit() const { return name_; }
    QComboBox* GetMaterialList() const { return material_; }
    CQorSurfaceSwitchBox* GetSwitch(int which) const { return switches_[which]; }

protected:
    void Fill() override;

private:
    QorSurfaceToolProperties& Tool() const;
    void FillMaterials();
    void OnName();
    void OnMaterial(int index);
    void OnSwitch(int which);

    QorGlobal* global_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* material_ = nullptr;
    CQorSurfaceSwitchBox* switches_[kSwitchCount] = {};
};
