#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/commercial_order.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/json.h"
#include "protocol/sales/call_center_order.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class InsufficientFefoStock;
class OperationEnvelope;
class SqliteConnection;

// A request priced into a Main order: the context it was priced in and the order.
struct PreparedCallCenterOrder {
    MainSaleContext context;
    CommercialOrder order;
};

// One journalled request at the attempt it is handled at.
struct CallCenterOrderEntry {
    CallCenterOrderView view;
    PreparedCallCenterOrder prepared;
    std::string sessionId;
    // 0 for the pricing journalled with the intent.
    int attempt = 0;
    // None for attempt 0.
    std::optional<std::string> attemptId;
    // Journalled in this same pass.
    bool fresh = false;

    CallCenterOrderEntry withAttempt(PreparedCallCenterOrder next, int number, std::string id) const;
};

// The Main's write-once journal of call-centre requests: each request's intent
// with its first pricing, every later priced attempt, the first shortage and
// the decision, as local documents whose ids hold the request id in lower case.
// Every call runs inside the caller's transaction.
class CallCenterOrderJournal {
public:
    static constexpr const char* kIntent = "MAIN_CALL_CENTER_ORDER_INTENT";
    static constexpr const char* kAttempt = "MAIN_CALL_CENTER_ORDER_ATTEMPT";
    static constexpr const char* kShortage = "MAIN_CALL_CENTER_ORDER_SHORTAGE";
    static constexpr const char* kDecision = "MAIN_CALL_CENTER_ORDER_DECISION";

    explicit CallCenterOrderJournal(MainStoreScope scope) : scope_(std::move(scope)) {}

    // The request as this Main reads it: of its branch, for it, still pending.
    CallCenterOrderView view(const std::string& text) const;

    // Every intent in ascending id order, each at its latest attempt.
    std::vector<CallCenterOrderEntry> entries(SqliteConnection& db) const;
    // The intent of the request at its latest attempt; none when never journalled.
    std::optional<CallCenterOrderEntry> entry(SqliteConnection& db, const std::string& requestId) const;
    // The intent alone, at attempt 0.
    CallCenterOrderEntry decode(const std::string& raw, const std::string& id) const;
    CallCenterOrderEntry latest(SqliteConnection& db, CallCenterOrderEntry entry) const;

    void writeIntent(SqliteConnection& db, const std::string& sessionId, const CallCenterOrderView& view,
                     const PreparedCallCenterOrder& prepared) const;
    void writeAttempt(SqliteConnection& db, const CallCenterOrderEntry& attempt) const;
    // Keeps the first shortage of the request.
    void noteShortage(SqliteConnection& db, const CallCenterOrderEntry& entry,
                      const InsufficientFefoStock& shortage) const;
    void writeDecision(SqliteConnection& db, const CallCenterOrderEntry& entry,
                       const OperationEnvelope& envelope) const;
    std::optional<Json> decision(SqliteConnection& db, const std::string& requestId) const;
    // The decision document the envelope gives for the entry.
    static Json decisionDocument(const CallCenterOrderEntry& entry, const OperationEnvelope& envelope);

private:
    // Adds the document, or requires the stored one to hold the same text.
    static void writeOnce(SqliteConnection& db, const char* kind, const std::string& id, const std::string& text);
    PreparedCallCenterOrder prepared(const Json& document) const;

    MainStoreScope scope_;
};

}  // namespace tovera
