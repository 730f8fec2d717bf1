// The tool bars' drawn icons: each button and each section state has a pictogram of its own, and an
// icon is drawn at the size asked for, so it stays sharp at any pixel ratio.

#include "ui/bars/QorToolBarIcons.h"

#include "QtTestApp.h"
#include "ui/bars/CQorEditToolBarConstructors.h"
#include "ui/bars/CQorEditToolBarTools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <vector>

namespace {

// One pixel format for all images, so that comparing two of them depends on size and pixels and
// not on how each was stored.
QImage Render(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Gathers the icon keys of both button tables, constructors first.
std::vector<QString> ButtonKeys() {
    std::vector<QString> keys;
    // Constructor rows with a null tooltip give no key, so they need no pictogram and are not in
    // the count the test expects.
    for (const CQorEditToolBarConstructors::Row& row : CQorEditToolBarConstructors::Rows())
        if (row.tooltip != nullptr)
            keys.push_back(QString::fromLatin1(row.icon));
    for (const CQorEditToolBarTools::Row& row : CQorEditToolBarTools::Rows())
        keys.push_back(QString::fromLatin1(row.icon));
    return keys;
}

// Each image is compared with the ones before it, so every pair is checked once: 49 keys make 1176
// comparisons.
TEST(QorToolBarIcons, EveryButtonHasAPictogramOfItsOwn) {
    const std::vector<QString> keys = ButtonKeys();
    // Stops an empty or shortened table from passing unnoticed; adding or removing a button means
    // changing this number.
    ASSERT_EQ(keys.size(), 49u);
    // A key that names no button still gives an icon. A button whose key is missing or misspelt
    // would show this same one, which the loop rejects.
    const QImage fallback = Render(QorToolBarIcons::ButtonIcon(QStringLiteral("no such button")), 32);
    std::vector<QImage> images;
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        const QImage image = Render(QorToolBarIcons::ButtonIcon(key), 32);
        EXPECT_NE(image, fallback);
        for (const QImage& other : images)
            EXPECT_NE(image, other);
        images.push_back(image);
    }
}

// Part of a known key is not enough: "uvSelector" is accepted but "uv" is not, and "snapAnything"
// fails although it begins like "snapSubGrid".
TEST(QorToolBarIcons, OnlyKnownGlyphKeysArePictograms) {
    for (const char* key : {"play", "timeSnapGrid", "tangentFlat", "uvSelector", "uvPatches", "selectToggle",
                            "snapSubGrid", "angleSnap15", "scaleSnap0.01"})
        EXPECT_TRUE(QorToolBarIcons::HasPictogram(QString::fromLatin1(key))) << key;
    for (const char* key : {"X", "XYZ", "Grid", "selectAll", "snapAnything", "", "uv"})
        EXPECT_FALSE(QorToolBarIcons::HasPictogram(QString::fromLatin1(key))) << key;
}

// Both flags must show in the picture: if one were ignored, two of the four images would be equal.
TEST(QorToolBarIcons, TheFourSectionStatesDiffer) {
    std::vector<QImage> images;
    for (bool vertical : {true, false})
        for (bool expanded : {true, false}) {
            const QImage image = Render(QorToolBarIcons::SectionIcon(vertical, expanded), 16);
            for (const QImage& other : images)
                EXPECT_NE(image, other);
            images.push_back(image);
        }
}

TEST(QorToolBarIcons, IconsAreDrawnAtTheSizeAskedFor) {
    const QIcon icon = QorToolBarIcons::ButtonIcon(QStringLiteral("polyCube"));
    for (int size : {16, 20, 40, 64})
        EXPECT_EQ(Render(icon, size).size(), QSize(size, size));
    // Drawn anew for a large size, not a small image blown up.
    const QImage small = Render(icon, 16);
    // The 16 pixel image is enlarged four times in both of Qt's scaling modes, since a blown-up
    // icon could have been made with either.
    for (Qt::TransformationMode mode : {Qt::FastTransformation, Qt::SmoothTransformation})
        EXPECT_NE(Render(icon, 64), small.scaled(64, 64, Qt::IgnoreAspectRatio, mode));
}

} // namespace
