/*
 * Runs the dialogs of the height field, quadric, uniform sphere and algebraic torus on their
 * templates. The height field adds a texture list with a grey preview, and the quadric derives its
 * equation from a type, radii and height. In both, OnControl records undo before it changes the
 * modifier, then suppresses the next record so that OnChange does not add a second one.
 */
#include "dialogs/constructors/CQorEditModifierCtrAnalytic.h"

#include "constructors/QorModifierCtrHeightField.h"
#include "constructors/QorModifierCtrQuadric.h"
#include "dialogs/constructors/QorAnalyticDialogTemplates.h"
#include "dialogs/framework/QorEditLock.h"
#include "dialogs/modifiers/CQorEditModifierTexturing.h"
#include "dialogs/textures/QorTextureGreyPreview.h"
#include "ui/controls/CQorImagePreview.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

constexpr int32_t kAnalyticTextureList = 1167;
constexpr int32_t kAnalyticPreview = 1013;
constexpr int32_t kQuadricType = 1263;
constexpr int32_t kEquation[] = {1266, 1005, 1267, 1006, 1238};
constexpr int kAnalyticPreviewWidth = 164;
constexpr int kAnalyticPreviewHeight = 132;

} // namespace

// ---- Height field

CQorEditModifierCtrHeightField::CQorEditModifierCtrHeightField(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorAnalyticDialogTemplates::kHeightField, object, parent) {
    auto* preview = dynamic_cast<CQorImagePreview*>(GetControl(kAnalyticPreview));
    preview->setFixedSize(kAnalyticPreviewWidth, kAnalyticPreviewHeight);
    preview_ = new QorTextureGreyPreview(preview, this);
    if (auto* field = dynamic_cast<QorModifierCtrHeightField*>(object)) {
        // Held to the end of this block, so it covers both the filling of the list and the first
        // drawing.
        QorEditLock lock;
        QorResourceManager* resources = QorTextureListFill::ResourcesOf(*object);
        QorTextureListFill::Fill(GetControl(kAnalyticTextureList), resources, field->textureId);
        preview_->Draw(resources, field->textureId);
    }
}

bool CQorEditModifierCtrHeightField::OnControl(int32_t id) {
    if (id != kAnalyticTextureList)
        return false;
    auto* field = dynamic_cast<QorModifierCtrHeightField*>(GetObject());
    // The list's id still counts as handled when nothing can be committed.
    if (field == nullptr || !CanCommit())
        return true;
    const auto* list = qobject_cast<QComboBox*>(GetControl(kAnalyticTextureList));
    // Must come before the assignment, or the record would hold the new texture.
    field->RecordUndo();
    field->SuppressNextUndo();
    // The id comes from the item's data, not from its row, so the list can be in another order
    // than the ids. No selection gives -1.
    field->textureId = list != nullptr && list->currentIndex() >= 0 ? list->currentData().toInt() : -1;
    preview_->Draw(QorTextureListFill::ResourcesOf(*field), field->textureId);
    OnChange();
    return true;
}

// ---- Quadric

CQorEditModifierCtrQuadric::CQorEditModifierCtrQuadric(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorAnalyticDialogTemplates::kQuadric, object, parent) {
    for (int32_t id : kEquation)
        if (auto* field = qobject_cast<QLineEdit*>(GetControl(id))) {
            // Shown only: the focus passes them by, so leaving one commits nothing.
            field->setReadOnly(true);
            field->setFocusPolicy(Qt::NoFocus);
        }
}

// Radii enter as inverse squares: radiusX 2 gives a = 0.25, and radiusZ 4 gives c = 0.0625. For a
// sphere of height 4, b is 1 / (0.5 * 4) = 0.5; other types keep their b.
void CQorEditModifierCtrQuadric::ApplyRadii() {
    auto* quadric = dynamic_cast<QorModifierCtrQuadric*>(GetObject());
    if (quadric == nullptr)
        return;
    // A zero radius or height would make its term infinite: the term keeps its value.
    if (quadric->radiusX != 0.0)
        quadric->a = 1.0 / (quadric->radiusX * quadric->radiusX);
    if (quadric->radiusZ != 0.0)
        quadric->c = 1.0 / (quadric->radiusZ * quadric->radiusZ);
    // The sphere's y term is the height's, not squared.
    if (quadric->type == QorModifierCtrQuadric::kSphere && quadric->height != 0.0)
        quadric->b = 1.0 / (0.5 * quadric->height);
}

// Derives the terms again whatever the source, since ApplyRadii works from all the radii and the
// height at once.
void CQorEditModifierCtrQuadric::AdjustRead(int32_t) {
    ApplyRadii();
}

bool CQorEditModifierCtrQuadric::OnControl(int32_t id) {
    if (id != kQuadricType)
        return false;
    auto* quadric = dynamic_cast<QorModifierCtrQuadric*>(GetObject());
    const auto* list = qobject_cast<QComboBox*>(GetControl(kQuadricType));
    if (quadric == nullptr || list == nullptr || !CanCommit())
        return true;
    quadric->RecordUndo();
    quadric->SuppressNextUndo();
    // The row is both the stored type and the index into kQuadricTypes, so the list's rows must
    // keep the table's order. No selection is -1, which fails the range test and leaves type and
    // equation alone.
    const int32_t type = list->currentIndex();
    if (type >= 0 && type < 6) {
        const QorAnalyticDialogTemplates::QuadricType& chosen = QorAnalyticDialogTemplates::kQuadricTypes[type];
        quadric->type = type;
        quadric->a = chosen.a;
        quadric->b = chosen.b;
        quadric->c = chosen.c;
        quadric->d = chosen.d;
    }
    // Must follow the copy of the chosen type, whose a and c give way to the values from nonzero
    // radii. The equation is then final before Exchange and OnChange run.
    ApplyRadii();
    Exchange(false);
    OnChange();
    return true;
}

// Neither this dialog nor the torus below overrides a hook: what they show is set by the template
// alone.
CQorEditModifierCtrSphereUniform::CQorEditModifierCtrSphereUniform(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorAnalyticDialogTemplates::kSphereUniform, object, parent) {}

CQorEditModifierCtrTorusAlgebraic::CQorEditModifierCtrTorusAlgebraic(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorAnalyticDialogTemplates::kTorusAlgebraic, object, parent) {}
