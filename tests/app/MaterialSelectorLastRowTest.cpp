// The Material Selector of the real program with a thousand materials, scrolled to the end of its
// range by the wheel over the palette: the last material's thumbnail shows whole inside the view, as
// painted, and a click on it at window coordinates makes it the page's material.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/ShadingEditorInput.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "editors/shader/CQorMaterialPaletteView.h"
#include "raster/QorMaterialPalette.h"
#include "support/UserInput.h"
#include "ui/controls/QorToolTipHelper.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

#include <string>

namespace {

namespace user = vantor_test::user;
using Selector = CQorEditShaderSelector;

class MaterialSelectorLastRow : public app_test::EditorSmokeFixture {
protected:
    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }
    // The palette's tip of the material, or null when its thumbnail is not in view.
    static const QorToolTipItem* Tip(Selector& selector, const QString& name) {
        QorToolTipHelper& tips = *selector.GetPaletteTips();
        for (int32_t i = 0; i < tips.GetToolCount(); ++i)
            if (tips.GetTool(i)->text == name)
                return tips.GetTool(i);
        return nullptr;
    }
};

// Fault: the range counted 90 pixels a row against the 91 the palette draws: at the end of it the
// lowest row showed cut in half and the last six materials never came into view.
TEST_F(MaterialSelectorLastRow, TheLastThumbnailShowsWholeAndTakesAClick) {
    constexpr int kMaterials = 1000;
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    for (int i = 0; i < kMaterials; ++i)
        ASSERT_TRUE(Run("materials.create \"Swatch" + std::to_string(i) + "\""));
    const QString last = QStringLiteral("Swatch%1").arg(kMaterials - 1);
    ASSERT_TRUE(user::Activate(&Frame()) &&
                app_test::ChooseFromMenuBar(*Frame().menuBar(), "Window", "Shader Editor..."));
    CQorEditShader* shader = app_test::WaitShownWindow<CQorEditShader>();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(app_test::ShowShadingPage(*shader, CQorEditShader::kPageSelector));
    app_test::SettleShadingEditor(*shader);
    Selector& selector = *shader->GetSelector();
    CQorMaterialPaletteView* palette = selector.GetPaletteView();
    ASSERT_EQ(selector.GetScrollRange(), QorMaterialPalette::GetScrollRange(kMaterials));

    // The wheel turned towards the user over the palette until the range ends.
    const int32_t end = selector.GetScrollRange() - selector.GetPageSize();
    ASSERT_GT(end, 0);
    for (int turn = 0; turn < 200 && selector.GetScrollPosition() < end; ++turn)
        user::Wheel(palette, -120);
    ASSERT_EQ(selector.GetScrollPosition(), end);
    EXPECT_EQ(selector.GetScrollBar()->value(), selector.GetScrollBar()->maximum());

    // The last thumbnail, its whole side inside the band of the view.
    const QorToolTipItem* tip = Tip(selector, last);
    ASSERT_NE(tip, nullptr) << "the last material is not in view";
    EXPECT_EQ(tip->bottom - tip->top, QorMaterialPalette::kSide);
    const int band = CQorMaterialPaletteView::kFrame + QorMaterialPalette::kBand;
    EXPECT_GE(tip->top, band);
    EXPECT_LT(tip->bottom, palette->height() - band);
    // As painted: its frame's bottom line in the frame colour, black below it.
    const QImage shown = user::Grab(palette);
    const int x = (tip->left + tip->right) / 2;
    const int frameBottom = tip->bottom + 1;
    EXPECT_NE(shown.pixel(x, frameBottom) & 0xFFFFFFu, 0u) << frameBottom;
    EXPECT_EQ(shown.pixel(x, frameBottom + 1) & 0xFFFFFFu, 0u) << frameBottom;

    // A click on it, at the window's coordinates of the thumbnail's middle.
    user::Click(palette, Qt::LeftButton, {}, QPoint(x, (tip->top + tip->bottom) / 2));
    const QorResource* material =
        Global().GetResourceManager().FindByName(QorString(last.toStdString().c_str()), false);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(selector.GetCurrentMaterialId(), material->GetId());
    EXPECT_EQ(qobject_cast<QLineEdit*>(selector.GetControl(Selector::kMaterialName))->text(), last);
    EXPECT_EQ(qobject_cast<QComboBox*>(selector.GetControl(Selector::kMaterialList))->currentText(), last);
    shader->close();
}

} // namespace
