#include "dialogs/debug/CQorEditAbout.h"

#include <QtGlobal>

#include <QColor>
#include <QDialogButtonBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kVersion = "0.1";

// The product's picture, drawn rather than shipped as a file.
QPixmap AboutPicture() {
    QPixmap picture(96, 96);
    // A new pixmap starts with undefined content. The transparent fill clears it and lets the
    // dialog show through around the disc.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 96, 96);
    shade.setColorAt(0.0, QColor(90, 140, 220));
    shade.setColorAt(1.0, QColor(30, 50, 110));
    painter.setBrush(shade);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(8, 8, 80, 80);
    // Text is drawn with the pen, which was switched off for the disc, so the letter would not
    // appear without this line.
    painter.setPen(QColor(240, 240, 240));
    QFont font = painter.font();
    font.setPointSize(36);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("V"));
    return picture;
}

} // namespace

const std::vector<CQorEditAbout::Library>& CQorEditAbout::Libraries() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<Library> libraries = {
        {"Qt", "Copyright (C) The Qt Company Ltd. Used under the GNU Lesser General Public License v3."},
        {"zlib", "Copyright (C) 1995-2024 Jean-loup Gailly and Mark Adler."},
        {"libpng", "Copyright (c) 1995-2024 The PNG Reference Library Authors. PNG Reference Library License v2."},
        {"libjpeg", "This software is based in part on the work of the Independent JPEG Group."},
        {"libtiff", "Copyright (c) 1988-1997 Sam Leffler, Copyright (c) 1991-1997 Silicon Graphics, Inc."},
        {"giflib", "Copyright (c) 1997 Eric S. Raymond and the giflib contributors. MIT License."},
        {"OpenEXR with Imath", "Copyright Contributors to the OpenEXR Project. BSD-3-Clause License."},
        {"FFmpeg", "This software uses libraries from the FFmpeg project under the LGPLv2.1."},
        {"libzip", "Copyright (C) 1999-2024 Dieter Baron and Thomas Klausner. BSD-3-Clause License."},
        {"fontconfig", "Copyright (C) 2000-2007 Keith Packard and others. MIT-style License."},
        {"GLU", "SGI Free Software License B (Version 2.0)."},
        {"X11", "Copyright The Open Group and the X.Org Foundation. MIT/X Consortium License."},
    };
    return libraries;
}

// qVersion gives the version of the Qt library loaded at run time, which can differ from the one
// compiled against.
CQorEditAbout::CQorEditAbout(QWidget* parent)
    : QDialog(parent),
      version_(new QLabel(QStringLiteral("Vantor version %1 (Qt %2)").arg(QLatin1String(kVersion), QLatin1String(qVersion())),
                          this)),
      libraries_(new QGroupBox(QStringLiteral("Custom controls used by this software"), this)) {
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* picture = new QLabel(this);
    picture->setPixmap(AboutPicture());
    auto* notice = new QLabel(QStringLiteral("Copyright (C) The Vantor developers. All rights reserved."), this);

    // This layout and the next have no parent yet; adding them to an outer layout hands over their
    // ownership.
    auto* texts = new QVBoxLayout;
    texts->addWidget(version_);
    texts->addWidget(notice);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(texts, 1);

    auto* list = new QVBoxLayout(libraries_);
    for (const Library& library : Libraries()) {
        // The bold tag makes the label read its text as rich text, so name and notice are escaped
        // to show characters such as "&" literally. Both markers are filled in one call, so a "%2"
        // inside a name would not be replaced.
        auto* line = new QLabel(QStringLiteral("<b>%1</b>: %2").arg(QString::fromUtf8(library.name).toHtmlEscaped(),
                                                                    QString::fromUtf8(library.notice).toHtmlEscaped()),
                                libraries_);
        // Without wrapping, the longest notice would set the dialog's width.
        line->setWordWrap(true);
        list->addWidget(line);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(libraries_);
    layout->addWidget(buttons);
}
