#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class QComboBox;
class QLineEdit;

// The small modal dialogs that take a shader input's default value: the caller sets the value,
// runs the dialog through QorModalRunner and reads the value after OK; Cancel leaves the caller's
// value alone. Numbers are read in the C locale; text that is not a finite number in range keeps
// the dialog open.

// "FALSE" / "TRUE".
class CQorEditEnterBool : public QDialog {
    Q_OBJECT
public:
    static constexpr int32_t kList = 1718;
    explicit CQorEditEnterBool(QWidget* parent = nullptr);
    void SetValue(bool value);
    bool GetValue() const { return value_; }
    QComboBox* GetList() const { return list_; }

private:
    QComboBox* list_ = nullptr;
    bool value_ = false;
};

class CQorEditEnterInt : public QDialog {
    Q_OBJECT
public:
    static constexpr int32_t kEdit = 1007;
    explicit CQorEditEnterInt(QWidget* parent = nullptr);
    void SetValue(int32_t value);
    int32_t GetValue() const { return value_; }
    QLineEdit* GetEdit() const { return edit_; }
    // Reads the edit; stays open on text that is not a 32-bit integer.
    void accept() override;

private:
    QLineEdit* edit_ = nullptr;
    int32_t value_ = 0;
};

class CQorEditEnterFloat : public QDialog {
    Q_OBJECT
public:
    static constexpr int32_t kEdit = 1007;
    explicit CQorEditEnterFloat(QWidget* parent = nullptr);
    void SetValue(double value);
    double GetValue() const { return value_; }
    QLineEdit* GetEdit() const { return edit_; }
    void accept() override;

private:
    QLineEdit* edit_ = nullptr;
    double value_ = 0.0;
};

// x, y and z are edited; w is handed back as it was given.
class CQorEditEnterVector : public QDialog {
    Q_OBJECT
public:
    static constexpr int32_t kEditIds[3] = {1266, 1267, 1006};
    explicit CQorEditEnterVector(QWidget* parent = nullptr);
    void SetValue(double x, double y, double z, double w);
    void GetValue(double& x, double& y, double& z, double& w) const;
    QLineEdit* GetEdit(int32_t axis) const { return edits_[static_cast<size_t>(axis)]; }
    void accept() override;

private:
    std::array<QLineEdit*, 3> edits_{};
    std::array<double, 4> value_{0.0, 0.0, 0.0, 0.0};
};

namespace QorEnterValue {
// The C-locale reading of a value edit: false for text that is not a finite number, or (for the
// integer) not within 32 bits.
bool ParseDouble(const QString& text, double& value);
bool ParseInt(const QString& text, int32_t& value);
// The text a value edit starts with.
QString FormatDouble(double value);
} // namespace QorEnterValue
