#pragma once

#include "core/QorColor.h"

#include <QDialog>

#include <array>
#include <cstdint>

class CQorColorField;
class CQorImagePreview;
class CQorNumericEdit;
class QPushButton;
class QSlider;

// The program's colour chooser, "Choose Color...": a hue strip and saturation/value square, red, green,
// blue and alpha as integers 0..255 and as fractions, hue, saturation and value, and seven sliders, all
// kept in step. A typed value counts when its field loses the focus (or OK is pressed); it is clamped to
// its range, and a text that is not a number brings the previous value back.
//
// Every colour button opens it through Choose.
class CQorEditColorPicker : public QDialog {
    Q_OBJECT
public:
    enum Channel : int32_t { kRed = 0, kGreen, kBlue, kAlpha };
    enum HsvChannel : int32_t { kHue = 0, kSaturation, kValue };

    explicit CQorEditColorPicker(QWidget* parent);

    // Runs the picker modally over the parent's window (or the active one) with the colour; on OK the
    // colour becomes the choice and the answer is true.
    static bool Choose(QWidget* parent, QorColor& color);

    void SetColor(const QorColor& color);
    QorColor GetColor() const;
    void SetSwatchColor(const QorColor& color);

    CQorColorField* GetField() const { return field_; }
    CQorImagePreview* GetSwatch() const { return swatch_; }
    CQorNumericEdit* GetIntegerEdit(int32_t channel) const { return integerEdits_.at(channel); }
    CQorNumericEdit* GetFractionEdit(int32_t channel) const { return fractionEdits_.at(channel); }
    CQorNumericEdit* GetHsvEdit(int32_t channel) const { return hsvEdits_.at(channel); }
    QSlider* GetRgbaSlider(int32_t channel) const { return rgbaSliders_.at(channel); }
    QSlider* GetHsvSlider(int32_t channel) const { return hsvSliders_.at(channel); }
    QPushButton* GetOkButton() const { return ok_; }
    QPushButton* GetCancelButton() const { return cancel_; }

    // OK: a value typed into the focused field counts, even when Enter pressed OK without leaving it.
    void accept() override;

private:
    // Numbers and sliders from the colour, without triggering their handlers.
    void UpdateControls(const QorColor& color);
    // What every change ends with: the swatch, the fields and the field repainted.
    void ShowAll();
    QorColor ColorFromHsv(float hue, float saturation, float value) const;

    void OnIntegerEdited();
    void OnFractionEdited();
    void OnHsvEdited();
    void OnRgbaSlider();
    void OnHsvSlider();
    void OnPicked();

    CQorColorField* field_ = nullptr;
    CQorImagePreview* swatch_ = nullptr;
    std::array<CQorNumericEdit*, 4> integerEdits_{};
    std::array<CQorNumericEdit*, 4> fractionEdits_{};
    std::array<CQorNumericEdit*, 3> hsvEdits_{};
    std::array<QSlider*, 4> rgbaSliders_{};
    std::array<QSlider*, 3> hsvSliders_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;

    std::array<int32_t, 4> integers_{0, 0, 0, 255};
    std::array<float, 4> fractions_{0.0f, 0.0f, 0.0f, 1.0f};
    // Degrees, percent, percent.
    std::array<int32_t, 3> hsv_{0, 0, 0};
};
