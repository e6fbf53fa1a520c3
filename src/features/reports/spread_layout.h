#pragma once

#include <vector>

#include "ui/controls/height_for_width_layout.h"

namespace tovera {

// A wrap of two items spread apart: the first at the start and the second at
// the end of one run when both fit `itemGap` apart, else each on a run of its
// own, `runGap` apart.
class SpreadLayout : public HeightForWidthLayout {
public:
    SpreadLayout(QWidget* parent, int itemGap, int runGap);

    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    int arrange(const QRect& rect, bool place) const override;

private:
    std::vector<QLayoutItem*> shown() const;

    int itemGap_;
    int runGap_;
};

}  // namespace tovera
