#pragma once

#include "core/QorColor.h"
#include "core/QorMessageClient.h"

#include <QStatusBar>

#include <array>

class CQorImagePreview;
class QLineEdit;
class QProgressBar;
class QorColorScheme;
class QorMessageManager;

// The main window's one-line bar: the last status text with a coloured light, a progress bar, the
// X, Y, Z, angle, scale and tool read-outs of the pointer over a view and "FOCUS" while a view has the keyboard
// focus. It is filled only through the bus (QOR_MESSAGE_SETUP and the status messages 0x1200 to
// 0x1207), acting only when bit 0 of the param is set. The data words point at values that live
// only for the call: they are copied, and shown on the interface thread at its next paint (a paint
// inside the send would flush the whole window, and with it every view waiting for a paint).
class CQorEditStatusBar : public QStatusBar, public QorMessageClient {
    Q_OBJECT
public:
    enum Kind : int32_t { kReady, kBusy, kInformation, kWarning, kError, kKindCount };
    // The colour scheme element of the Ready light; the other kinds follow it.
    static constexpr int kFirstLightElement = 14;
    enum Field : int { kX, kY, kZ, kAngle, kScale, kTool, kFieldCount };

    // Joins the bus (when given) for its whole life; the bus must outlive it. The light's colours
    // come from the scheme (the global engine object's when none is given).
    explicit CQorEditStatusBar(QorMessageManager* bus, QWidget* parent = nullptr,
                               const QorColorScheme* scheme = nullptr);
    ~CQorEditStatusBar() override;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditStatusBar"; }

    // Halves away from zero to hundredths.
    static double RoundReadout(double value);

    QString GetText() const;
    int32_t GetKind() const { return kind_; }
    QorColor GetLightColor() const { return lightColor_; }
    CQorImagePreview* GetLight() const { return light_; }
    int GetProgress() const;
    double GetValue(Field field) const { return values_[static_cast<size_t>(field)]; }
    // The text a read-out field shows.
    QString GetFieldText(Field field) const;
    QString GetFocusText() const;

private:
    // A status message with its value copied out of the sender's memory.
    struct Update {
        int32_t id = 0;
        QString text;
        int32_t number = 0;
        std::array<double, 3> values{};
    };
    void Apply(const Update& update);
    void FillLight();
    void RefreshFields();
    QorColor KindColor(int32_t kind) const;

    QorMessageManager* bus_ = nullptr;
    const QorColorScheme* scheme_ = nullptr;
    QLineEdit* text_ = nullptr;
    CQorImagePreview* light_ = nullptr;
    QProgressBar* progress_ = nullptr;
    std::array<QLineEdit*, kFieldCount> fields_{};
    QLineEdit* focus_ = nullptr;
    QString status_ = QStringLiteral("Ready");
    std::array<double, kFieldCount> values_{};
    QString focusText_;
    int32_t kind_ = kReady;
    QorColor lightColor_;
};
