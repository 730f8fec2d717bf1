#pragma once

#include "core/QorControlExchange.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>

class QWidget;

// The interface side of a panel's data exchange: the controls are the panel's widgets that carry
// the id in their "controlId" property (or the control object given to the attach call). Text is
// read and written in the C locale; only finite numbers are taken, integers without overflow. A
// text that is not such a number leaves the value as it was and is remembered, so that the host
// can name the field to the user. Every attach colours a parameter control by its key state.
class QorQtControlExchange : public QorControlExchange {
public:
    // Key-state colours of parameter controls; the text is black.
    static const QColor kNoKey;
    static const QColor kKeyNow;
    static const QColor kKeysElsewhere;

    // only: a reading pass that takes the control of that id alone (0: every control).
    QorQtControlExchange(QWidget& panel, bool reading, int32_t only = 0);

    static QColor KeyStateColor(const QorController& controller);

    void AttachEdit(int32_t id, QorParameterControl* control, QorController* controller, bool unclamped) override;
    void AttachCheck(int32_t id, QorParameterControl* control, QorController* controller) override;
    void AttachSlider(int32_t id, QorParameterControl* control) override;

    void ExchangeInt(int32_t id, int32_t& value) override;
    void ExchangeFloat(int32_t id, float& value) override;
    void ExchangeDouble(int32_t id, double& value) override;
    void ExchangeBool(int32_t id, uint8_t& value) override;
    bool Takes(int32_t id) const override { return only_ == 0 || id == only_; }

    // The first control whose text was not a number this exchange could take: its id (0 when
    // none) and its widget.
    bool HasFailed() const { return failedId_ != 0; }
    int32_t GetFailedControl() const { return failedId_; }
    QWidget* GetFailedWidget() const { return failedWidget_; }

    // Plain helpers for the panels' own fields.
    static bool ParseInt(const QString& text, int32_t& value);
    static bool ParseDouble(const QString& text, double& value);
    static QString FormatFloat(float value);
    static QString FormatDouble(double value);

private:
    QWidget* Find(int32_t id);
    void Attach(int32_t id, QorParameterControl* control, QorController* controller, bool colour);
    QString ReadText(QWidget* widget) const;
    void WriteText(QWidget* widget, const QString& text);
    void Fail(int32_t id, QWidget* widget);

    QWidget& panel_;
    std::map<int32_t, QPointer<QWidget>> widgets_;
    int32_t failedId_ = 0;
    QPointer<QWidget> failedWidget_;
    int32_t only_ = 0;
};
