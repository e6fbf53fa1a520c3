#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

#include "protocol/identity/pharmacy_settings.h"
#include "ui/versioned_setting_panel.h"

class QVBoxLayout;

namespace tovera {

class TextView;
class TvButton;

// The time of day after which the Main opens the next business day by
// itself: read when first shown, changed through a 24-hour time picker and
// saved with the row version read.
class NewDayTimePanel : public QWidget {
    Q_OBJECT
public:
    using Read = std::function<QCoro::Task<NewDayTime>()>;
    using Save = std::function<QCoro::Task<NewDayTime>(std::string time, std::int64_t expectedRowVersion)>;

    NewDayTimePanel(Read read, Save save, QWidget* parent = nullptr);

    const VersionedSettingPanel<NewDayTime>& state() const noexcept { return state_; }

    // "HH:MM" of an hour and minute.
    static QString clockText(int hour, int minute);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QCoro::Task<void> choose();

    Save save_;
    VersionedSettingPanel<NewDayTime> state_;
    bool started_ = false;
    TextView* time_;
    TvButton* change_;
    TextView* description_;
    QVBoxLayout* noticesLayout_;
    QWidget* notices_ = nullptr;
};

}  // namespace tovera
