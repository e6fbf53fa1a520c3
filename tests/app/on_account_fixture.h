/*
 * Adds a credit snapshot to the Main of the first sale by wrapping the fake cloud's handler: one
 * path answers with a prepared directive and other requests pass on to the earlier handler. After
 * sign-in, a test waits on creditRead, which looks for the snapshot in the Main's own storage.
 */
#pragma once

#include <QDateTime>

#include <optional>
#include <string>

#include "app/main_sale_window_fixture.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {

// The Main of the first sale, whose cloud answers its credit snapshot: Hany
// Samir buys on account, 1,200.00 owed of 5,000.00.
class MainOnAccountTest : public MainFirstSaleEndToEndTest {
protected:
    void SetUp() override {
        MainFirstSaleEndToEndTest::SetUp();
        const Json directive{
            {"type", "CREDIT_SNAPSHOT"},
            {"schema_version", "1"},
            {"fingerprint", std::string(64, 'c')},
            {"as_of", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
            {"basis", {{"synced", "Synced now"}}},
            {"payment_methods", Json::array()},
            {"customers", {{{"customer_id", kCustomer}, {"credit_limit", "5000.0000"}, {"balance", "1200.0000"}}}},
            {"companies", Json::array()},
            {"products", Json::array()}};
        // The handler in place is captured before it is replaced, so the base SetUp must have run
        // first. The answer is serialized once, and its as_of stays at the time of set-up.
        cloud_.handleWith([services = cloud_.handler(),
                           answer = WireJson::javascript(Json{{"directive", directive}})](const RecordedRequest& request) {
            if (request.path() == "/api/v1/sync/retail-directives/credit-snapshot") {
                return std::optional(FakeAnswer::json(200, answer));
            }
            return services(request);
        });
    }

    // Goes through the runtime, so it may be called only while the Main is signed in.
    MainStorage& storage() const { return main().runtime()->services().storage(); }

    // The Main holds the snapshot, so its customer payment lists Hany Samir.
    bool creditRead() const {
        const std::string branchId = scope_.branchId();
        return runTask(storage().read([branchId](StorageTransaction& transaction) {
            return readCreditSnapshot(transaction.connection(), branchId).has_value();
        }));
    }
};

}  // namespace tovera::test
