#pragma once

#include "dialogs/textures/CQorEditTextureDialog.h"

#include <vector>

// "3D Marble", "3D Granite" and "3D Wood": colours with swatches and "Pick Color..." buttons and
// numbers; a number marks the thumbnail only, "Preview" and every colour pick draw the slice
// w = 0.5.
class CQorEditTextureSolid : public CQorEditTextureDialog {
    Q_OBJECT
public:
    // One colour of the definition: its swatch, its button, its tracks' name.
    struct Colour {
        int32_t swatch;
        int32_t pick;
        const char* name;
        QorColor& (*get)(QorTextureDefinition&);
    };

protected:
    CQorEditTextureSolid(const QorTextureDialogTemplate& layout, std::vector<Colour> colours,
                         QorTextureDefinition* definition, QWidget* parent);
    bool OnControl(int32_t id) override;
    void RefreshSwatches() override;

private:
    std::vector<Colour> colours_;
};

class CQorEditTextureMarble3D : public CQorEditTextureSolid {
    Q_OBJECT
public:
    CQorEditTextureMarble3D(QorTextureDefinition* definition, QWidget* parent);
};

class CQorEditTextureGranite3D : public CQorEditTextureSolid {
    Q_OBJECT
public:
    CQorEditTextureGranite3D(QorTextureDefinition* definition, QWidget* parent);
};

class CQorEditTextureWood3D : public CQorEditTextureSolid {
    Q_OBJECT
public:
    CQorEditTextureWood3D(QorTextureDefinition* definition, QWidget* parent);
};
