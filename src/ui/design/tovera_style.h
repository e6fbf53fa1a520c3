#pragma once

#include <QProxyStyle>

namespace tovera {

// The application style: Fusion, with the check boxes and radio buttons of the
// design drawn here, since a style sheet cannot draw a check mark without image
// files. Colours come from the palette in force when drawn.
class ToveraStyle : public QProxyStyle {
    Q_OBJECT
public:
    ToveraStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

}  // namespace tovera
