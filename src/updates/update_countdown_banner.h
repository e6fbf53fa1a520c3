#pragma once

#include <QWidget>

#include <optional>

namespace tovera {

class AppUpdates;
class TextView;
class ToveraPanel;
class TvButton;
class UpdateBadge;

// The card the root app pins to the bottom of every page while an update
// counts down: what happens in how many seconds, and the buttons to wait
// 10 minutes or to go ahead now. Nothing at all while no countdown runs.
class UpdateCountdownBanner : public QWidget {
    Q_OBJECT
public:
    explicit UpdateCountdownBanner(AppUpdates& updates, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void refresh();
    // Below 600 px of window the buttons stand under the texts, full width.
    void arrange();

    AppUpdates& updates_;
    ToveraPanel* card_;
    QWidget* content_;
    UpdateBadge* badge_;
    TextView* title_;
    TextView* line_;
    TvButton* wait_;
    TvButton* now_;
    std::optional<bool> narrow_;
};

}  // namespace tovera
