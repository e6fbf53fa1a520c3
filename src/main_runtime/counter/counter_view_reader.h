#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/counter/counter_view.h"

namespace tovera {

class CounterMedicalAdvice;
class MainExecutionAuthority;
class MainSaleContext;
class MainStorage;
class SaleCatalogueSnapshot;
class SqliteConnection;
class StorageTransaction;

// The counter choices of the branch's stocks, or (at least) those in one of
// `units` of the stocks offering one, grouped and box first as the view lists them.
CounterChoices counterChoices(const StorageTransaction& transaction, MainStorage& storage,
                              const SaleCatalogueSnapshot& snapshot, const MainSaleContext& context,
                              const std::optional<std::set<std::string>>& units);

// On unless the display document says exactly false.
bool forceFirstExpiryFirstOut(const std::optional<Json>& display);

// The latest receipt of each of the stocks that has a lot with one.
using LatestReceipts = std::function<std::map<std::string, ProtocolInstant>(const std::vector<std::string>& stockIds)>;

// One choice per product and unit: the unblocked ones, or, when every batch is
// out, a placeholder made from the most recently received one. Receipts are
// asked only of the stocks of such groups.
std::vector<CounterChoice> stockedChoices(std::vector<CounterChoice> choices, const LatestReceipts& receivedAt);

// Which local orders a view lists: every one (the orders page, the paired
// terminals), or those the Main's own counter counts: the recorded business
// day's, with the shown one; every one while no day is recorded.
enum class CounterViewOrders { every, ofTheDay };

// The counter view of one frontend, read inside one transaction.
class CounterViewReader {
public:
    // The frontend's sale context, or a failure when the Main cannot sell now.
    using ContextMaker = std::function<MainSaleContext(SqliteConnection&)>;
    // Whether the context's frontend takes payment.
    using PaysHere = std::function<bool(SqliteConnection&, const MainSaleContext&)>;

    CounterViewReader(MainStorage& storage, ContextMaker context, PaysHere paysHere,
                      const CounterMedicalAdvice& medical, CounterViewOrders orders = CounterViewOrders::every)
        : storage_(storage),
          context_(std::move(context)),
          paysHere_(std::move(paysHere)),
          medical_(medical),
          orders_(orders) {}

    CounterView read(const StorageTransaction& transaction, const std::optional<std::string>& orderId) const;

private:
    MainStorage& storage_;
    ContextMaker context_;
    PaysHere paysHere_;
    const CounterMedicalAdvice& medical_;
    CounterViewOrders orders_;
};

}  // namespace tovera
