#pragma once

#include "ui/controls/height_for_width_layout.h"

namespace tovera {

// Holds one item at most `maximumWidth` wide, at the start edge or centred,
// and is as tall as the item needs at the width it gets. Box layouts ask an
// aligned or fixed-width item for its height at the whole width they have,
// which cuts a wrapped text's last line; this asks at the item's own width.
class CappedWidthLayout : public HeightForWidthLayout {
public:
    CappedWidthLayout(QWidget* parent, int maximumWidth, bool centred);

    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    int arrange(const QRect& rect, bool place) const override;

private:
    int maximumWidth_;
    bool centred_;
};

// A holder of `child` capped at `maximumWidth` in the width its layout gives it.
QWidget* cappedWidth(QWidget* child, int maximumWidth, bool centred);

}  // namespace tovera
