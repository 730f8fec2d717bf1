// The photon map view: its three pictures, drawn when it shows, each from its own map.

#include "support/TestDisplay.h"
#include "dialogs/CQorEditPhotonMapsView.h"
#include "dialogs/DialogTestSupport.h"
#include "render/QorPhotonMaps.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/QtTestApp.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dialogs_test::Control;

// Counts the pixels that differ from opaque black. The comparison takes in the alpha byte too, so
// a transparent black pixel would count as lit, and a result of 0 means the whole picture is
// opaque black.
int CountLit(const QImage& image) {
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += image.pixel(x, y) != 0xff000000u ? 1 : 0;
    return lit;
}

TEST(CQorEditPhotonMapsView, EachMapIsDrawnInItsOwnPictureWhenTheViewShows) {
    QorGlobalMap global;
    QorCausticsMap caustics;
    caustics.GetPhotons().Init(4);
    // The photon is stored before the view exists, because the pictures are drawn from the maps
    // when the view shows.
    QorPhoton photon;
    photon.position[0] = 0.25f;
    photon.power[0] = photon.power[1] = photon.power[2] = 0.5f;
    caustics.GetPhotons().Store(photon, 0.0);
    // The maps are passed in the order global, caustics, media, the same order as the group boxes
    // below. A null map is accepted and its group box is still made. The maps are declared before
    // the view, so they outlive it.
    CQorEditPhotonMapsView view({&global, &caustics, nullptr}, 10.0);
    EXPECT_EQ(view.windowTitle(), QString(CQorEditPhotonMapsView::kTitle));
    QStringList boxes;
    for (const QGroupBox* box : view.findChildren<QGroupBox*>())
        boxes << box->title();
    EXPECT_EQ(boxes, (QStringList{"Global Map", "Caustics Map", "Media Map"}));
    ASSERT_NE(Control<QPushButton>(view, 1), nullptr);
    EXPECT_EQ(Control<QPushButton>(view, 1)->text(), QString("OK"));

    view.show();
    // The buffers are read after the window is exposed, since the drawing happens on show. Reading
    // them earlier could find pictures that are not drawn yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, vantor_test::kWindowWaitMs));
    CQorImagePreview* pictures[] = {Control<CQorImagePreview>(view, 1014), Control<CQorImagePreview>(view, 1346),
                                    Control<CQorImagePreview>(view, 1015)};
    for (CQorImagePreview* picture : pictures)
        ASSERT_NE(picture, nullptr);
    // GetPreview counts the pictures in map order, so index 1 is the caustics picture, whose
    // control id is 1346.
    EXPECT_EQ(pictures[1], view.GetPreview(1));
    // The empty global map and the missing media map stay black.
    EXPECT_EQ(CountLit(pictures[0]->GetBuffer()), 0);
    EXPECT_EQ(CountLit(pictures[2]->GetBuffer()), 0);
    // The one photon, at 0.25 × 10 × 2 / 10 = 0.5 across and 0 up, as the one white pixel.
    const QImage& buffer = pictures[1]->GetBuffer();
    EXPECT_EQ(CountLit(buffer), 1);
    const int w = buffer.width();
    const int h = buffer.height();
    // Maps 0.5 from the range -1 to 1 onto the columns, rounds to the nearest and steps back by
    // one. With a width of 200 this is 1.5 × 200 / 2 = 150, so column 149.
    const int column = static_cast<int>(std::floor(1.5 * w / 2.0 + 0.5)) - 1;
    bool found = false;
    // The column must match exactly, while the row may lie up to two either side of the middle.
    // CountLit has already shown that there is a single lit pixel, so a hit here must be the
    // photon.
    for (int y = h / 2 - 2; y <= h / 2 + 2; ++y)
        found = found || buffer.pixel(column, y) == 0xfffefefeu;
    EXPECT_TRUE(found);
    view.close();
}

} // namespace
