#pragma once

#include "modelling/surfacetools/CQorEditSurfaceToolPage.h"

#include <cstdint>
#include <vector>

class CQorNumericEdit;
class CQorPushButton;
class QRadioButton;
class QorSurfaceInfo;
class QorSurfaceToolRenderQuality;
class QorSurfaceToolRenderQualityNURBS;
class QorSurfaceToolRenderQualityPoly;

// "Render Quality" of the one selected record: how the renderer tessellates it, how far
// displacement moves it, how many irradiance points scattering takes on it and which acceleration
// structure holds it. The values live in the record; every change is one undo step of the tool.
// Typed values are kept in their ranges when committed; the "-" and "+" steps are not, until the
// next commit. Nothing is marked or broadcast: the renderer reads the records every frame.
class CQorEditSurfaceToolRenderQuality : public CQorEditSurfaceToolPage {
    Q_OBJECT
public:
    static constexpr int kRadioCount = 3;

    // A value of the record with its field, range and steps.
    struct Setting {
        int32_t id;
        const char* group;
        const char* label;
        bool integer;
        double minimum;
        double maximum;
        // The tessellation method that enables it; -1 for always.
        int32_t method;
        int32_t downId;
        int32_t upId;
        // Add: the steps are -amount / +amount; otherwise /amount and *amount (integers truncated).
        bool additive;
        double amount;
        // "-" only while the value is above this (at least it, when inclusive); "+" only below upBelow.
        double downAbove;
        bool downInclusive;
        double upBelow;
        double (*get)(const QorSurfaceInfo& record);
        void (*set)(QorSurfaceInfo& record, double value);
    };
    // The fields of one kind of record.
    struct Layout {
        const char* methodLabels[kRadioCount];
        int32_t methodIds[kRadioCount];
        int32_t accelerationIds[kRadioCount];
        const Setting* settings;
        int count;
        int32_t (*getMethod)(const QorSurfaceInfo& record);
        void (*setMethod)(QorSurfaceInfo& record, int32_t method);
    };

    int GetSettingCount() const { return layout_.count; }
    const Setting& GetSetting(int index) const { return layout_.settings[index]; }
    CQorNumericEdit* GetField(int index) const { return fields_[static_cast<size_t>(index)]; }
    CQorPushButton* GetDownButton(int index) const { return downs_[static_cast<size_t>(index)]; }
    CQorPushButton* GetUpButton(int index) const { return ups_[static_cast<size_t>(index)]; }
    QRadioButton* GetMethodButton(int method) const { return methods_[method]; }
    QRadioButton* GetAccelerationButton(int structure) const { return accelerations_[structure]; }

    void CommitPending() override;

protected:
    CQorEditSurfaceToolRenderQuality(QorSurfaceToolRenderQuality& tool, const Layout& layout,
                                     CQorEditSurfaceTools* panel, QWidget* parent);
    void Fill() override;

private:
    struct Slot {
        int32_t integer = 0;
        double real = 0.0;
    };
    QorSurfaceToolRenderQuality& Tool() const;
    QorSurfaceInfo* Record() const;
    double SlotValue(int index) const;
    void EnableByMethod(int32_t method);
    // The edited field's typed value was stored in its slot: it goes into the record, and every
    // value of the record is kept in its range.
    void OnCommit(int edited);
    void OnMethod(int32_t method);
    void OnAcceleration(int32_t structure);
    void OnStep(int index, bool up);

    const Layout& layout_;
    std::vector<Slot> slots_;
    std::vector<CQorNumericEdit*> fields_;
    std::vector<CQorPushButton*> downs_;
    std::vector<CQorPushButton*> ups_;
    QRadioButton* methods_[kRadioCount] = {};
    QRadioButton* accelerations_[kRadioCount] = {};
};

class CQorEditSurfaceToolRenderQualityNURBS : public CQorEditSurfaceToolRenderQuality {
    Q_OBJECT
public:
    CQorEditSurfaceToolRenderQualityNURBS(QorSurfaceToolRenderQualityNURBS& tool, CQorEditSurfaceTools* panel,
                                          QWidget* parent);
    static const Layout& GetLayout();
};

class CQorEditSurfaceToolRenderQualityPoly : public CQorEditSurfaceToolRenderQuality {
    Q_OBJECT
public:
    CQorEditSurfaceToolRenderQualityPoly(QorSurfaceToolRenderQualityPoly& tool, CQorEditSurfaceTools* panel,
                                         QWidget* parent);
    static const Layout& GetLayout();
};
