// The About window: its title, version line and the acknowledgement of every library the build
// links.

#include "dialogs/debug/CQorEditAbout.h"

#include "ui/QorModalRunner.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

TEST(CQorEditAboutTest, TitleVersionAndEveryLinkedLibraryAreShown) {
    CQorEditAbout dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About \"Vantor\""));
    EXPECT_TRUE(dialog.GetVersionLabel()->text().startsWith(QStringLiteral("Vantor version ")));
    QGroupBox* group = dialog.GetLibrariesGroup();
    EXPECT_EQ(group->title(), QStringLiteral("Custom controls used by this software"));
    // The lines are joined so that the search does not depend on their order or on which label
    // holds a library.
    QString all;
    for (QLabel* line : group->findChildren<QLabel*>())
        all += line->text() + '\n';
    for (const char* name : {"Qt", "zlib", "libpng", "libjpeg", "libtiff", "giflib", "OpenEXR with Imath", "FFmpeg",
                             "libzip", "fontconfig", "GLU", "X11"}) {
        // The name has to stand in bold with a colon, as the heading of its own entry. A library
        // merely mentioned in another's notice does not count.
        EXPECT_TRUE(all.contains(QStringLiteral("<b>%1</b>: ").arg(QLatin1String(name)))) << name;
    }
    // Runs over the dialog's own table, so an entry added there without a notice fails even if the
    // list above does not name it.
    for (const CQorEditAbout::Library& library : CQorEditAbout::Libraries())
        EXPECT_GT(std::string(library.notice).size(), 10u) << library.name;
}

TEST(CQorEditAboutTest, OkClosesThroughTheRunner) {
    CQorEditAbout dialog;
    // Takes the place of the modal loop, which would wait for a user. It shows the dialog, clicks
    // OK and hands the result back to Run.
    QorModalRunner::ScopedHandler handler([](QDialog& shown) {
        shown.show();
        auto* box = shown.findChild<QDialogButtonBox*>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return shown.result();
    });
    EXPECT_EQ(QorModalRunner::Run(dialog), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
