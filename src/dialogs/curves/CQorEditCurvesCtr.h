#pragma once

#include "dialogs/curves/QorCurvesCtrDialogTemplate.h"
#include "ui/controls/CQorEditDialogScrollable.h"

#include <QString>

#include <cstdint>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QorCurvesCtr;

// The dialog of a curve constructor on the curves editor's Creator page, built from its template.
// It holds plain copies of the constructor's fields and writes them straight into it: no undo, no
// bus message, no evaluation (the page builds curves only on "Create"). Leaving a field the user
// changed or choosing an axis reads that control alone into the constructor's values, clamps each
// into its range and shows the result; the "-" and "+" buttons step the constructor's value under
// the row's rule and do not clamp.
class CQorEditCurvesCtr : public CQorEditDialogScrollable {
    Q_OBJECT
public:
    static constexpr const char* kInvalidNumber = "Please enter a number.";
    static constexpr const char* kFontMissing = "The font source file couln't be located. ";

    CQorEditCurvesCtr(const QorCurvesCtrDialogTemplate& layout, QorCurvesCtr* constructor, QWidget* parent);
    ~CQorEditCurvesCtr() override;

    const QorCurvesCtrDialogTemplate& GetTemplate() const { return layout_; }
    QorCurvesCtr* GetConstructor() const { return constructor_; }
    QWidget* GetControl(int32_t id) const;

protected:
    void DoDataExchange(QorControlExchange& exchange) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void ReadCopies();
    // Commits the control of the id alone.
    void OnChange(int32_t source);
    void OnStep(size_t row, bool up);
    void OnSelectFont();
    // The copies into the constructor (the face name only through a font choice).
    void WriteCopies();

    const QorCurvesCtrDialogTemplate& layout_;
    QorCurvesCtr* constructor_;
    // One per row, in the template's order: the number rows' values (ints as doubles).
    std::vector<double> copies_;
    int32_t choice_ = 0;
    QButtonGroup* group_ = nullptr;
    QString text_;
    QString face_;
    std::vector<QLineEdit*> fields_;
    bool exchanging_ = false;
    bool closing_ = false;
};
