#pragma once

#include "raster/QorViewPrimitives.h"

#include <functional>

class QorViewMath;

// The view's primitives drawn into its software picture with the rasteriser. World points behind the
// camera are dropped: a line with one end behind it is not drawn at all.
class QorSoftwarePrimitives : public QorViewPrimitives {
public:
    using StatusPoster = std::function<void(const QorString& text, int32_t kind)>;

    // The buffer (width × height pixels, rows top first) and the maths must outlive the object.
    QorSoftwarePrimitives(uint32_t* pixels, int32_t width, int32_t height, const QorViewMath& math,
                          StatusPoster status = {})
        : pixels_(pixels), width_(width), height_(height), math_(math), status_(std::move(status)) {}

    bool IsCommandPath() const override { return false; }
    void DrawPoint(double x, double y, double size, const QorColor& color) override;
    void DrawPointWorld(const QorVector& point, double size, const QorColor& color) override;
    void DrawLine(double x0, double y0, double x1, double y1, double width, bool dotted,
                  const QorColor& color) override;
    void DrawLineWorld(const QorVector& from, const QorVector& to, double width, bool dotted,
                       const QorColor& color) override;
    // Commands have no place in a picture.
    void AppendTransform(const QorMatrix&) override {}
    void AppendLineList(const std::vector<QorVector>&, const QorColor&, bool, bool) override {}
    void PostStatus(const QorString& text, int32_t kind) override {
        if (status_)
            status_(text, kind);
    }

private:
    uint32_t* pixels_;
    int32_t width_;
    int32_t height_;
    const QorViewMath& math_;
    StatusPoster status_;
};
