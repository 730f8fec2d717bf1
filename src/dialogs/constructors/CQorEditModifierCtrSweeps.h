#pragma once

#include "dialogs/constructors/CQorEditModifierCtrSourced.h"

// The dialogs of the lathe, extrude, bevel and cookie-cutter constructors: their templates
// (QorSweepDialogTemplates) with the curve inputs of CQorEditModifierCtrSourced, and the controls
// that each choice switches on and off.

// Lathe: the sampling rows follow the parameterization, the angles the sweep's "Enable".
class CQorEditModifierCtrLathe : public CQorEditModifierCtrSourced {
    Q_OBJECT
protected:
    CQorEditModifierCtrLathe(const QorParameterDialogTemplate& layout, int32_t pickMode, QorModifier* object,
                             QWidget* parent);
    void ApplyEnabling() override;
};

class CQorEditModifierCtrLathePoly : public CQorEditModifierCtrLathe {
    Q_OBJECT
public:
    CQorEditModifierCtrLathePoly(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrLatheNURBS : public CQorEditModifierCtrLathe {
    Q_OBJECT
public:
    CQorEditModifierCtrLatheNURBS(QorModifier* object, QWidget* parent);
};

// Extrude: each source's sampling rows follow its parameterization; the style switches between
// the path's list and the distance controls, and the tangent style enables the up axis.
class CQorEditModifierCtrExtrude : public CQorEditModifierCtrSourced {
    Q_OBJECT
protected:
    CQorEditModifierCtrExtrude(const QorParameterDialogTemplate& layout, int32_t profileMode, int32_t pathMode,
                               QorModifier* object, QWidget* parent);
    void ApplyEnabling() override;
};

class CQorEditModifierCtrExtrudePoly : public CQorEditModifierCtrExtrude {
    Q_OBJECT
public:
    CQorEditModifierCtrExtrudePoly(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrExtrudeNURBS : public CQorEditModifierCtrExtrude {
    Q_OBJECT
public:
    CQorEditModifierCtrExtrudeNURBS(QorModifier* object, QWidget* parent);
};

// Bevels, the cookie-cutter and the planar fill: the sampling rows follow the parameterization; the cookie-cutter's
// tessellator settings follow "Use Segment Tessellator".
// The planar dialog shows the triangle count of every build, its own commits' and those a scene
// change makes.
class CQorEditModifierCtrBevel : public CQorEditModifierCtrSourced {
    Q_OBJECT
protected:
    // The tessellator's settings follow the bool parameter named, when the constructor has it.
    CQorEditModifierCtrBevel(const QorParameterDialogTemplate& layout, int32_t pickMode, const char* prompt,
                             QorModifier* object, QWidget* parent,
                             const char* tessellatorSwitch = "Planar Segment Tessellator");
    void ApplyEnabling() override;

private:
    const char* tessellatorSwitch_;
};

class CQorEditModifierCtrBevelPoly : public CQorEditModifierCtrBevel {
    Q_OBJECT
public:
    CQorEditModifierCtrBevelPoly(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrBevelNURBS : public CQorEditModifierCtrBevel {
    Q_OBJECT
public:
    CQorEditModifierCtrBevelNURBS(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrCookiePoly : public CQorEditModifierCtrBevel {
    Q_OBJECT
public:
    CQorEditModifierCtrCookiePoly(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrPlanarPoly : public CQorEditModifierCtrBevel {
    Q_OBJECT
public:
    CQorEditModifierCtrPlanarPoly(QorModifier* object, QWidget* parent);

protected:
    void AfterCommit(int32_t source) override;
    void AfterEvaluate() override;
};
