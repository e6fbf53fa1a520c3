#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/journals/intent_store.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/identity/user_identity.h"
#include "protocol/sales/payment_configuration.h"

namespace tovera {

// A branch's current payment-policy change with the last answer recorded for it.
struct StoredHumanPaymentIntent {
    PaymentChangeRequest request;
    std::optional<PendingPaymentChange> change;

    // The last answer's state; "UNKNOWN" before any answer.
    std::string state() const { return change ? change->state() : "UNKNOWN"; }
};

// The journal of payment-terminal policy changes, one document per branch:
// a change is retained before it is sent and every answer after, so that it
// is asked again under its own identifier until the service reports it
// applied, and no second change of a branch starts before that.
class HumanPaymentIntents {
public:
    static constexpr const char* kJournal = "tovera.human.payment.v1";
    using Sender = std::function<QCoro::Task<PendingPaymentChange>(PaymentChangeRequest)>;

    HumanPaymentIntents(SecureStore& store, std::string origin);
    ~HumanPaymentIntents();

    // A new request identifier from the secure random source.
    static std::string newId();

    QCoro::Task<std::optional<StoredHumanPaymentIntent>> current(HumanLoginResponse login, std::string branchId);
    // Retains the change and makes it current; the same request again changes nothing.
    QCoro::Task<void> prepare(HumanLoginResponse login, std::string branchId, PaymentChangeRequest request);
    // Sends the current change through `send`, unless it is applied already,
    // and records the answer before returning it.
    QCoro::Task<PendingPaymentChange> submit(HumanLoginResponse login, std::string branchId, Sender send);

private:
    struct Document;

    QCoro::Task<Document> load(const HumanLoginResponse& login, const std::string& branchId);
    // Writes the document and keeps it as the one last known whole.
    QCoro::Task<void> save(Document document);
    void keep(Document document);

    SecureHumanPaymentIntentStore store_;
    std::string origin_;
    OwnerQueue queue_;
    // The document last read or written whole, with its text: the same text
    // read again is not decoded again.
    std::unique_ptr<Document> known_;
};

}  // namespace tovera
