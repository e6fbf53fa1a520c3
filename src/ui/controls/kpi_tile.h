#pragma once

#include <optional>

#include "ui/controls/tovera_panel.h"
#include "ui/design/tv_tone.h"

namespace tovera {

class FittedText;
class TextView;

// A figure tile: the figure large, shrunk to fit, its colour telling the tone
// (green for ok, accent for warn, red for error, main text otherwise), and its
// label under it.
class KpiTile : public ToveraPanel {
    Q_OBJECT
public:
    KpiTile(const QString& value, const QString& label, std::optional<TvTone> tone = std::nullopt,
            QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setLabel(const QString& label);
    void setTone(std::optional<TvTone> tone);
    // The figure's text size, 28 unless set.
    void setValueSize(qreal size);
    void setValueKey(const QString& key);
    // The reading direction of the figure; none follows the page.
    void setValueDirection(std::optional<Qt::LayoutDirection> direction);

    FittedText* value() const noexcept { return value_; }

private:
    FittedText* value_;
    TextView* label_;
    qreal valueSize_ = 28;
    std::optional<TvTone> tone_;
};

}  // namespace tovera
