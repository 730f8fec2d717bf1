/*
 * Drives the UV editing window through its own buttons, fields and view, and checks the results on
 * the surfaces, the undo history and the message bus. The fixture registers the editor with the
 * host, and each test opens the window by clicking the mapping page's button, so the path from
 * page to window is exercised every time. Helpers then find controls by numeric id, turn UV
 * positions into view pixels and play mouse drags. Deferred deletions have to be delivered by hand
 * before a closed window counts as gone.
 */
#include "SurfaceToolsPanelFixture.h"

#include "dialogs/framework/QorDialogControls.h"
#include "modelling/surfacetools/CQorEditSurfaceToolUVWMapping.h"
#include "modelling/uv/CQorEditUVEdit.h"
#include "modelling/uv/CQorEditUVEditBitmap.h"
#include "modelling/uv/QorUVEditorWindows.h"
#include "platform/QorPrompts.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorUVEditorHost.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "ui/QorModalRunner.h"
#include "ui/bars/QorToolBarIcons.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorPushButton.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace modelling_test {
namespace {

using surfacetools_test::BusRecorder;
using Texts = std::vector<std::string>;

// The UV editor opened from the Surfaces page's "Edit UVW Mapping" over the editable node (polygonal
// A, B, C, NURBS N, M), with the program's host installed.
class UVEditWindow : public SurfaceToolsPanelFixture {
protected:
    UVEditWindow() { RegisterUVEditor(host.get()); }
    ~UVEditWindow() override {
        // The window goes first, while the host is still installed and the base fixture's objects,
        // its parent among them, still exist; a test may leave it open.
        if (CQorEditUVEdit* open = GetOpenUVEditor())
            delete open;
        QorUVEditorHost::Install(nullptr);
    }

    // Selects surface A of the editable node, clicks the page's button and returns the window, or
    // null when the page or the window isn't there, so callers assert on the result before using
    // it.
    CQorEditUVEdit* OpenEditor() {
        Open(*editable, {"A"});
        auto* page = PageOf<CQorEditSurfaceToolUVWMapping>();
        EXPECT_NE(page, nullptr);
        if (page == nullptr)
            return nullptr;
        QWidget* button = dialog_controls::FindControl(*page, 2530);
        EXPECT_NE(button, nullptr);
        if (button != nullptr)
            Click(*button);
        CQorEditUVEdit* window = GetOpenUVEditor();
        if (window != nullptr) {
            // A fixed size keeps pixel distances repeatable: less 188 and 55 the view is about 572
            // by 505, and the move test counts on 500 pixels for one UV unit.
            window->resize(760, 560);
            // Lets the resize and its layout reach the view before a test asks the mapping for
            // pixels.
            QTest::qWait(1);
            QCoreApplication::processEvents();
        }
        return window;
    }
    // A missing id is recorded as a failure with its number; the window stands in because a
    // reference has to be returned.
    static QWidget& Button(CQorEditUVEdit& window, int id) {
        QWidget* control = window.Control(id);
        EXPECT_NE(control, nullptr) << id;
        return control != nullptr ? *control : static_cast<QWidget&>(window);
    }
    // Gives the pressed ids in the order they were asked for, so an expected list must follow that
    // order too.
    static std::vector<int> Pressed(CQorEditUVEdit& window, std::initializer_list<int> ids) {
        std::vector<int> pressed;
        for (int id : ids)
            if (static_cast<CQorPushButton&>(Button(window, id)).GetPressedLook())
                pressed.push_back(id);
        return pressed;
    }
    // A point of the view at a UV position, in the preview's coordinates (the buffer lies 2 pixels in).
    static QPoint At(CQorEditUVEdit& window, double u, double v) {
        const QorUVViewMapping& m = window.GetEditor().GetMapping();
        double nx = 0, ny = 0, x = 0, y = 0;
        m.UVToNormalized(u, v, nx, ny);
        m.NormalizedToPixel(nx, ny, x, y);
        return QPoint(static_cast<int>(x) + 2, static_cast<int>(y) + 2);
    }
    // Plays press, four moves and release. For an offset of (40, -20) the moves land at (10, -5),
    // (20, -10), (30, -15) and (40, -20), so the last one already stands on the release point.
    static void DragView(CQorEditUVEdit& window, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
        QWidget* view = window.GetView();
        QTest::mouseMove(view, from);
        QTest::mousePress(view, Qt::LeftButton, keys, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint p = from + (to - from) * i / 4;
            // Built by hand because the event must show the left button held and carry the
            // modifier keys, which QTest::mouseMove takes no argument for. A move has no button of
            // its own, hence NoButton beside the held LeftButton.
            QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, keys);
            QCoreApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, keys, to);
    }
    // Looks the surface up on each call, so a reading after an edit or undo comes from what the
    // node holds then.
    QorSurfacePolygonal& A() { return *static_cast<QorSurfacePolygonal*>(SurfaceOf(*editable, "A")); }
};

TEST_F(UVEditWindow, EditUVWMappingOpensOneWindowForTheEditableObject) {
    CQorEditUVEdit* window = OpenEditor();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "UV Edit - Editable");
    EXPECT_EQ(window->parentWidget(), host.get());
    EXPECT_FALSE(window->isModal());
    auto* list = static_cast<QTreeWidget*>(window->Control(1830));
    ASSERT_NE(list, nullptr);
    // One row for each surface of the node, polygonal and NURBS alike: A, B, C, N and M.
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "A");
    EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), "DISPLAY");
    EXPECT_EQ(list->topLevelItem(0)->text(0).size(), 2) << "ids below 10 get a leading 0";
    // The view is the client less 188 × 55.
    EXPECT_NEAR(window->GetView()->width(), window->width() - CQorEditUVEdit::kSideWidth, 16);
    EXPECT_NEAR(window->GetView()->height(), window->height() - CQorEditUVEdit::kBottomHeight, 16);
    // A second press focuses the same window.
    auto* page = PageOf<CQorEditSurfaceToolUVWMapping>();
    Click(*dialog_controls::FindControl(*page, 2530));
    EXPECT_EQ(GetOpenUVEditor(), window);
    // Enter keeps it; Escape closes it.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    // Closing leaves the deletion to a DeferredDelete event, which has to be sent explicitly as no
    // event loop is running here; until then the window could still be reported open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GetOpenUVEditor(), nullptr);
}

TEST_F(UVEditWindow, ToolRowShowsExactlyTheCurrentChoicesPressed) {
    CQorEditUVEdit* window = OpenEditor();
    ASSERT_NE(window, nullptr);
    const std::initializer_list<int> elements = {2378, 1449, 1465, 1464, 1671};
    // No button stands for the surfaces mode, so an empty list is the right look for it, both at
    // the start and after the pressed button is clicked again.
    EXPECT_EQ(Pressed(*window, elements), std::vector<int>{});
    EXPECT_EQ(Pressed(*window, {1662, 1660, 1661, 1658}), std::vector<int>{1662});
    Click(Button(*window, 1449));
    EXPECT_EQ(window->GetEditor().elementMode, QorUVEditor::kEdges);
    EXPECT_EQ(Pressed(*window, elements), std::vector<int>{1449});
    Click(Button(*window, 1449));
    EXPECT_EQ(window->GetEditor().elementMode, QorUVEditor::kSurfaces);
    EXPECT_EQ(Pressed(*window, elements), std::vector<int>{});
    Click(Button(*window, 2380));
    Click(Button(*window, 1660));
    // Read after clicks in two different groups: the choice of 2380 has to survive the click on
    // 1660, and each group still shows one pressed button.
    EXPECT_EQ(window->GetEditor().angleSnap, 3);
    EXPECT_EQ(Pressed(*window, {1450, 1469, 1471, 2380}), std::vector<int>{2380});
    EXPECT_EQ(Pressed(*window, {1662, 1660, 1661, 1658}), std::vector<int>{1660});
}

TEST_F(UVEditWindow, ToolRowButtonsShowPictogramsWithoutText) {
    CQorEditUVEdit* window = OpenEditor();
    ASSERT_NE(window, nullptr);
    const int ids[] = {1662, 1660, 1661, 1658, 2378, 1449, 1465, 1464, 1671, 1466, 1479, 1444, 1665,
                       1003, 1472, 2379, 1470, 1450, 1469, 1471, 2380, 2381, 1473, 2382, 2383};
    std::vector<QImage> images;
    for (int id : ids) {
        SCOPED_TRACE(id);
        auto& button = static_cast<CQorPushButton&>(Button(*window, id));
        EXPECT_TRUE(button.text().isEmpty());
        EXPECT_FALSE(button.toolTip().isEmpty());
        ASSERT_FALSE(button.icon().isNull());
        // A drawn pictogram, not the key written out as text.
        EXPECT_TRUE(QorToolBarIcons::HasPictogram(button.property("glyph").toString()));
        // Image comparison takes the format into account, so all are brought to one format first.
        // Each image is held against those before it, 300 pairs for the 25 buttons, so no two
        // tools can look alike.
        const QImage image = button.icon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
        for (const QImage& other : images)
            EXPECT_NE(image, other);
        images.push_back(image);
    }
}

TEST_F(UVEditWindow, AMoveDragIsOneUndoStep) {
    CQorEditUVEdit* window = OpenEditor();
    ASSERT_NE(window, nullptr);
    // A copy, since the drag changes the surface's own vertices.
    const std::vector<QorPolyVertex> before = A().GetVertices();
    Click(Button(*window, 1660));
    // On A's lower edge, which the patch of N shares: the earlier surface becomes current.
    DragView(*window, At(*window, 0.5, 0.0), At(*window, 0.5, 0.0) + QPoint(40, -20));
    EXPECT_EQ(UndoDescriptions(), (Texts{"Surface - Editable:A - UV Move"}));
    // 40 pixels at 500 per UV unit are 0.08 in u; the tolerance takes up float rounding.
    EXPECT_NEAR(A().GetVertices()[0].uvw[0].u, before[0].uvw[0].u + 0.08, 1e-4);
    History().Undo();
    for (size_t i = 0; i < before.size(); ++i) {
        // Compared exactly: undo must bring back the stored values, and moving back by 0.08 could
        // leave a rounding error.
        EXPECT_EQ(A().GetVertices()[i].uvw[0].u, before[i].uvw[0].u);
        EXPECT_EQ(A().GetVertices()[i].uvw[0].v, before[i].uvw[0].v);
    }
}

TEST_F(UVEditWindow, FlipsTypeInsAndUpdateViews) {
    CQorEditUVEdit* window = OpenEditor();
    ASSERT_NE(window, nullptr);
    BusRecorder bus(global);
    Click(Button(*window, 1667));
    EXPECT_FLOAT_EQ(A().GetVertices()[1].uvw[0].u, 0.0f);
    EXPECT_EQ(History().GetUndoCount(), 1);
    // Marks vertex 2 directly instead of clicking in the view, so the type-in below has an element
    // to act on.
    A().GetVertices()[2].flags |= QorUVEditor::kElementSelected;
    auto& field = static_cast<QLineEdit&>(Button(*window, 1199));
    field.setText(QStringLiteral("0.25"));
    Click(Button(*window, 1873)); // "+": 0.26
    EXPECT_FLOAT_EQ(A().GetVertices()[2].uvw[0].v, 0.26f);
    // The newest record comes first; the flip's record lies behind it.
    EXPECT_EQ(UndoDescriptions().front(), "Surface - Editable:A - UV Set V");
    // Drops what the flip and the type-in sent, so that only the next click's messages are
    // counted.
    bus.messages.clear();
    Click(Button(*window, 1669));
    int updates = 0;
    for (const auto& m : bus.messages)
        updates += m.id == QOR_MESSAGE_UI_VIEW_UPDATE && m.param == 255;
    EXPECT_EQ(updates, 1);
    // The update reaches beyond the current surface: M, a NURBS surface that no step here edited,
    // is marked as changed too.
    EXPECT_TRUE(SurfaceOf(*editable, "M")->IsSecondChanged());
}

TEST_F(UVEditWindow, ClosesWhenItsNodeGoes) {
    CQorEditUVEdit* window = OpenEditor();
    ASSERT_NE(window, nullptr);
    // The delete command names no object and works on the selection, so the node is selected
    // first.
    Run("select Editable");
    Run("delete");
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GetOpenUVEditor(), nullptr);
}

TEST_F(UVEditWindow, BitmapExportWritesTheSizeChosenAndReportsAFailedWrite) {
    CQorEditUVEdit* window = OpenEditor();
    ASSERT_NE(window, nullptr);
    QorScriptedPrompts prompts;
    QorPrompt::Install(&prompts);
    const std::string path = (std::filesystem::temp_directory_path() / "uv99_layout.png").string();
    // A file left by an earlier run would let the load below succeed without a new one being
    // written.
    std::filesystem::remove(path);
    std::string defaultSize;
    {
        // Answers the dialog in place of a user, before CreateBitmap returns. Its block ends the
        // handler's life before the next one is set up.
        const QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
            auto& bitmap = static_cast<CQorEditUVEditBitmap&>(dialog);
            // Read before the index changes, as it is the size offered at opening that is checked;
            // entry 1 is then the 32 by 32 choice.
            defaultSize = static_cast<QComboBox*>(bitmap.findChild<QWidget*>("1018"))->currentText().toStdString();
            static_cast<QComboBox*>(bitmap.findChild<QWidget*>("1018"))->setCurrentIndex(1);
            bitmap.SetFileName(QorString(path));
            return int(QDialog::Accepted);
        });
        window->CreateBitmap();
    }
    EXPECT_EQ(defaultSize, "256 * 256");
    QorPicture picture;
    ASSERT_TRUE(QorImageIO::LoadImage(path, picture));
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 32);
    std::filesystem::remove(path);
    {
        const QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
            static_cast<CQorEditUVEditBitmap&>(dialog).SetFileName(QorString("/tmp/uv99_layout.unknown"));
            return int(QDialog::Accepted);
        });
        window->CreateBitmap();
    }
    EXPECT_EQ(prompts.MessageTexts(), (Texts{"The bitmap file couldn't be saved."}));
    {
        // Three characters or fewer: nothing.
        const QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
            // Exactly three characters, the longest name that is still ignored.
            static_cast<CQorEditUVEditBitmap&>(dialog).SetFileName(QorString("a.b"));
            return int(QDialog::Accepted);
        });
        window->CreateBitmap();
    }
    // Messages add up over the test, so one means that the short name brought no further prompt.
    EXPECT_EQ(prompts.MessageTexts().size(), 1u);
    // The scripted prompts live on this function's stack and must be uninstalled before it
    // returns.
    QorPrompt::Install(nullptr);
}

} // namespace
} // namespace modelling_test
