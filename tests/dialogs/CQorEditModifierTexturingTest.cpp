// The dialogs of the modifiers that read or map textures and of the analytic primitives: their
// steppers and typed integers, the texture lists in filing order with their grey previews, the
// mapping projection's enabling and the quadric's equation.
#include "dialogs/ParameterDialogTestSupport.h"

#include "constructors/QorModifierCtrHeightField.h"
#include "constructors/QorModifierCtrQuadric.h"
#include "core/QorResourceManager.h"
#include "dialogs/constructors/CQorEditModifierCtrAnalytic.h"
#include "dialogs/modifiers/CQorEditModifierTexturing.h"
#include "dialogs/textures/QorTextureGreyPreview.h"
#include "modifiers/QorModifierDisplacement.h"
#include "modifiers/QorModifierMapping.h"
#include "modifiers/QorModifierSubdivide.h"
#include "modifiers/QorModifierTessellate.h"
#include "modifiers/QorModifierTessellateNURBS.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureRegistry.h"
#include "ui/controls/CQorImagePreview.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dialogs_test::Control;
using dialogs_test::ParameterDialogFixture;

// Each test opens a parameter dialog by class name, works its controls through their numeric ids
// as a user would, and then compares three things: the object's values, the text shown, and the
// counts of undo records, evaluations and view messages. Those counts start afresh at each opening
// and at each Mark(), so a check covers just the steps since then. Textures have to be filed
// before the dialog that lists them opens. Previews are drawn in the background, so pixels are
// read after waiting for the drawing to end.
constexpr uint32_t kTexturingBlack = 0xFF000000u;

class TexturingDialogsTest : public ParameterDialogFixture {
protected:
    // Builds a texture of the built-in type whose name equals typeName and files it with the
    // resource manager. A name that matches no built-in type leaves the texture without a
    // definition and raises no error, so a misspelt type shows up later as a wrong preview.
    QorTexture* AddTexture(const char* name, const char* typeName) {
        auto* texture = new QorTexture();
        texture->SetName(QorString(name));
        for (int i = 0; i < QorTextureRegistry::kBuiltInCount; ++i)
            if (QorTextureRegistry::GetBuiltInType(i)->GetName().ToStdString() == typeName)
                texture->SetDefinition(QorTextureRegistry::GetBuiltInType(i)->Create(texture));
        global.GetResourceManager().Add(texture);
        return texture;
    }
    // Looks the control up in the dialog that is open at the moment of the call, so no pointer is
    // carried over from one dialog to the next.
    template <typename Widget> Widget* On(int32_t id) const { return Control<Widget>(*Dialog(), id); }
    // Types into a stepper's field and leaves it.
    void TypeStep(int32_t id, const char* text) {
        // The focus change is processed before the text is selected, so the typed characters
        // replace the old text: "7" typed over "1" gives 7, not 17. The Tab leaves the field,
        // which is what commits the value.
        auto* field = On<QLineEdit>(id);
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
    }
    void Press(int32_t id) { QTest::mouseClick(On<QPushButton>(id), Qt::LeftButton); }
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the signal
    // is sent by hand after the index is set.
    void Choose(int32_t id, int index) {
        auto* list = On<QComboBox>(id);
        list->setCurrentIndex(index);
        emit list->activated(index);
        QApplication::processEvents();
    }
    // Runs the event loop until the drawing ends, for at most ten seconds. It returns false on a
    // timeout, which is why the callers assert on it before they read pixels.
    static bool Await(QorTextureGreyPreview* preview) {
        return QTest::qWaitFor([preview] { return !preview->IsRunning(); }, 10000);
    }
    // Reads the scan line as packed 32-bit ARGB. There is no bounds check, so x and y must lie
    // inside the image.
    uint32_t PreviewPixel(int x, int y) const {
        const QImage& image = On<CQorImagePreview>(1013)->GetBuffer();
        return reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x];
    }
    bool PreviewAll(uint32_t colour) const {
        const QImage& image = On<CQorImagePreview>(1013)->GetBuffer();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (PreviewPixel(x, y) != colour)
                    return false;
        // A null image has no pixels for the loops to reject, so without this test a missing
        // preview would pass as uniformly coloured.
        return !image.isNull();
    }
    // The grey the preview shows of the texture at its pixel.
    uint32_t Grey(const QorTexture& texture, int x, int y) const {
        const QImage& image = On<CQorImagePreview>(1013)->GetBuffer();
        // The pixel position is divided by the image size, so x runs from 0 up to just below 1: in
        // an image 100 pixels wide, x = 50 samples at 0.5.
        const QorColor colour = texture.EvaluateFiltered(static_cast<double>(x) / image.width(),
                                                         static_cast<double>(y) / image.height(), 0, 0.0, 1, false,
                                                         false);
        // The largest component becomes the grey, not an average or a luminance: a colour of (0.2,
        // 0.7, 0.4) gives 0.7. Clamping comes before packing, so a component above 1 ends as full
        // white.
        QorColor grey(colour.MaxComponent(), colour.MaxComponent(), colour.MaxComponent(), 1.0f);
        grey.Clamp();
        return grey.ToARGB();
    }
    QString Text(int32_t id) const { return On<QLineEdit>(id)->text(); }
};

TEST_F(TexturingDialogsTest, SubdivideHoldsTypedIterationsToTheirRangeAndStopsAtTheEnds) {
    auto* dialog = Open("QorModifierSubdivide");
    ASSERT_NE(dialog, nullptr);
    auto& subdivide = static_cast<QorModifierSubdivide&>(*dialog->GetObject());
    EXPECT_EQ(Text(1530), QString("1"));
    struct Typed {
        const char* text;
        int32_t stored;
    };
    // The range is 0 to 5, so 7 is held to 5, -2 to 0, and 3 passes unchanged. Each case also
    // differs from the value before it (1, 5, 0, 3), so one record and one evaluation are due
    // every time.
    for (const Typed& typed : {Typed{"7", 5}, Typed{"-2", 0}, Typed{"3", 3}}) {
        Mark();
        TypeStep(1530, typed.text);
        EXPECT_EQ(subdivide.GetIterations(), typed.stored) << typed.text;
        EXPECT_EQ(Text(1530), QString::number(typed.stored)) << typed.text;
        EXPECT_EQ(Records(), 1) << typed.text;
        EXPECT_EQ(Evaluations(), 1) << typed.text;
    }
    // Puts the value on its lower end before the counts restart, so the step down that follows has
    // nowhere to go and must leave neither a record nor a view message.
    TypeStep(1530, "0");
    Mark();
    Press(1528);
    EXPECT_EQ(subdivide.GetIterations(), 0);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
    Press(1529);
    EXPECT_EQ(subdivide.GetIterations(), 1);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
    // The plain display-input check.
    Mark();
    // The click goes near the left edge, onto the indicator, because the middle of a wide check
    // box can lie outside the part that reacts.
    QTest::mouseClick(Check(1868), Qt::LeftButton, {}, QPoint(6, Check(1868)->height() / 2));
    EXPECT_TRUE(subdivide.IsDisplayingInput());
    EXPECT_EQ(Records(), 1);
    global.GetHistory().Undo();
    EXPECT_FALSE(subdivide.IsDisplayingInput());
}

TEST_F(TexturingDialogsTest, TessellateStepsDownToZeroUnderItsOneToFourLabel) {
    auto* dialog = Open("QorModifierTessellate");
    ASSERT_NE(dialog, nullptr);
    auto& tessellate = static_cast<QorModifierTessellate&>(*dialog->GetObject());
    ASSERT_EQ(tessellate.GetIterations(), 1);
    EXPECT_NE(dialog->findChild<QLabel*>(), nullptr);
    bool labelled = false;
    // The label is found by its text, since no id is used for it here.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        labelled = labelled || label->text() == QString("Iterations (1-4)");
    EXPECT_TRUE(labelled);
    // The step down from 1 reaches 0 although the label starts at 1. Four steps up then lead to 4,
    // and a fifth changes nothing and records nothing.
    Press(1528);
    EXPECT_EQ(tessellate.GetIterations(), 0);
    EXPECT_EQ(Records(), 1);
    for (int i = 0; i < 4; ++i)
        Press(1529);
    EXPECT_EQ(tessellate.GetIterations(), 4);
    Mark();
    Press(1529);
    EXPECT_EQ(tessellate.GetIterations(), 4);
    EXPECT_EQ(Records(), 0);
}

TEST_F(TexturingDialogsTest, TessellateNURBSChangesOnlyThroughItsButtonsWithinTwoToSixteen) {
    auto* dialog = Open("QorModifierTessellateNURBS");
    ASSERT_NE(dialog, nullptr);
    auto& tessellate = static_cast<QorModifierTessellateNURBS&>(*dialog->GetObject());
    // Both fields are read-only, so the step buttons are the way to change the values here.
    EXPECT_TRUE(On<QLineEdit>(2248)->isReadOnly());
    EXPECT_TRUE(On<QLineEdit>(1474)->isReadOnly());
    // The value already stands at its minimum of 2, so this press must not record anything.
    Press(1002);
    EXPECT_EQ(tessellate.GetSubdivisionsU(), 2);
    EXPECT_EQ(Records(), 0);
    Press(2249);
    EXPECT_EQ(tessellate.GetSubdivisionsU(), 3);
    EXPECT_EQ(Text(2248), QString("3"));
    EXPECT_EQ(Records(), 1);
    // More presses than the range can take. V goes from 2 to 16 in 14 steps and the remaining six
    // presses do nothing; with the one step of U before it, that makes the 15 records expected
    // below.
    for (int i = 0; i < 20; ++i)
        Press(1464);
    EXPECT_EQ(tessellate.GetSubdivisionsV(), 16);
    EXPECT_EQ(Records(), 15);
    EXPECT_EQ(Text(1474), QString("16"));
}

TEST_F(TexturingDialogsTest, MappingPlanarDisablesTheHeightAndTheChannelStepsWithOneRecord) {
    auto* dialog = Open("QorModifierMapping");
    ASSERT_NE(dialog, nullptr);
    auto& mapping = static_cast<QorModifierMapping&>(*dialog->GetObject());
    auto* type = On<QComboBox>(1057);
    ASSERT_EQ(type->count(), 5);
    const char* const names[] = {"Planar", "Spherical", "Cylindrical", "Cubic", "XYZ to UVW"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(type->itemText(i), QString(names[i]));
    EXPECT_EQ(type->currentIndex(), 0);
    EXPECT_FALSE(Edit(1825)->isEnabled());
    EXPECT_FALSE(Glider(1568)->isEnabled());
    EXPECT_TRUE(Edit(1468)->isEnabled());
    for (int32_t id : {1449, 1465, 1466, 1666, 1667, 1464, 1467, 1463})
        EXPECT_FALSE(On<QPushButton>(id)->isEnabled()) << id;

    // The dialog starts on index 0, so this order makes each choice a real change with a record of
    // its own. Ending on 0 also shows that the height is disabled again, not merely disabled at
    // the start.
    for (int index : {1, 2, 3, 4, 0}) {
        Mark();
        Choose(1057, index);
        EXPECT_EQ(mapping.GetType(), index);
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(Edit(1825)->isEnabled(), index != 0) << index;
        EXPECT_EQ(Glider(1568)->isEnabled(), index != 0) << index;
    }
    Mark();
    Press(1821);
    EXPECT_EQ(mapping.GetChannel(), 1);
    EXPECT_EQ(Records(), 1);
    // Channels end at 3, so the typed 9 is held to 3.
    TypeStep(1819, "9");
    EXPECT_EQ(mapping.GetChannel(), 3);
}

TEST_F(TexturingDialogsTest, DisplacementChoosesATextureWithItsGreyPreviewAndOneRecord) {
    AddTexture("Clouds", "2D Noise");
    // The second texture filed is the one chosen later, so storing the first entry by mistake
    // would be noticed.
    QorTexture* board = AddTexture("Board", "2D Checker");
    auto* dialog = dynamic_cast<CQorEditModifierDisplacement*>(Open("QorModifierDisplacement"));
    ASSERT_NE(dialog, nullptr);
    // Even with no texture chosen the first drawing has to finish before the buffer is compared
    // with black.
    ASSERT_TRUE(Await(dialog->GetTexturePreview()));
    auto* list = On<QComboBox>(1167);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QString("Clouds"));
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_TRUE(PreviewAll(kTexturingBlack));

    Choose(1167, 1);
    ASSERT_TRUE(Await(dialog->GetTexturePreview()));
    auto& displacement = static_cast<QorModifierDisplacement&>(*dialog->GetObject());
    EXPECT_EQ(displacement.GetTextureId(), board->GetId());
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Evaluations(), 1);
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
    const QImage& image = On<CQorImagePreview>(1013)->GetBuffer();
    // The points lie near three different corners, so a swapped axis or a flipped image is
    // unlikely to match at all of them.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{image.width() - 3, 3}, std::pair{4, image.height() - 2}})
        EXPECT_EQ(PreviewPixel(x, y), Grey(*board, x, y)) << x << "," << y;
    // Grey() asks the same texture for its colour, so this fixed white ties the comparison to a
    // known value.
    EXPECT_EQ(PreviewPixel(2, 2), 0xFFFFFFFFu);

    // A parameter change leaves the preview as it is.
    const int draws = dialog->GetTexturePreview()->GetDrawCount();
    TypeAndTab(2341, "0.5");
    EXPECT_EQ(dialog->GetTexturePreview()->GetDrawCount(), draws);
    TypeStep(1819, "5");
    EXPECT_EQ(displacement.GetChannel(), 3);
}

TEST_F(TexturingDialogsTest, ADisplacementWhoseTextureIsGoneShowsNoChoiceAndBlack) {
    // With one texture in the list, the index of -1 below comes from the id that was not found and
    // not from an empty list.
    AddTexture("Clouds", "2D Noise");
    // The id is set before the dialog opens, so it is what the dialog finds when it fills its
    // list.
    static_cast<QorModifierDisplacement*>(Modifier("QorModifierDisplacement"))->SetTextureId(98765);
    auto* dialog = dynamic_cast<CQorEditModifierDisplacement*>(Open("QorModifierDisplacement"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Await(dialog->GetTexturePreview()));
    EXPECT_EQ(On<QComboBox>(1167)->currentIndex(), -1);
    EXPECT_TRUE(PreviewAll(kTexturingBlack));
    // Showing no choice must not write anything back: the object keeps the id it had.
    EXPECT_EQ(static_cast<QorModifierDisplacement*>(dialog->GetObject())->GetTextureId(), 98765);
}

TEST_F(TexturingDialogsTest, HeightFieldListsTexturesInFilingOrderAndStoresTheResolution) {
    // Filed in reverse alphabetical order, so a list sorted by name would fail the checks below.
    QorTexture* zeta = AddTexture("Zeta", "2D Ramp");
    AddTexture("Alpha", "2D Noise");
    auto* dialog = dynamic_cast<CQorEditModifierCtrHeightField*>(Open("QorModifierCtrHeightField"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Await(dialog->GetTexturePreview()));
    auto* list = On<QComboBox>(1167);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QString("Zeta"));
    EXPECT_EQ(list->itemText(1), QString("Alpha"));
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_TRUE(PreviewAll(kTexturingBlack));
    auto& field = static_cast<QorModifierCtrHeightField&>(*dialog->GetObject());

    auto* resolution = On<QComboBox>(1018);
    ASSERT_EQ(resolution->count(), 12);
    EXPECT_EQ(resolution->currentText(), QString("64*64"));
    // Entry 7 stands for exponent 8, and 2 to the power of 8 is 256, which appears both in the
    // stored resolution and in the entry's text.
    Choose(1018, 7);
    EXPECT_EQ(resolution->itemText(7), QString("256*256"));
    EXPECT_EQ(field.exponent, 8);
    EXPECT_EQ(field.resolution, 256);
    EXPECT_EQ(Records(), 1);

    Mark();
    Choose(1167, 0);
    ASSERT_TRUE(Await(dialog->GetTexturePreview()));
    EXPECT_EQ(field.textureId, zeta->GetId());
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Evaluations(), 1);
    const QImage& image = On<CQorImagePreview>(1013)->GetBuffer();
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{image.width() / 2, 5}, std::pair{image.width() - 2, 9}})
        EXPECT_EQ(PreviewPixel(x, y), Grey(*zeta, x, y)) << x;
    // Proves that the ramp preview is not one flat colour, which could otherwise satisfy the pixel
    // comparisons by chance.
    EXPECT_FALSE(PreviewAll(PreviewPixel(0, 0)));
}

TEST_F(TexturingDialogsTest, QuadricTypesAndRadiiSetTheEquation) {
    auto* dialog = Open("QorModifierCtrQuadric");
    ASSERT_NE(dialog, nullptr);
    auto& quadric = static_cast<QorModifierCtrQuadric&>(*dialog->GetObject());
    // Reads four of the five coefficient fields as numbers, so a difference in formatting does not
    // matter. The fifth, 1005, is checked on its own as text.
    auto equation = [this] {
        return std::vector<double>{Edit(1266)->text().toDouble(), Edit(1267)->text().toDouble(),
                                   Edit(1006)->text().toDouble(), Edit(1238)->text().toDouble()};
    };
    for (int32_t id : {1266, 1005, 1267, 1006, 1238})
        EXPECT_TRUE(Edit(id)->isReadOnly()) << id;

    Choose(1263, QorModifierCtrQuadric::kCylinder);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(equation(), (std::vector<double>{1, 0, 1, 1}));
    EXPECT_EQ(Edit(1005)->text(), QString("0"));
    // The cylinder's coefficient is the inverse square of the radius: 2 gives 1 / (2 * 2) = 0.25.
    TypeAndTab(1281, "2");
    EXPECT_EQ(quadric.a, 0.25);
    EXPECT_EQ(Edit(1266)->text().toDouble(), 0.25);

    Choose(1263, QorModifierCtrQuadric::kSphere);
    // The sphere follows another rule than the cylinder: 4 gives 0.5 and 2 gives 1.0, where an
    // inverse square would give 0.0625 and 0.25.
    TypeAndTab(1240, "4");
    EXPECT_EQ(quadric.b, 0.5);
    TypeAndTab(1240, "2");
    EXPECT_EQ(quadric.b, 1.0);
    EXPECT_EQ(Edit(1267)->text().toDouble(), 1.0);

    Choose(1263, QorModifierCtrQuadric::kParaboloid);
    EXPECT_EQ(quadric.d, 0.0);
    EXPECT_EQ(Edit(1005)->text(), QString("1"));
    // The radius of 3 gives 1 / 9, while the constant term stays at the 0 that the type has set.
    TypeAndTab(1007, "3");
    EXPECT_EQ(quadric.d, 0.0);
    EXPECT_DOUBLE_EQ(quadric.c, 1.0 / 9.0);

    // A zero radius would make A infinite: it keeps its value.
    Edit(1281)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    Mark();
    TypeAndTab(1281, "0");
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(quadric.radiusX, 0.0);
    EXPECT_EQ(quadric.a, 0.25);
    EXPECT_TRUE(std::isfinite(quadric.a));
    // For the sphere too, a zero leaves the coefficient at the 1.0 it had.
    Choose(1263, QorModifierCtrQuadric::kSphere);
    TypeAndTab(1240, "0");
    EXPECT_EQ(quadric.b, 1.0);
    EXPECT_EQ(quadric.a, 1.0);
}

TEST_F(TexturingDialogsTest, SphereAndTorusEditTheirRadii) {
    Open("QorModifierCtrSphereUniform");
    TypeAndTab(1238, "2.5");
    EXPECT_EQ(Value("Radius"), 2.5);
    EXPECT_EQ(Records(), 1);
    // The counts start again here, so two records are expected at the end and not three. The same
    // id, 1238, is the radius in the sphere's dialog and the major radius in this one.
    Open("QorModifierCtrTorusAlgebraic");
    TypeAndTab(1007, "0.5");
    EXPECT_EQ(Value("Minor Radius"), 0.5);
    TypeAndTab(1238, "3");
    EXPECT_EQ(Value("Major Radius"), 3.0);
    EXPECT_EQ(Records(), 2);
}

} // namespace
