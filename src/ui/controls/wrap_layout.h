#pragma once

#include "ui/controls/height_for_width_layout.h"

namespace tovera {

// The visible items in rows from the start edge, `gap` apart both ways.
class WrapLayout : public HeightForWidthLayout {
public:
    WrapLayout(QWidget* parent, int gap);

    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    int arrange(const QRect& rect, bool place) const override;

private:
    int gap_;
};

}  // namespace tovera
