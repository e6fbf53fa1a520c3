#pragma once

#include <QWidget>

namespace tovera {

// The product logo of the theme in force, `width` wide, as tall as the
// image's proportions make it.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogo(int width, QWidget* parent = nullptr);

    void setLogoWidth(int width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QString imagePath(bool dark);
    void reload();

    int width_;
    QPixmap image_;
};

}  // namespace tovera
