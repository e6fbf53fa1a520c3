#pragma once

#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tovera {

class PanelColumns;

// The body of a two-panel report page, scrolling as a whole: the header
// across the page, then the list and the detail panel, side by side in the
// shares `listFlex` to `detailFlex` while the available width (the page's
// width less 64) reaches 900, and then at least as tall as the window below
// the header; stacked otherwise. The header owner reads the available width
// (availableWidthChanged) to lay its controls out.
class ReportPageBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 900;

    ReportPageBody(QWidget* header, QWidget* listPanel, QWidget* detailPanel, int listFlex = 760,
                   int detailFlex = 448, QWidget* parent = nullptr);

    // max(0, the page's width - 64).
    static int availableWidthFor(int pageWidth);
    int availableWidth() const;
    bool wide() const noexcept { return wide_; }
    // The header's last measured height; none before its first layout.
    std::optional<int> headerHeight() const noexcept { return headerHeight_; }
    QScrollArea* scrollArea() const noexcept { return scroll_; }

signals:
    void availableWidthChanged(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();
    void measured(int height);
    void fillPanels();

    QWidget* header_;
    QWidget* listPanel_;
    QWidget* detailPanel_;
    int listFlex_;
    int detailFlex_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    QWidget* panelsHolder_;
    QVBoxLayout* panelsLayout_;
    PanelColumns* panels_ = nullptr;
    bool wide_ = false;
    bool built_ = false;
    int lastWidth_ = -1;
    std::optional<int> headerHeight_;
};

}  // namespace tovera
