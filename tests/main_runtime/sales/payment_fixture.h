#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/order_service.h"
#include "main_runtime/sales/quote_builder.h"
#include "protocol/core/json.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

inline const std::string kPaidOrder = countedId(0x7, 1);
inline const std::string kDayOpening = countedId(0x4, 1);
inline const std::string kSecondary = countedId(0x8, 1);
inline const std::string kPaymentTerminal = countedId(0x8, 2);
inline const std::string kOtherMainsChild = countedId(0x8, 3);
inline const std::string kPolicyChange = countedId(0x8, 4);
inline const std::string kWalkIn = countedId(6, 3);

// A payment method object of a share capture.
Json methodObject(unsigned long long n, const std::string& name,
                  const std::string& kind = "IMMEDIATE_DISBURSEMENT");

// The seeded Main with its Main terminal, three child terminals and a walk-in customer installed,
// an order service whose payment ports the test steers (the applied policy,
// the authority's call-centre flag and instant), and a counter order opened
// and approved at 09:30 on 2025-03-01.
class PaymentEventTest : public SeededMainTest {
protected:
    void SetUp() override;

    static MainSaleContext at(const std::string& time, const std::string& terminal = sample::kTerminalId);
    static std::string requestId(unsigned long long n) { return countedId(0x3, n); }
    static std::string captureId(unsigned long long n) { return countedId(0x1c, n); }
    static std::string instant(const std::string& time) { return "2025-03-01T" + time + "Z"; }

    // Opens and approves the order; its grand total becomes `grand_`.
    void approve(const std::vector<SaleLineRequest>& lines, const std::string& customerId = kCustomer);
    // One box of the central product.
    void approveOneBox(const std::string& customerId = kCustomer);
    CommercialOrder quote(const std::vector<SaleLineRequest>& lines, const std::string& customerId = kCustomer);

    // Money text of the grand total plus `units`.
    std::string grandPlus(long long units) const;
    PaymentCapture cash(const std::string& amount, unsigned long long id, const std::string& time = "09:35:00");
    PaymentCapture share(const Json& method, const std::string& amount, const std::string& allocated,
                         unsigned long long id, std::optional<Json> extra = std::nullopt,
                         const std::string& time = "09:35:00", bool givesChange = false);

    StoredLocalResult pay(std::vector<PaymentCapture> captures, const std::string& version, unsigned long long request,
                          const MainSaleContext& context = at("09:40:00"));
    StoredLocalResult close(const std::string& version, unsigned long long request,
                            const MainSaleContext& context = at("09:45:00"));
    // The failure's type and message, or "done".
    std::string failureOf(const std::function<QCoro::Task<StoredLocalResult>()>& step);

    Json document(const std::string& kind = "MAIN_LOCAL_ORDER", const std::string& id = kPaidOrder);
    std::vector<OperationEnvelope> outbox();
    std::vector<std::string> outboxOperations();
    long long capturesStored();
    void storeLoyaltySnapshot(const Json& settings, const Json& customers);

    std::unique_ptr<MainOrderService> service_;
    BigInteger grand_ = 0;
    // What the steered ports answer.
    Json policy_;
    bool callCenter_ = false;
    std::string issuedAt_ = instant("10:00:00");

private:
    unsigned long long issuedIds_ = 0;
};

}  // namespace tovera::test
