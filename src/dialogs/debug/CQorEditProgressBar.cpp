/*
 * Shows a running operation's progress and carries the user's wish to cancel back to it. Fraction
 * and text come in through the setters; the only answer is a flag set by RequestCancel, which
 * nothing in the class clears again.
 */
#include "dialogs/debug/CQorEditProgressBar.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CQorEditProgressBar::CQorEditProgressBar(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Tool), title_(title), bar_(new QProgressBar(this)), message_(new QLineEdit(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setModal(false);
    setWindowTitle(title_);
    bar_->setRange(0, kBarRange);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    message_->setReadOnly(true);
    // Enter must not reach Cancel by accident: only a deliberate press cancels.
    cancel_->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    layout->addWidget(message_);
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &CQorEditProgressBar::RequestCancel);
    cancel_->setFocus();
}

// Withdrawing permission does not undo a request already made.
void CQorEditProgressBar::SetCancelAllowed(bool allowed) {
    cancelAllowed_ = allowed;
    cancel_->setEnabled(allowed);
}

void CQorEditProgressBar::SetFraction(double fraction) {
    fraction_ = std::clamp(fraction, 0.0, 1.0); // NaN stays NaN through clamp: treat it as 0
    // Written as a negation because every comparison with NaN is false.
    if (!(fraction_ >= 0.0))
        fraction_ = 0.0;
    // Both casts cut off: 0.9996 gives 999 on the bar and 99% in the title.
    bar_->setValue(static_cast<int>(fraction_ * kBarRange));
    setWindowTitle(QStringLiteral("%1 %2% Done").arg(title_).arg(static_cast<int>(fraction_ * 100.0)));
}

void CQorEditProgressBar::SetText(const QString& text) {
    text_ = text;
    message_->setText(text);
    // Paints at once, so the text appears even while the operation keeps the event loop waiting.
    message_->repaint();
}

void CQorEditProgressBar::RequestCancel() {
    if (cancelAllowed_)
        cancelRequested_ = true;
}
