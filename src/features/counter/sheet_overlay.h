#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

namespace tovera {

// Where a popover goes beside the control that asked for it, in page
// coordinates: 16 px from the window edges, 4 px from the anchor, 12 px in
// from the anchor's start edge, at most 560 px wide.
struct PopoverLayout {
    std::optional<QRectF> anchor;
    bool rtl = false;

    bool opensBelow(const QSizeF& page) const;
    // The width the popover takes and the greatest height it may have.
    QSizeF constraintsFor(const QSizeF& page) const;
    QPointF positionFor(const QSizeF& page, const QSizeF& child) const;
    bool shouldRelayout(const PopoverLayout& previous) const;
};

// A sheet over its window, inside the window: a backdrop that closes it on a
// tap and the sheet placed by a rule. Closing deletes it.
class SheetOverlay : public QWidget {
    Q_OBJECT
public:
    using Place = std::function<QRect(const QSize& window, QWidget& sheet)>;

    SheetOverlay(QWidget* window, QWidget* sheet, QColor backdrop, Place place);

    QWidget* sheet() const noexcept { return sheet_; }
    void close();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    QWidget* sheet_;
    QColor backdrop_;
    Place place_;
    bool closing_ = false;
};

// Completes once the overlay has closed or gone away.
QCoro::Task<void> overlayClosed(SheetOverlay* overlay);

// The colour of the backdrop behind modal sheets: 0xFF090B12 at 40 %.
QColor sheetBackdrop();

}  // namespace tovera
