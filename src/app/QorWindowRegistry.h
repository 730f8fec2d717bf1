#pragma once

#include "commands/QorCommandWindow.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>

class QDialog;
class QWidget;
class QorSceneTool;

// The windows behind the window words (QorWindowWords), each made by an opener its window's code
// registers, parented to the main window so that it never falls behind it. Modal ones run through
// QorModalRunner and are deleted after; a single-instance window deletes itself when closed and a
// repeated word brings it forward while it is open.
class QorWindowRegistry {
public:
    using Opener = std::function<QWidget*(QWidget* parent)>;
    using ToolOpener = std::function<QDialog*(QorSceneTool& tool, QWidget* parent)>;

    explicit QorWindowRegistry(QWidget* mainWindow) : main_(mainWindow) {}

    // A later registration of a word replaces the earlier one.
    void Register(int32_t wordId, Opener opener) { openers_[wordId] = std::move(opener); }
    void RegisterTool(int32_t wordId, ToolOpener opener) { tools_[wordId] = std::move(opener); }

    QorWindowAnswer Open(int32_t wordId);
    QorWindowAnswer RunTool(int32_t wordId, QorSceneTool& tool);
    // The single-instance window of the word while it is open, else null.
    QWidget* GetOpen(int32_t wordId) const;

private:
    QWidget* main_;
    std::map<int32_t, Opener> openers_;
    std::map<int32_t, ToolOpener> tools_;
    std::map<int32_t, QPointer<QWidget>> open_;
};
