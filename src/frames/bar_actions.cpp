/*
 * Lays out a row of action widgets against its end and folds the last ones behind a "+N" chip when
 * the width runs out. A resize runs fold(), which measures the actions, lets keptIn() choose how
 * many stay and has place() position them. `kept_` splits `actions_` in two: those before it
 * belong to the row, the rest are folded. A click on the chip moves the folded widgets into a
 * panel over the whole window, and closePanel() moves them back, for which `kept_` must still have
 * the value the panel was opened with.
 */
#include "frames/bar_actions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "frames/status_chip_button.h"
#include "ui/controls/panel_shadow.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/window_overlay.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

QString moreLabel(int folded) { return QStringLiteral("+%1").arg(folded); }

}  // namespace

// A layer over the window while the folded actions show: their column on a
// panel under the chip that opened it; a press outside closes it.
class BarActions::FoldedPanel : public QWidget {
public:
    // `window` becomes the parent, so the layer can cover all of it and catch presses anywhere.
    // `chip` must be in the window's coordinates.
    FoldedPanel(QWidget* window, const std::vector<QWidget*>& folded, QRect chip, std::function<void()> close)
        : QWidget(window), close_(std::move(close)) {
        setObjectName(QStringLiteral("frame-actions-folded"));
        markWindowOverlay(*this);
        setGeometry(window->rect());
        box_ = new QWidget(this);
        auto* column = new QVBoxLayout(box_);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        for (QWidget* action : folded) {
            // Adding an action to the layout makes it a child of the box, so the panel owns it
            // until closePanel() takes it back. It was hidden while folded and has to be shown
            // explicitly.
            column->addWidget(action, 0, Qt::AlignLeading);
            action->show();
        }
        const QSize size = box_->sizeHint();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The panel lines up with the chip's leading edge. QRect::right() is the last pixel
        // inside, hence the + 1 in right-to-left reading.
        const int x = rtl ? chip.right() + 1 - size.width() : chip.left();
        // Keeps 8 px free at the window's sides: in a window 400 wide, a panel of 200 under a chip
        // at 350 moves to 400 - 8 - 200 = 192. The inner max keeps the upper bound from dropping
        // below 8, since std::clamp needs ordered bounds.
        box_->setGeometry(std::clamp(x, 8, std::max(8, width() - 8 - size.width())), chip.bottom() + 8, size.width(),
                          size.height());
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintPanelShape(painter, QRectF(box_->geometry()), 12, colours.surface, colours.line);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A press on the box's own margin also travels up to this handler, so the position has to
        // be checked.
        if (!box_->geometry().contains(event->position().toPoint())) close_();
    }

private:
    QWidget* box_;
    std::function<void()> close_;
};

BarActions::BarActions(std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), more_(new StatusChipButton(QStringLiteral("frame-actions-more"),
                                                                               moreLabel(0), TvTone::neutral, this)),
      kept_(static_cast<int>(actions_.size())) {
    setObjectName(QStringLiteral("frame-actions"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    more_->setAccessibleName(ToveraLanguage::tr(QStringLiteral("More"), QStringLiteral("المزيد")));
    more_->hide();
    connect(more_, &QAbstractButton::clicked, this, &BarActions::openPanel);
    for (QWidget* action : actions_) action->setParent(this);
}

// The open panel is a child of the window, not of this bar, and would otherwise outlive it with a
// callback to a bar that is gone.
BarActions::~BarActions() { delete panel_; }

// Each action counts with one gap in front, the first included. With widths 100, 80, 60, a chip of
// 40 and a width of 220: all three need 270; two need 200 + 50 = 250; one needs 110 + 50 = 160, so
// 1 stays. The chip is measured anew for each count because its label changes with it.
int BarActions::keptIn(int width, const std::vector<int>& widths, const std::function<int(int)>& moreWidth) {
    const int count = static_cast<int>(widths.size());
    int used = 0;
    for (const int each : widths) used += gap + each;
    // Fewer and fewer of the first, until they fit beside the chip of the rest.
    for (int kept = count; kept > 0; --kept) {
        if (used + (kept < count ? gap + moreWidth(count - kept) : 0) <= width) return kept;
        used -= gap + widths[kept - 1];
    }
    // No action fits. Whether the chip alone does is not checked here; fold() does that.
    return 0;
}

// Sums widths and gaps as keptIn() does, over folded actions too, so a bar given this width folds
// nothing. The chip's height counts even while it is hidden, so folding doesn't change the bar's
// height.
QSize BarActions::sizeHint() const {
    int width = 0;
    int height = more_->sizeHint().height();
    for (QWidget* action : actions_) {
        width += gap + action->sizeHint().width();
        height = std::max(height, action->sizeHint().height());
    }
    return {width, height};
}

// A minimum width of 0 lets a layout squeeze the bar below its actions, which is when folding sets
// in.
QSize BarActions::minimumSizeHint() const { return {0, sizeHint().height()}; }

QWidget* BarActions::foldedPanel() const { return panel_; }

void BarActions::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fold(event->size().width());
}

void BarActions::fold(int width) {
    std::vector<int> widths;
    for (QWidget* action : actions_) widths.push_back(action->sizeHint().width());
    // Measuring writes the label into the chip, so keptIn() can leave it at a count it tried and
    // rejected; the call in the setVisible line below sets the final one.
    const auto moreWidth = [this](int folded) {
        more_->chip()->setLabel(moreLabel(folded));
        return more_->sizeHint().width();
    };
    const int kept = keptIn(width, widths, moreWidth);
    // Must come before `kept_` changes: closePanel() uses the old value to find the actions that
    // sit in the panel.
    if (kept != kept_) closePanel();
    kept_ = kept;
    const int folded = foldedCount();
    more_->setText(moreLabel(folded));
    more_->setVisible(folded > 0 && gap + moreWidth(folded) <= width);
    for (int index = 0; index < static_cast<int>(actions_.size()); ++index) actions_[index]->setVisible(index < kept_);
    place();
}

// Against the row's end: the kept actions in their order, then the chip of the folded ones.
void BarActions::place() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int end = width();
    const auto put = [&](QWidget* widget) {
        const QSize size = widget->sizeHint();
        const int x = end - size.width();
        // `x` is worked out for left-to-right and mirrored here: in a bar 300 wide, a widget of 80
        // at x = 220 lands at 300 - 220 - 80 = 0.
        widget->setGeometry(rtl ? width() - x - size.width() : x, (height() - size.height()) / 2, size.width(),
                            size.height());
        end = x - gap;
    };
    if (more_->isVisible()) put(more_);
    // Runs backwards because `end` moves from the row's end towards its start; the actions still
    // read in their own order.
    for (int index = kept_ - 1; index >= 0; --index) put(actions_[index]);
}

void BarActions::openPanel() {
    if (panel_ != nullptr || foldedCount() == 0) return;
    const std::vector<QWidget*> folded(actions_.begin() + kept_, actions_.end());
    // Mapped to the window because the panel covers it from its origin.
    const QRect chip(more_->mapTo(window(), QPoint()), more_->size());
    panel_ = new FoldedPanel(window(), folded, chip, [this] { closePanel(); });
}

// The panel hands its actions back before it goes.
void BarActions::closePanel() {
    if (panel_ == nullptr) return;
    // Without a new parent the actions would be destroyed along with the panel.
    for (auto action = actions_.begin() + kept_; action != actions_.end(); ++action) {
        (*action)->setParent(this);
        (*action)->hide();
    }
    panel_->hide();
    // Deletion is deferred because this call can come from the panel's own mouse handler, which is
    // still running. The pointer is cleared at once, so the chip can open a new panel straight
    // away.
    panel_->deleteLater();
    panel_ = nullptr;
}

}  // namespace tovera
