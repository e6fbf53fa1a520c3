#pragma once

#include <QWidget>

#include "ui/design/tovera_colors.h"

namespace tovera {

// One icon of the Material icon font, addressed by its glyph name
// ("storefront"), drawn square at `size` logical pixels in a colour of the
// design. Icons keep their size when text is enlarged.
class IconGlyph : public QWidget {
    Q_OBJECT
public:
    enum class Form { rounded, outlined };

    IconGlyph(const QString& name, int size, TvColor color, Form form = Form::outlined, QWidget* parent = nullptr);

    const QString& name() const noexcept { return name_; }
    void setName(const QString& name);
    const TvColor& color() const noexcept { return color_; }
    void setColor(TvColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    int size_;
    TvColor color_;
    Form form_;
};

}  // namespace tovera
