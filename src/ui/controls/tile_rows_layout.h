#pragma once

#include <functional>

#include "ui/controls/height_for_width_layout.h"

namespace tovera {

// Tiles in rows of equal cells, `gap` apart both ways, as many per row as
// `columns` gives for the width and the number of tiles. A short last row
// leaves its cells empty, so every tile has one width; every tile of a row is
// as tall as the tallest.
class TileRowsLayout : public HeightForWidthLayout {
public:
    using Columns = std::function<int(int width, int tiles)>;

    TileRowsLayout(QWidget* parent, int gap, Columns columns);

    QSize sizeHint() const override;
    // Heights follow the width (heightForWidth); the least size is the least tile's.
    QSize minimumSize() const override;

protected:
    int arrange(const QRect& rect, bool place) const override;

private:
    int gap_;
    Columns columns_;
};

}  // namespace tovera
