#pragma once

// A four-component double vector. w is 1 for a point and 0 for a direction; only a matrix
// transform reads it. Operations work on x, y, z and take w from their first operand.
class QorVector {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;

    QorVector() = default;
    QorVector(double x_, double y_, double z_) : x(x_), y(y_), z(z_), w(0.0) {}
    QorVector(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}

    static QorVector Add(const QorVector& a, const QorVector& b);
    static QorVector Subtract(const QorVector& a, const QorVector& b);
    static QorVector Negate(const QorVector& a);
    static QorVector Scale(const QorVector& a, double s);
    static QorVector MultiplyComponents(const QorVector& a, const QorVector& b);
    // Division by zero follows floating-point rules; callers that can meet it check first.
    static QorVector DivideComponents(const QorVector& a, const QorVector& b);
    static QorVector Divide(const QorVector& a, double s);
    // a × b, w = 0.
    static QorVector Cross(const QorVector& a, const QorVector& b);
    // x, y, z only.
    static double Dot(const QorVector& a, const QorVector& b);

    void AddTo(const QorVector& b);
    double Length() const;
    // w kept; a vector of length exactly 0 gives all four components 0.
    QorVector Normalized() const;
};
