/*
 * Shows a label and figure above a thin track that is filled in proportion to a percentage. Both
 * the constructor and later updates go through set(), which derives the rounded text, a fill from
 * 0 to 1 and integer weights, and hands the last two to the track for painting. The text is not
 * clamped but the fill is, so 130 percent reads "130%" over a full track.
 */
#include "features/reports/views/share_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera {

// The 8 px track and its fill, from the reading start.
class ShareBar::Track : public QWidget {
public:
    explicit Track(QWidget* parent) : QWidget(parent) {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        onLookChanged(this, [this] { update(); });
    }

    // Without parts the fill is one brand block; parts all at 0 or below leave the track empty.
    void set(double fill, bool parted, std::vector<std::pair<int, QColor>> segments) {
        fill_ = fill;
        parted_ = parted;
        segments_ = std::move(segments);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(track, colours.softNeutral);
        if (fill_ <= 0) return;
        // The segments are plain rectangles; the clip gives them the track's rounded ends.
        painter.setClipPath(track);
        const double filled = width() * fill_;
        const bool rtl = isRightToLeft();
        // Turns a distance from the reading start into a rectangle. On a 200 px track, 30 px
        // starting at 50 begins at x = 50 left to right and at 200 - 50 - 30 = 120 right to left.
        const auto box = [&](double from, double length) {
            return QRectF(rtl ? width() - from - length : from, 0, length, height());
        };
        if (!parted_) {
            QPainterPath block;
            block.addRoundedRect(box(0, filled), 4, 4);
            painter.fillPath(block, colours.brand);
            return;
        }
        // Dividing by the actual sum lets the segments fill the stretch exactly, whatever the
        // weights add up to: 750 and 250 over 80 px give 60 and 20. With no segments the sum is 0,
        // but the loop then never divides by it.
        int total = 0;
        for (const auto& segment : segments_) total += segment.first;
        double at = 0;
        for (const auto& [weight, colour] : segments_) {
            const double length = filled * weight / total;
            painter.fillRect(box(at, length), colour);
            at += length;
        }
    }

private:
    double fill_ = 0;
    bool parted_ = false;
    std::vector<std::pair<int, QColor>> segments_;
};

ShareBar::ShareBar(const QString& label, const QString& valueText, double percent, std::vector<SharePart> parts,
                   QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    label_ = new TextView(QString(), {.size = 14, .weight = QFont::Medium}, this);
    figure_ = new TextView(QString(), {.size = 14, .weight = QFont::DemiBold}, this);
    row->addWidget(label_, 1);
    row->addWidget(figure_, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    column->addLayout(row);
    track_ = new Track(this);
    column->addWidget(track_);
    set(label, valueText, percent, std::move(parts));
}

void ShareBar::set(const QString& label, const QString& valueText, double percent, std::vector<SharePart> parts) {
    percent_ = percent;
    parts_ = std::move(parts);
    label_->setText(label);
    figure_->setText(figureText(valueText, percent));
    // Asks parts_ and not the filtered segments, so parts that are all 0 still count as split and
    // are not painted as one brand block. The parameter has been moved from by now.
    track_->set(filled(percent), !parts_.empty(), segments(parts_));
}

QString ShareBar::figure() const { return figure_->text(); }

QString ShareBar::figureText(const QString& valueText, double percent) {
    // Rounding an infinite or undefined number to an integer has no defined result, hence the
    // test. 12.5 becomes 13 and -12.5 becomes -13.
    const long long whole = std::isfinite(percent) ? std::llround(percent) : 0;
    return valueText + QStringLiteral(" (") + QString::number(whole) + QStringLiteral("%)");
}

double ShareBar::filled(double percent) {
    // Needed before the clamp, because NaN compares false with both bounds and would not be
    // brought into range.
    if (std::isnan(percent)) return 0;
    return std::clamp(percent, 0.0, 100.0) / 100;
}

std::vector<std::pair<int, QColor>> ShareBar::segments(const std::vector<SharePart>& parts) {
    std::vector<std::pair<int, QColor>> shown;
    for (const SharePart& part : parts) {
        // A fraction of 0.0004 would round to weight 0 and vanish; the minimum of 1 keeps a small
        // branch in the bar.
        if (part.fraction > 0) shown.emplace_back(std::max(1, static_cast<int>(std::lround(part.fraction * 1000))), part.color);
    }
    return shown;
}

}  // namespace tovera
