#pragma once

#include <QWidget>

#include "ui/design/tovera_colors.h"

namespace tovera {

// The update glyph: an arrow down into an open tray, stroked on a grid of
// size/20, in a colour of the design.
class UpdateIcon : public QWidget {
    Q_OBJECT
public:
    UpdateIcon(int size, TvColor color, QWidget* parent = nullptr);

    const TvColor& color() const noexcept { return color_; }
    void setColor(TvColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    TvColor color_;
};

// The 36 px round badge before the update texts: the glyph at 20 px on the
// info tone's soft background in the brand colour, or, for attention, on the
// error tone's soft background in red.
class UpdateBadge : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBadge(bool attention = false, QWidget* parent = nullptr);

    bool attention() const noexcept { return attention_; }
    void setAttention(bool attention);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool attention_;
    UpdateIcon* icon_;
};

}  // namespace tovera
