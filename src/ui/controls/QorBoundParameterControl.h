#pragma once

#include "core/QorControlExchange.h"

#include <QColor>

class QorController;

// The part every parameter-bound widget shares: the controller it shows and the link between
// the two lifetimes. A controller keeps raw pointers to its controls and reaches them when a
// change of its keys is undone, so a control that goes unbinds itself, and a controller that
// goes makes its controls forget it.
class QorBoundParameterControl : public QorParameterControl {
public:
    QorBoundParameterControl() = default;
    ~QorBoundParameterControl() override;

    void SetController(QorController* controller) override;
    void ControllerDestroyed(const QorController* controller) override;
    QorController* GetController() const { return controller_; }

    // The key-state colours an exchange gives; a control without a background ignores them.
    virtual void SetBackColor(const QColor& color);
    virtual void SetTextColor(const QColor& color);

private:
    void Detach();

    QorController* controller_ = nullptr;
};
