#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "ui/controls/tovera_panel.h"
#include "ui/design/tv_tone.h"

namespace tovera {

class TextView;
class TileFigure;

// A headline figure: its label over the value (26 px, left to right, in the
// tone's colour) followed by its unit, the two shrunk together to fit.
class ReportTile : public ToveraPanel {
    Q_OBJECT
public:
    ReportTile(const QString& label, const QString& value, const QString& unit,
               std::optional<TvTone> tone = std::nullopt, const QString& valueKey = {}, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setFigure(const QString& value, const QString& unit);
    void setTone(std::optional<TvTone> tone);
    TileFigure* figure() const noexcept { return figure_; }

private:
    TextView* label_;
    TileFigure* figure_;
};

// The line of a tile's value and unit on one baseline (the value carries the key).
class TileFigure : public QWidget {
    Q_OBJECT
public:
    TileFigure(const QString& value, const QString& unit, QWidget* parent = nullptr);

    const QString& value() const noexcept { return value_; }
    const QString& unit() const noexcept { return unit_; }
    void set(const QString& value, const QString& unit);
    void setTone(std::optional<TvTone> tone);
    // The factor the line is drawn at in the current width (1 when it fits).
    qreal fitScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal naturalWidth() const;

    QString value_;
    QString unit_;
    std::optional<TvTone> tone_;
};

// Tiles in rows of equal cells 16 px apart: `perRow` per row from 900 px (all
// in one row without it), two from 520 px, one below; every tile of a row as
// tall as its tallest.
class ReportTiles : public QWidget {
    Q_OBJECT
public:
    explicit ReportTiles(const std::vector<QWidget*>& tiles, std::optional<int> perRow = std::nullopt,
                         QWidget* parent = nullptr);

    static int perRowAt(int width, int tiles, std::optional<int> perRow);
};

}  // namespace tovera
