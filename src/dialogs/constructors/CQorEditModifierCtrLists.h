#pragma once

#include "dialogs/constructors/CQorEditModifierCtrSourceList.h"

// The dialogs of the constructors with a list of sources: lofts (sections), birails (two rails and
// profiles placed along them) and morphs (sources with a morph value each); and the Boolean's,
// whose two operands are Object nodes.

// Lofts: the sections in order, each reversible.
class CQorEditModifierCtrLoft : public CQorEditModifierCtrSourceList {
    Q_OBJECT
protected:
    CQorEditModifierCtrLoft(const QorParameterDialogTemplate& layout, int32_t replaceMode, int32_t appendMode,
                            QorModifier* object, QWidget* parent);
    QStringList RowTexts(int index, const QorCurveSource& source, const QString& name) const override;
};

class CQorEditModifierCtrLoftPoly : public CQorEditModifierCtrLoft {
    Q_OBJECT
public:
    CQorEditModifierCtrLoftPoly(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrLoftNURBS : public CQorEditModifierCtrLoft {
    Q_OBJECT
public:
    CQorEditModifierCtrLoftNURBS(QorModifier* object, QWidget* parent);
};

// Birails: two rails and the profiles, each with its position along the rails (typed, or set with
// the slider) and reversible. A slider gesture is one undo step however many values it passes:
// its press records, its moves change the profile and evaluate, its release ends the step; a
// keyboard or page step is a step of its own.
class CQorEditModifierCtrBirail : public CQorEditModifierCtrSourceList {
    Q_OBJECT
protected:
    struct PickModes {
        int32_t first;
        int32_t second;
        int32_t replace;
        int32_t append;
    };
    CQorEditModifierCtrBirail(const QorParameterDialogTemplate& layout, PickModes modes, QorModifier* object,
                              QWidget* parent);
    QStringList RowTexts(int index, const QorCurveSource& source, const QString& name) const override;
    void OnSlider(int32_t id, int code) override;
    void ApplyEnabling() override;

private:
    bool sliderHeld_ = false;
};

class CQorEditModifierCtrBirailPoly : public CQorEditModifierCtrBirail {
    Q_OBJECT
public:
    CQorEditModifierCtrBirailPoly(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrBirailNURBS : public CQorEditModifierCtrBirail {
    Q_OBJECT
public:
    CQorEditModifierCtrBirailNURBS(QorModifier* object, QWidget* parent);
};

// Morphs: the sources with their morph values, which "-" and "+" step by one within 0 to 1000 and
// which a typed value sets when its field is left (one undo step, clamped the same way).
class CQorEditModifierCtrMorph : public CQorEditModifierCtrSourceList {
    Q_OBJECT
protected:
    CQorEditModifierCtrMorph(const QorParameterDialogTemplate& layout, int32_t kind, int32_t replaceMode,
                             int32_t appendMode, const char* replacePrompt, const char* appendPrompt,
                             QorModifier* object, QWidget* parent);
    QStringList RowTexts(int index, const QorCurveSource& source, const QString& name) const override;
    bool OnControl(int32_t id) override;

private:
    void OnStepValue(double delta);
};

class CQorEditModifierCtrMorphCurves : public CQorEditModifierCtrMorph {
    Q_OBJECT
public:
    CQorEditModifierCtrMorphCurves(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrMorphObjects : public CQorEditModifierCtrMorph {
    Q_OBJECT
public:
    CQorEditModifierCtrMorphObjects(QorModifier* object, QWidget* parent);

protected:
    void AddSourceNode(int32_t id) override;
};

// The Boolean: operands A and B from lists of the Object nodes (led by " (none) ", which unlinks)
// or picked; operations with one output surface leave the join modes out. The threshold's glider
// only moves its field: the surfaces follow at the next commit or with "Rebuild Surface(s)".
class CQorEditModifierCtrBoolean : public CQorEditModifierCtrSourced {
    Q_OBJECT
public:
    CQorEditModifierCtrBoolean(QorModifier* object, QWidget* parent);

protected:
    bool OnControl(int32_t id) override;
    void AdjustRead(int32_t source) override;
    void ApplyEnabling() override;
    bool GliderCommits(int32_t glider) const override;
};
