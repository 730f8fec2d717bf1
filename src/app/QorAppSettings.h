#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The interface's settings (the recent-file list, the crash report's support address): one INI
// file, "Vantor Settings.ini", in the configuration folder beside Vantor.config.
namespace QorAppSettings {

QString FilePath();
std::unique_ptr<QSettings> Open();

} // namespace QorAppSettings
