#pragma once

#include <QObject>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "main_runtime/counter/counter_line_pricing.h"
#include "main_runtime/counter/counter_medical_advice.h"
#include "main_runtime/counter/counter_services.h"
#include "main_runtime/counter/counter_view_reader.h"
#include "main_runtime/sales/commercial_order.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/json.h"
#include "transport/counter_backend.h"

namespace tovera {

class SqliteConnection;
class StorageTransaction;

// The latest search of each frontend, one per runtime: the LAN service makes
// a backend per request, so the count lives on the runtime object and goes
// with it.
class SearchTurns final : public QObject {
    Q_OBJECT

public:
    // The owner's own, made on first use and gone with it.
    static SearchTurns& of(QObject& owner);

    using Latest = std::shared_ptr<const std::atomic<std::int64_t>>;

    // The frontend's new turn, and what tells its latest turn from the database worker.
    std::pair<std::int64_t, Latest> take(const std::string& frontend);

private:
    explicit SearchTurns(QObject* owner) : QObject(owner) {}
    std::map<std::string, std::shared_ptr<std::atomic<std::int64_t>>> turns_;
};

// The counter of the Main itself, or of a paired terminal on whose behalf the
// Main's LAN service acts: actions are prepared against the Main's database
// and executed through its order service, under the frontend's own context.
class MainCounterBackend final : public CounterBackend {
public:
    // The runtime behind the services stays open while the backend is used; it is never closed here.
    MainCounterBackend(CounterServices services, std::optional<std::string> childTerminalId = std::nullopt,
                       std::shared_ptr<const CounterMedicalAdvice> medical = nullptr,
                       CounterViewOrders viewOrders = CounterViewOrders::every);

    QCoro::Task<CounterView> read(std::optional<std::string> orderId) override;
    QCoro::Task<CounterAction> prepare(CounterPreparation preparation) override;
    QCoro::Task<CounterResult> execute(CounterAction action) override;
    QCoro::Task<bool> committed(CounterAction action) override;
    QCoro::Task<std::optional<Json>> readUi() override;
    QCoro::Task<void> saveUi(Json state) override;
    QCoro::Task<std::vector<CatalogueHit>> searchCatalogue(std::string text) override;
    QCoro::Task<AlternativesAnswer> alternatives(std::string productId) override;
    QCoro::Task<ProductMedical> productMedical(std::string productId) override;
    QCoro::Task<std::string> addCustomer(CounterNewCustomer customer) override;
    QCoro::Task<std::string> addCustomerWithIdNumber(CounterNewCustomer customer, std::string idNumber) override;
    QCoro::Task<Json> changeCustomer(std::string customerId, std::optional<std::string> idNumber,
                                     std::optional<std::string> phone) override;
    QCoro::Task<Json> readCustomer(std::string customerId) override;

    // Makes the choices a view lists, kept for the views after it, without
    // refreshing the display: what the first view would otherwise wait for.
    // What they take from the catalogue is then kept in the store when it was
    // made afresh. None when the Main cannot sell now.
    QCoro::Task<CounterChoices> makeChoices();

    // The Main's own counter only.
    QCoro::Task<OrderWarnings> warningsFor(std::string orderId);
    QCoro::Task<void> setInsurancePrice(std::string orderId, std::optional<std::string> companyId,
                                        std::string copayPercent);

    // "MAIN_ORDER/<scope key>/<actor key>".
    std::string orderActor(const MainSaleContext& context) const;
    // "COUNTER_UI/<scope key>".
    std::string journalKey() const;

private:
    const std::string& frontend() const;
    // Inside the caller's transaction.
    MainSaleContext saleContext(SqliteConnection& db) const;
    QCoro::Task<MainSaleContext> saleContext() const;
    // A child's role check of the customer operations.
    QCoro::Task<void> requireSeller(std::string refusal) const;
    // Of an OPEN with the number it drew, or of an EDIT.
    QCoro::Task<CommercialOrder> commercial(const CounterPreparation& preparation, std::string orderId,
                                            std::optional<std::string> number, CounterPricing priced,
                                            CounterPricedOrder order);

    // The last action prepared here: its text, the object it was written
    // from and the commercial order of an OPEN or EDIT, which its execution
    // takes again when the action comes back as written.
    struct PreparedAction {
        std::string text;
        Json object;
        std::optional<CommercialOrder> commercial;
    };

    CounterServices services_;
    std::optional<std::string> childTerminalId_;
    std::shared_ptr<const CounterMedicalAdvice> medical_;
    CounterViewOrders viewOrders_;
    std::optional<PreparedAction> prepared_;
};

}  // namespace tovera
