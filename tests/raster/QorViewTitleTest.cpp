/*
 * Checks the text that QorViewTitle builds for a view: the title and redraw source of each view
 * type, and the frame number with its rate. One test runs a table through both lookups, the other
 * passes a single rate variable through successive calls.
 */
#include "raster/QorViewTitle.h"

#include "raster/QorViewEye.h"

#include <gtest/gtest.h>

TEST(QorViewTitle, TitlesAndRedrawSourcesPerType) {
    QorViewEye named;
    named.found = true;
    named.name = "Cam";
    const QorViewEye missing;
    // The rows hold references, so both eyes must outlive the table. Types 8 and -1 expect an
    // empty name, yet the redraw source keeps its "2 : " prefix.
    const struct {
        int32_t type;
        const QorViewEye& eye;
        const char* title;
        const char* source;
    } cases[] = {
        {0, missing, "EMPTY", "2 : None"},
        {1, missing, "X-Y (Front)", "2 : X-Y (Front)"},
        {2, missing, "X-Z (Top)", "2 : X-Z (Top)"},
        {3, missing, "Z-Y (Side)", "2 : Z-Y (Side)"},
        {4, missing, "Ortho-Ball", "2 : Ortho-Ball"},
        {5, named, "Camera: Cam", "2 : Camera"},
        {5, missing, "Camera: ", "2 : Camera"},
        {6, named, "Spotlight: Cam", "2 : Spotlight"},
        {7, named, "Orbit: Cam", "2 : Orbit"},
        {7, missing, "Orbit: World Origin", "2 : Orbit"},
        {8, named, "", "2 : "},
        {-1, named, "", "2 : "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QorViewTitle::GetTitle(c.type, c.eye).ToStdString(), c.title) << c.type;
        EXPECT_EQ(QorViewTitle::GetRedrawSource(2, c.type).ToStdString(), c.source) << c.type;
    }
}

TEST(QorViewTitle, FrameRateKeepsThePreviousFigureForAZeroTime) {
    // Carried between the calls: 0.04 gives 1 / 0.04 = 25.0, which the zero and negative times
    // leave standing.
    double rate = 0.0;
    EXPECT_EQ(QorViewTitle::GetFrameText(0, 0.0, rate).ToStdString(), "0 (0.0 FPS)");
    EXPECT_EQ(QorViewTitle::GetFrameText(12, 0.04, rate).ToStdString(), "12 (25.0 FPS)");
    EXPECT_EQ(QorViewTitle::GetFrameText(13, 0.0, rate).ToStdString(), "13 (25.0 FPS)");
    EXPECT_EQ(QorViewTitle::GetFrameText(14, -1.0, rate).ToStdString(), "14 (25.0 FPS)");
}
