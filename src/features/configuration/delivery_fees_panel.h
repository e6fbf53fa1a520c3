#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "protocol/sales/delivery_fee.h"
#include "transport/human_cloud_client.h"
#include "ui/tovera_language.h"

class QVBoxLayout;

namespace tovera {

class BusyBar;
class TvButton;

// One listed fee with its service state.
struct DeliveryFeeRow {
    DeliveryFee fee;
    // The service's status is "ACTIVE"; any other means turned off.
    bool inUse;
    std::int64_t rowVersion;

    // "Expected integer row_version" when the object has none.
    static DeliveryFeeRow fromJson(const Json& object);
    std::string id() const { return fee.id().value_or(std::string()); }
};

// What the fees panel and its dialog ask of the service.
class DeliveryFeesBackend {
public:
    virtual ~DeliveryFeesBackend() = default;
    virtual QCoro::Task<std::vector<Json>> list() = 0;
    // The caller keeps `requestId` for the whole add, so that saving again
    // after a lost answer finds the fee that answer made.
    virtual QCoro::Task<Json> add(std::string requestId, std::string name, std::string price,
                                  DeliveryFeeRange range) = 0;
    virtual QCoro::Task<Json> change(DeliveryFeeRow row, DeliveryFeeChange change) = 0;
};

// The backend over the cloud client and a sign-in.
class CloudDeliveryFees final : public DeliveryFeesBackend {
public:
    CloudDeliveryFees(HumanCloudClient* client, HumanLoginResponse login)
        : client_(client), login_(std::move(login)) {}

    QCoro::Task<std::vector<Json>> list() override;
    QCoro::Task<Json> add(std::string requestId, std::string name, std::string price, DeliveryFeeRange range) override;
    QCoro::Task<Json> change(DeliveryFeeRow row, DeliveryFeeChange change) override;

private:
    HumanCloudClient* client_;
    HumanLoginResponse login_;
};

// The pharmacy's delivery fees: listed when first shown and after every
// change, added and edited through a dialog that checks every rule, turned
// off and on. The rows shown always come from the service's latest list.
class DeliveryFeesPanel : public QWidget {
    Q_OBJECT
public:
    // A fee's price text as the page shows money.
    using Money = std::function<QString(const std::string& price)>;
    using Step = std::function<QCoro::Task<void>()>;

    DeliveryFeesPanel(std::shared_ptr<DeliveryFeesBackend> backend, Money money, QWidget* parent = nullptr);

    const std::optional<std::vector<DeliveryFeeRow>>& rows() const noexcept { return rows_; }
    bool busy() const noexcept { return busy_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> run(Step step, bool save);
    QCoro::Task<void> edit(std::optional<DeliveryFeeRow> row);
    QCoro::Task<void> toggle(DeliveryFeeRow row);
    QWidget* rowBlock(const DeliveryFeeRow& row);
    void drawRows();
    void refresh();

    std::shared_ptr<DeliveryFeesBackend> backend_;
    Money money_;
    std::optional<std::vector<DeliveryFeeRow>> rows_;
    bool busy_ = false;
    bool saved_ = false;
    std::optional<Words> failure_;
    bool started_ = false;
    QWidget* list_;
    BusyBar* busyBar_;
    QVBoxLayout* rowsLayout_;
    QWidget* rowsHeld_ = nullptr;
    std::vector<TvButton*> rowButtons_;
    QVBoxLayout* noticesLayout_;
    QWidget* notices_ = nullptr;
    TvButton* add_;
};

}  // namespace tovera
