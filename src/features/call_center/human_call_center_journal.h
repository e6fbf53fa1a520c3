#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/journal_document.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/json.h"

namespace tovera {

class CallCenterOrderIntent;
class CallCenterOrderView;
class Clock;
class HumanLoginResponse;

// What the screen shows of one requested line: the medicine's catalogue name
// ("" without one), the packaging unit's name and the quantity as typed.
struct CallCenterLineLabel {
    std::string medicine;
    std::string unit;
    std::string quantity;

    Json toJson() const;
};

// A customer the call centre remembers or found.
struct CallCenterCustomer {
    std::string id;
    std::string name;
    std::optional<std::string> phone;

    // A stored customer: "Expected UUID id", "Expected string name".
    static CallCenterCustomer fromJson(const Json& value);
    Json toJson() const;
};

// The batch a SELL_FIRST refusal says to sell first.
struct SellFirstBatch {
    std::optional<std::string> batchNumber;
    std::optional<std::string> firstExpiry;
};

// The batch of a SELL_FIRST refusal whose details are an object; none for any
// other code or details. A member of another type is a TypeError.
std::optional<SellFirstBatch> sellFirstOf(const std::optional<std::string>& code, const Json& details);

// One request row of the call-centre journal. Only its JSON text is kept;
// every property is read from it when asked for.
class SentCallCenterRequest {
public:
    // "Saved Call Center request is unreadable" for a row of the wrong shape;
    // an intent or a kept view that does not decode fails with its decoder's message.
    explicit SentCallCenterRequest(const Json& row);

    std::string id() const;
    std::string branchId() const;
    CallCenterOrderIntent intent() const;
    std::vector<CallCenterLineLabel> labels() const;
    std::string sentAt() const;
    std::string customerName() const;
    std::string state() const;
    std::optional<CallCenterOrderView> view() const;
    std::optional<SellFirstBatch> sellFirst() const;
    Json toJson() const;

    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

// Every call-centre request a user sent and every customer the call centre
// remembers for them, one document per user and service origin in the
// journal store. A row is written before its order goes out and records the
// outcome after, so an order whose answer was lost is settled later under the
// same request identity. The document is kept bounded: rows settled longer
// ago than kSettledKeptFor (counted from "settled_at", which a row gets when
// it settles) and all but the kCustomersKept newest customers are dropped
// when it is written; a row still in doubt or pending is never dropped.
class HumanCallCenterJournal {
public:
    static constexpr const char* kJournal = "tovera.human.call-center.v1";
    static constexpr std::chrono::hours kSettledKeptFor{24 * 30};
    static constexpr std::size_t kCustomersKept = 200;

    // Sends an intent: the service's view of it.
    using Sender = std::function<QCoro::Task<CallCenterOrderView>(CallCenterOrderIntent intent)>;
    // Reads the service's view of the request of a branch.
    using Reader = std::function<QCoro::Task<CallCenterOrderView>(std::string branchId, std::string requestId)>;

    HumanCallCenterJournal(SecureStore& store, std::string origin, const Clock& clock);
    ~HumanCallCenterJournal();

    QCoro::Task<std::vector<CallCenterCustomer>> customers(HumanLoginResponse login);
    // Newest first.
    QCoro::Task<std::vector<SentCallCenterRequest>> requests(HumanLoginResponse login);
    // Appends without looking for duplicates.
    QCoro::Task<void> addCustomer(HumanLoginResponse login, CallCenterCustomer customer);
    // Saves the row, then sends; the settled row. "This request was already
    // saved" for a request id kept already, before anything is written.
    QCoro::Task<SentCallCenterRequest> send(HumanLoginResponse login, std::string branchId, std::string customerName,
                                            CallCenterOrderIntent intent, std::vector<CallCenterLineLabel> labels,
                                            Sender sender, std::string sentAt);
    // Sends the kept intent again while its outcome is in doubt; else the row as it is.
    QCoro::Task<SentCallCenterRequest> resend(HumanLoginResponse login, std::string requestId, Sender sender);
    // Reads the service's view of the request unless it was refused.
    QCoro::Task<SentCallCenterRequest> check(HumanLoginResponse login, std::string requestId, Reader reader);

private:
    struct Document;
    using Step = std::function<QCoro::Task<CallCenterOrderView>()>;

    QCoro::Task<Document> load(const HumanLoginResponse& login);
    QCoro::Task<void> save(Document& document);
    QCoro::Task<SentCallCenterRequest> settle(Document document, std::size_t index, Step step, bool recordRefusals);
    // Settles the kept row again through the step made of it, when its state goes out at all.
    QCoro::Task<SentCallCenterRequest> settleAgain(HumanLoginResponse login, std::string requestId,
                                                   std::function<bool(const std::string&)> goesOut,
                                                   std::function<Step(const SentCallCenterRequest&)> stepOf);
    // Drops what the bounds leave out.
    void bound(Json& json) const;

    JournalDocuments documents_;
    std::string origin_;
    const Clock& clock_;
    OwnerQueue queue_;
};

}  // namespace tovera
