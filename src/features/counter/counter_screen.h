#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "features/counter/counter_screen_state.h"

class QBoxLayout;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tovera {

class BusyBar;
class CounterCatalogue;
class CounterCataloguePanel;
class CounterNotices;
class CounterOrderPanel;
class CounterOrderStart;
class CounterPaidPanel;
class CounterPaymentActions;
class CounterPaymentPage;
class CounterReviewPanel;
class CounterScan;
class CounterSecondaryPage;
class CounterSearchField;
class CounterToggles;
class ScannerListener;
class TvSpinner;
class UpdateHold;

// The selling screen of every terminal: it reads its controller's view on
// every change and lays the page out by terminal and window size. The host
// owns the controller.
class CounterScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidePage = 1100;
    static constexpr int kNarrowPage = 640;

    CounterScreen(CounterScreenConfig config, Scheduler& scheduler, QWidget* parent = nullptr);
    ~CounterScreen() override;

    // The host's configuration of a rebuild; the state stays.
    void setConfig(CounterScreenConfig config);

    CounterScreenState& state() noexcept { return *state_; }
    CounterScan& scan() noexcept { return *scan_; }
    CounterOrderStart& orderStart() noexcept { return *start_; }
    CounterPaymentActions& payments() noexcept { return *payments_; }

    // The height the working panels fill: 0 unless the window is wide, no notice shows and the height is known.
    static int fillHeight(bool wide, bool notices, std::optional<int> available);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void renderPage(const CounterView& view);
    // The title and subtitle, made again when the language changes.
    void renderHeading();
    QWidget* mainPage();
    QWidget* tillPage();
    // Puts the kept parts in the wide row or the narrow column.
    void arrange(bool wide);
    bool wide() const;
    bool narrow() const;
    // The height from the order panel's top to the bottom of the page's sight, the page scrolled to its top.
    int orderPanelRoom() const;
    // The same, from where the page last laid the panel out.
    int roomUnderOrderPanel() const;

    CounterScreenState* state_;
    CounterOrderStart* start_;
    CounterScan* scan_;
    CounterCatalogue* cells_;
    CounterPaymentActions* payments_;
    ScannerListener* listener_;
    QStackedLayout* pages_;
    QWidget* loading_;
    TvSpinner* spinner_;
    QPushButton* load_;
    UpdateHold* hold_;
    BusyBar* busy_;
    QScrollArea* scroll_ = nullptr;
    CounterNotices* notices_;
    CounterToggles* toggles_;
    CounterSearchField* search_;
    CounterCataloguePanel* catalogue_;
    CounterOrderPanel* orderPanel_;
    CounterReviewPanel* review_;
    CounterPaidPanel* paid_;
    CounterPaymentPage* paymentPage_ = nullptr;
    CounterSecondaryPage* secondaryPage_ = nullptr;
    QWidget* heading_ = nullptr;
    QString headingLanguage_;
    QWidget* arrangement_ = nullptr;
    std::optional<bool> arrangedWide_;
    bool loadStarted_ = false;
    bool rendering_ = false;
    // The arrangement's column and, when wide, its row of panels.
    QBoxLayout* side_ = nullptr;
    QBoxLayout* wideRow_ = nullptr;
};

}  // namespace tovera
