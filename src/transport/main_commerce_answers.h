#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/catalogue/customer_supplier_creation.h"
#include "protocol/core/json.h"
#include "protocol/medical/alternatives_answer.h"
#include "protocol/medical/medical_knowledge.h"
#include "protocol/returns/paid_return_approval.h"
#include "protocol/returns/paid_return_intent.h"
#include "protocol/sales/call_center_order.h"
#include "protocol/sales/call_center_refresh.h"
#include "protocol/sales/credit_snapshot.h"
#include "protocol/sales/loyalty_snapshot.h"
#include "protocol/sync/main_login.h"
#include "transport/http_exchange.h"

namespace tovera {

// One transfer on its way to the Main's branch.
struct IncomingTransfer {
    std::string id;
    std::string number;
    std::string source;
};

// A snapshot read: the new snapshot, or none; unchanged when the service says
// the known one is still current.
template <typename Snapshot>
struct SnapshotRead {
    std::optional<Snapshot> snapshot;
    bool unchanged = false;
};

// The readers of the answers to the Main's commercial and catalogue calls.
// They need no network.
class MainCommerceAnswers {
public:
    MainCommerceAnswers() = delete;

    // The text of an answer with the expected status.
    static std::string paidReturnText(const HttpAnswer& answer, int expected);
    static PaidReturnAuthorization authorization(const std::string& text, const PaidReturnIntent& intent,
                                                 const std::string& requestId);
    static PaidReturnPreparation cancelled(const std::string& text, const PaidReturnIntent& intent,
                                           const MainLoginResponse& login);

    static Json customerRow(const HttpAnswer& answer, const MainLoginResponse& login);
    static CreatedCustomer createdCustomer(const HttpAnswer& answer, const MainLoginResponse& login,
                                           const CustomerCreateRequest& request);
    // A created row: 201 and an object, else the message.
    static Json createdRow(const HttpAnswer& answer, const char* message);
    static Json createdSupplier(const HttpAnswer& answer, const MainLoginResponse& login,
                                const std::string& requestId);
    static Json mainProduct(const HttpAnswer& answer);
    static std::optional<Json> centralProduct(const std::string& text);

    // One page of payouts: its objects appended; the next cursor, if any.
    static std::optional<std::string> payoutPage(const std::string& text, std::vector<Json>& payouts);

    static std::vector<CallCenterOrderView> pendingOrders(const std::string& text, const MainLoginResponse& login);
    static std::vector<CallCenterRefreshNotice> pendingRefreshes(const std::string& text,
                                                                 const MainLoginResponse& login);

    // None when the service has no medical snapshot now.
    static std::optional<MedicalManifest> medicalManifest(const HttpAnswer& answer);
    // Every answer of a medical part but the rows of a 200, which the caller
    // decodes off the UI thread.
    static MedicalPartReply medicalPartStatus(const HttpAnswer& answer);

    static SnapshotRead<CreditSnapshot> creditSnapshot(const HttpAnswer& answer);
    static SnapshotRead<LoyaltySnapshot> loyaltySnapshot(const HttpAnswer& answer);

    static std::vector<IncomingTransfer> incomingTransfers(const std::string& text);
    // Lower-cased, 1 to 24, all different: "Send 1 to 24 different products".
    static std::vector<std::string> alsoAtProducts(const std::vector<std::string>& productIds);
    static AlsoAtByProduct alsoAt(const HttpAnswer& answer, const std::vector<std::string>& productIds);
};

}  // namespace tovera
