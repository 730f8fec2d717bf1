#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QProgressBar;
class QPushButton;

// A modeless progress window for a long operation: "<title> NN% Done", a bar, a line of text and
// Cancel. The operation sets the fraction and text directly and polls IsCancelRequested; the
// window never closes itself on Cancel, the operation closes it when it stops.
class CQorEditProgressBar : public QDialog {
    Q_OBJECT

public:
    static constexpr int kBarRange = 1000;

    explicit CQorEditProgressBar(const QString& title, QWidget* parent = nullptr);

    // Must come before the window is shown to take effect on the button at once; later it
    // enables or disables Cancel as well.
    void SetCancelAllowed(bool allowed);
    bool IsCancelAllowed() const { return cancelAllowed_; }
    bool IsCancelRequested() const { return cancelRequested_; }

    // Clamped to 0..1, so a caller overshooting never shows more than 100 per cent.
    void SetFraction(double fraction);
    double GetFraction() const { return fraction_; }
    void SetText(const QString& text);
    const QString& GetText() const { return text_; }

    QProgressBar* GetBar() const { return bar_; }
    QLineEdit* GetMessageEdit() const { return message_; }
    QPushButton* GetCancelButton() const { return cancel_; }

private:
    void RequestCancel();

    QString title_;
    QString text_;
    double fraction_ = 0.0;
    bool cancelAllowed_ = true;
    bool cancelRequested_ = false;
    QProgressBar* bar_;
    QLineEdit* message_;
    QPushButton* cancel_;
};
