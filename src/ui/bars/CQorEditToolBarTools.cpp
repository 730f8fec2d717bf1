/*
 * Fills a one-section tool bar with buttons that each run a fixed script line. The constructor
 * turns every row of Rows into a button whose click hands its line to the script manager, then
 * adds the section and joins the bus. The only message it answers is the refresh, with a repaint.
 */
#include "ui/bars/CQorEditToolBarTools.h"

#include "command/QorScriptManager.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "ui/bars/QorToolBarIcons.h"
#include "ui/controls/CQorPushButton.h"

const std::array<CQorEditToolBarTools::Row, CQorEditToolBarTools::kButtonCount>& CQorEditToolBarTools::Rows() {
    // The array's size is kButtonCount, so a fifth row does not compile until that is raised, and
    // raising it without adding a row leaves null strings.
    static const std::array<Row, kButtonCount> rows = {{
        {"Shaders Editor", "windowshader", "shader"},
        {"Animation Editor", "windowanimation", "animation"},
        {"Outliner", "windowoutliner", "outliner"},
        {"Script Editor", "windowscript", "script"},
    }};
    return rows;
}

CQorEditToolBarTools::CQorEditToolBarTools(QorGlobal& global, QWidget* parent)
    : CQorDialogToolBar(true, parent), global_(global) {
    setObjectName(QStringLiteral("CQorEditToolBarTools"));
    auto* section = new QorDialogToolBarSection(QStringLiteral("Tools"), true);
    for (const Row& row : Rows()) {
        auto* button = new CQorPushButton(QString(), this);
        const QString tooltip = QString::fromLatin1(row.tooltip);
        button->setObjectName(tooltip);
        button->setToolTip(tooltip);
        button->setFixedSize(kButtonSize);
        button->setIconSize(kButtonSize - QSize(4, 4));
        button->setIcon(QorToolBarIcons::ButtonIcon(QString::fromLatin1(row.icon)));
        // The handler captures its own copy of the line, so it does not depend on the loop's
        // variables.
        const QorString line(row.line);
        connect(button, &CQorPushButton::clicked, this, [this, line] { global_.GetScriptManager().Execute(line); });
        section->AddControl(button);
        buttons_.push_back(button);
    }
    AddSection(section);
    global_.GetBus().AddClient(this);
}

CQorEditToolBarTools::~CQorEditToolBarTools() {
    global_.GetBus().RemoveClient(this);
    // Deleting a child widget takes it off its parent's list, so QWidget's destructor does not
    // delete these a second time.
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it)
        delete *it;
}

CQorPushButton* CQorEditToolBarTools::GetButton(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size()))
        return nullptr;
    return buttons_[static_cast<size_t>(index)];
}

int CQorEditToolBarTools::OnMessage(int32_t id, int32_t, intptr_t) {
    if (id != QOR_MESSAGE_UI_REFRESH)
        return 0;
    update();
    return 1;
}
