#pragma once

#include <functional>

#include "ui/design/tv_button.h"

namespace tovera {

class TextView;

// A report toolbar's choice: an outlined button of exactly `width` pixels
// showing its current label, cut with an ellipsis, and a drop-down mark.
// Without an action it is disabled.
class FilterButton : public TvButton {
    Q_OBJECT
public:
    FilterButton(const QString& label, std::function<void()> onPressed, int width, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const;
    void setOnPressed(std::function<void()> onPressed);

private:
    TextView* label_;
    std::function<void()> onPressed_;
};

}  // namespace tovera
