#pragma once

#include <QMenuBar>

class QAction;

// A window's menu bar. After Alt and a title's letter, or once a menu of it closes by Escape, Qt's bar
// holds the keyboard with one title current: a letter opens a menu, the arrows walk the titles, Escape
// gives the keyboard back. Some styles (the Fusion style among them) draw a title highlighted only while
// its menu is open, so nothing showed why a letter opened a menu: this bar draws the title that holds
// the keyboard as an open one.
class CQorMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit CQorMenuBar(QWidget* parent = nullptr);

    // The title current while the bar holds the keyboard with none of its menus open; null otherwise.
    QAction* HeldTitle() const;

    // Gives the keyboard back to the widget that had it before the bar took it, as a second Escape does;
    // nothing when the bar does not hold it.
    void ReleaseKeyboard();

protected:
    void paintEvent(QPaintEvent* event) override;
};
