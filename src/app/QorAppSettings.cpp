/*
 * Names the settings file and opens it; each Open makes a new QSettings that the caller owns.
 */
#include "app/QorAppSettings.h"

#include "platform/QorPaths.h"

QString QorAppSettings::FilePath() {
    return QString::fromStdString(QorPaths::ConfigFolder()) + QStringLiteral("/Vantor Settings.ini");
}

std::unique_ptr<QSettings> QorAppSettings::Open() {
    return std::make_unique<QSettings>(FilePath(), QSettings::IniFormat);
}
