#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace tovera {

class StatusChipButton;

// The top bar's actions in one row that never grows past the width it is
// given: the first actions stay, in the frame's order, and those that no
// longer fit fold into one chip at the row's end ("frame-actions-more") that
// shows them in a panel under the bar. Mirrored in right-to-left reading.
class BarActions : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 10;

    explicit BarActions(std::vector<QWidget*> actions, QWidget* parent = nullptr);
    ~BarActions() override;

    // How many of the first actions stay in a row `width` wide, each `gap`
    // after the one before, when the others take one chip as wide as
    // `moreWidth` of how many it holds.
    static int keptIn(int width, const std::vector<int>& widths, const std::function<int(int)>& moreWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int foldedCount() const noexcept { return static_cast<int>(actions_.size()) - kept_; }
    // The panel of the folded actions while it is open.
    QWidget* foldedPanel() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class FoldedPanel;

    void fold(int width);
    void place();
    void openPanel();
    void closePanel();

    std::vector<QWidget*> actions_;
    StatusChipButton* more_;
    QPointer<FoldedPanel> panel_;
    int kept_;
};

}  // namespace tovera
