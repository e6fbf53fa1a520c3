#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "features/lot_discounts/lot_finder.h"
#include "features/pricing/cloud_lot_prices.h"
#include "protocol/core/new_id.h"
#include "ui/tovera_language.h"

namespace tovera {

// A new box price as typed: 1 to 12 digits with up to 2 decimals, above zero
// and not the current price by value (10 equals 10.00).
bool validLotPrice(const QString& typed, const std::optional<std::string>& current);
// What the field says of a typed price: why it is refused, or a caution for a
// price far above any box of medicine; none for an empty field or a usual price.
std::optional<Words> lotPriceNote(const QString& typed, const std::optional<std::string>& current);
// The sentence for a failed search or change: no answer, 403 and 409 have their own.
QString lotPriceProblem(const std::exception_ptr& failure);

// The lot price changes of one signed-in user: the lots found at a branch,
// the chosen lot's new price and reason, and one change at a time sent with
// the price it replaces. A change that got no answer keeps its request id, so
// pressing again never applies it twice; editing the price or the reason,
// picking a lot or a search that drops the chosen lot makes a new one.
class LotPricesController : public QObject {
    Q_OBJECT
public:
    LotPricesController(CloudLotPrices prices, std::vector<OwnerBranch> branches, IdMaker newRequestId = newId,
                        QObject* parent = nullptr);

    LotFinder& finder() noexcept { return finder_; }
    const LotFinder& finder() const noexcept { return finder_; }
    const QString& newPrice() const noexcept { return newPrice_; }
    const QString& reason() const noexcept { return reason_; }
    const std::optional<std::string>& pendingRequestId() const noexcept { return pendingId_; }
    bool canSave() const;

    // Also drops the saved message.
    void setNewPrice(QString text);
    void setReason(QString text);
    QCoro::Task<void> save();
    void dispose() { finder_.dispose(); }

signals:
    void changed();
    // The price and reason were emptied by the controller.
    void fieldsCleared();

private:
    void clearFields();

    CloudLotPrices prices_;
    IdMaker newRequestId_;
    LotFinder finder_;
    QString newPrice_;
    QString reason_;
    std::optional<std::string> pendingId_;
};

}  // namespace tovera
