#pragma once

#include "dialogs/framework/CQorEditParameterDialog.h"

class QorResourceManager;
class QorTextureGreyPreview;

// "-" and "+" step the integer fields of these dialogs within their ranges, one undo record a
// click; typed numbers are held to the same ranges.

// Displacement: the texture chosen in a list of the scene's textures, shown in grey beside it.
class CQorEditModifierDisplacement : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierDisplacement(QorModifier* object, QWidget* parent);
    QorTextureGreyPreview* GetTexturePreview() const { return preview_; }

protected:
    bool OnControl(int32_t id) override;

private:
    QorTextureGreyPreview* preview_ = nullptr;
};

// Mapping: channel, projection and size; the height is not used by the planar projection. The
// alignment buttons are shown disabled: the engine does not carry them out.
class CQorEditModifierMapping : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierMapping(QorModifier* object, QWidget* parent);

protected:
    void ApplyEnabling() override;
};

class CQorEditModifierSubdivide : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierSubdivide(QorModifier* object, QWidget* parent);
};

class CQorEditModifierTessellate : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierTessellate(QorModifier* object, QWidget* parent);
};

// The U and V subdivisions change through their buttons only.
class CQorEditModifierTessellateNURBS : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierTessellateNURBS(QorModifier* object, QWidget* parent);
};

namespace QorTextureListFill {

// Fills a list by position with the textures of the manager in its order, each item carrying
// its resource id, and selects the id (none when no texture has it).
void Fill(QWidget* list, QorResourceManager* resources, int32_t selected);
// The resource manager of the object's stack, else the one the texture dialogs use.
QorResourceManager* ResourcesOf(const QorModifier& object);

} // namespace QorTextureListFill
