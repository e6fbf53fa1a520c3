#pragma once

#include "ui/design/text_view.h"

class QCheckBox;

namespace tovera {

// The words of a tick box, beside it: they wrap in a narrow panel where the
// box's own text would be cut. A click on them ticks the box as on the box.
class TickWords final : public TextView {
    Q_OBJECT
public:
    TickWords(const QString& words, QCheckBox* box, const TvTextStyle& style = {}, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCheckBox* box_;
};

// The box at the top of its words' first line; the words are also its accessible name.
QWidget* tickRow(QCheckBox* box, const QString& words, const TvTextStyle& style = {.size = 14});

}  // namespace tovera
