#pragma once

#include <QWidget>

#include "ui/design/tovera_colors.h"

namespace tovera {

// A box filled edge to edge with one colour of the design, its corners
// rounded at `radius`; repainted when the look changes. Children are laid out
// by whoever builds it.
class FilledBox : public QWidget {
public:
    FilledBox(TvColor fill, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TvColor fill_;
    qreal radius_;
};

}  // namespace tovera
