/*
 * Lays a moving progress line over the top edge of a child widget. The child fills the layout,
 * while the line stays outside it and is placed by hand, so turning busy on or off never shifts
 * the child. Showing and hiding the line also starts and stops its animation.
 */
#include "ui/controls/busy_bar.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/controls/repainting_phase.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

constexpr int barHeight = 2;

// A `brand` segment running across a `softNeutral` track while shown.
class ProgressLine : public QWidget {
public:
    explicit ProgressLine(QWidget* parent) : QWidget(parent), run_(repaintingPhase(this, 1800)) {
        // Clicks on the line's strip go through to the child beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        onLookChanged(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.fillRect(rect(), colours.softNeutral);
        // The segment enters at the start edge and leaves at the end edge.
        const qreal phase = run_->currentValue().toReal();
        const qreal segment = width() * 0.4;
        // At width 100 the segment is 40 wide: phase 0 puts its left edge at -40, 0.5 at 30 and 1
        // at 100, so it is out of sight at both ends.
        const qreal left = -segment + (width() + segment) * phase;
        QRectF run(left, 0, segment, height());
        // Mirrors the run: a segment at -40 to 0 moves to 100 to 140.
        if (isRightToLeft()) run.moveLeft(width() - run.right());
        painter.fillRect(run, colours.brand);
    }
    void showEvent(QShowEvent*) override { run_->start(); }
    void hideEvent(QHideEvent*) override { run_->stop(); }

private:
    QVariantAnimation* run_;
};

}  // namespace

BusyBar::BusyBar(QWidget* child, bool busy, QWidget* parent) : QWidget(parent), bar_(new ProgressLine(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    setBusy(busy);
}

void BusyBar::setBusy(bool busy) {
    bar_->setVisible(busy);
    // The child joins this widget after the line was created and would otherwise cover it.
    if (busy) bar_->raise();
}

void BusyBar::setBarKey(const QString& key) { bar_->setObjectName(key); }

void BusyBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    bar_->setGeometry(0, 0, width(), barHeight);
}

}  // namespace tovera
