#pragma once

#include <QWidget>

class QBoxLayout;

namespace tovera {

class BusyButton;
class MainCallCenterActivityController;
class NoticeBanner;
class PanelHeading;
class TextView;
class ToveraPanel;
class TvRowsTable;

// The call-centre orders of this Main and what it made of each, under the
// state of the last routine pass. It never decides anything: "Refresh" reads
// again, "Sync now" runs one routine pass first. Follows every change of the
// controller and of the look, keeping its widgets.
class MainCallCenterActivityScreen : public QWidget {
    Q_OBJECT
public:
    explicit MainCallCenterActivityScreen(MainCallCenterActivityController& controller, QWidget* parent = nullptr);

    TvRowsTable* table() const noexcept { return table_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderRows();
    // Side by side from 760 wide, the buttons in at most half the width; stacked below.
    void arrangeHeading(int width);

    MainCallCenterActivityController& controller_;
    ToveraPanel* panel_;
    QBoxLayout* headingRow_;
    PanelHeading* heading_;
    QWidget* buttons_;
    BusyButton* refresh_;
    BusyButton* sync_;
    NoticeBanner* problem_;
    NoticeBanner* waiting_;
    TextView* waitingNote_;
    TextView* failedNote_;
    TextView* empty_;
    TvRowsTable* table_;
};

}  // namespace tovera
