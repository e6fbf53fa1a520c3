#pragma once

#include <QAbstractAnimation>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

class QMouseEvent;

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
    // How the sheet comes and goes: a popover fades in with its page, a side
    // panel slides in from the window's end edge, a bottom sheet also closes
    // when dragged down beyond half its height.
    enum class Motion { fadeIn, slideFromEnd, bottomSheet };

    SheetOverlay(QWidget* window, QWidget* sheet, QColor backdrop, Place place, Motion motion);

    QWidget* sheet() const noexcept { return sheet_; }
    // The entrance running now, none once it has ended (or for a bottom sheet).
    QAbstractAnimation* entrance() const noexcept { return entrance_; }
    void close();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    void enter(Motion motion);
    // The bottom sheet follows a downward drag; let go, it closes or settles back.
    bool dragged(QMouseEvent* event);

    QWidget* sheet_;
    QColor backdrop_;
    Place place_;
    Motion motion_;
    bool closing_ = false;
    QPointer<QAbstractAnimation> entrance_;
    std::optional<int> dragFrom_;
};

// Closes the overlay once `asker` is destroyed: a sheet opened over the window
// for one part of it does not outlive that part, nor keep the scanner from the
// part that comes next.
void closeWhenGone(SheetOverlay* overlay, const QObject* asker);

// Completes once the overlay has closed or gone away.
QCoro::Task<void> overlayClosed(SheetOverlay* overlay);

// The colour of the backdrop behind modal sheets: 0xFF090B12 at 40 %.
QColor sheetBackdrop();

}  // namespace tovera
