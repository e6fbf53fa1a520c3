#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

#include "ui/tovera_language.h"
#include "ui/versioned_setting_panel.h"

class QCheckBox;
class QVBoxLayout;

namespace tovera {

class TextView;
class TvSpinner;

// One pharmacy-wide on/off setting as the service keeps it.
struct SwitchSetting {
    bool on = false;
    std::int64_t rowVersion = 0;
};

// The words and wire key of one switch panel.
struct SwitchPanelTexts {
    QString switchKey;
    Words title;
    Words onDescription;
    // None: `onDescription` covers both positions.
    std::optional<Words> offDescription;
    Words saved;
    Words failed = VersionedSettingPanel<SwitchSetting>::kFailedText;
    // What the switch shows before the first read.
    bool before = false;
};

// A titled switch over one row-versioned setting: read when first shown,
// saved with the row version read, and after a 409 the newer setting shown
// with the request to choose again.
class SettingSwitchPanel : public QWidget {
    Q_OBJECT
public:
    using Read = std::function<QCoro::Task<SwitchSetting>()>;
    using Save = std::function<QCoro::Task<SwitchSetting>(bool on, std::int64_t expectedRowVersion)>;

    SettingSwitchPanel(SwitchPanelTexts texts, Read read, Save save, QWidget* parent = nullptr);

    const VersionedSettingPanel<SwitchSetting>& state() const noexcept { return state_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void change(bool on);

    SwitchPanelTexts texts_;
    Save save_;
    VersionedSettingPanel<SwitchSetting> state_;
    bool started_ = false;
    TextView* title_;
    TvSpinner* spinner_;
    QCheckBox* switch_;
    TextView* description_;
    QVBoxLayout* noticesLayout_;
    QWidget* notices_ = nullptr;
};

// Whether a return refunds the delivery fee of a Delivery order.
class DeliveryFeeRefundPanel : public SettingSwitchPanel {
    Q_OBJECT
public:
    DeliveryFeeRefundPanel(Read read, Save save, QWidget* parent = nullptr);
};

// Whether selling is forced to the batch that expires first.
class FirstExpiryPanel : public SettingSwitchPanel {
    Q_OBJECT
public:
    FirstExpiryPanel(Read read, Save save, QWidget* parent = nullptr);
};

// Whether paid returns wait for approval in a user account.
class ReturnApprovalPanel : public SettingSwitchPanel {
    Q_OBJECT
public:
    ReturnApprovalPanel(Read read, Save save, QWidget* parent = nullptr);
};

}  // namespace tovera
