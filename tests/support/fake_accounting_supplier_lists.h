#pragma once

#include <optional>
#include <string>

#include "support/fake_accounting_answers.h"
#include "support/fake_cloud.h"

namespace tovera::test {

class FakeAccountingBanks;
class FakeHumanService;
class FakeSupplierBooks;

// The supplier lists of the books and what changes a credit note or a
// supplier's terms:
// - GET "/bills" ("pageSize", "status", "supplierId"), "/payments" and
//   "/credit-notes" ("pageSize", "supplierId"): the newest first, at most
//   "pageSize" (which is required, 1 to 200), with the "total" that match.
// - POST "/credit-notes/<id>/refund" {"moneyAccountId", "amount", "date"}:
//   404 "CREDIT_NOTE_NOT_FOUND"; 409 "CREDIT_NOTE_STATUS" for a reversed or
//   refunded note; 400 "VALIDATION_ERROR" unless the amount is above zero and
//   the date a day; 409 "CREDIT_NOTE_EXCEEDED" above what is left; 404
//   "MONEY_ACCOUNT_NOT_FOUND" and 409 "MONEY_ACCOUNT_ARCHIVED" for the money
//   account of the banks. A refund takes the amount off what is left, records
//   the account, and leaves the note "REFUNDED" once nothing is left.
// - Outside the accounting root, the inventory's suppliers for a live
//   user-account token whose account opens "suppliers" (401 and 403
//   otherwise): GET "/api/v1/inventory/suppliers" ("limit" required, at most
//   200), answered as the plain list the service sends; POST
//   "/api/v1/inventory/suppliers" {"pharmacy_id", "legal_name", "phone"
//   (optional), "request_id"}, which adds one row of these books per request
//   id, under the request id, and answers it (201); and PATCH "/api/v1/inventory/suppliers/<id>" with
//   both "payment_days" (a whole number of days or null) and
//   "withholding_type" (a type or null). A supplier added with another
//   token (the Main's own) and other requests go on to the cloud's handler
//   before it. A terms change can be refused once, or applied with its answer
//   lost.
class FakeAccountingSupplierLists : public FakeAccountingFamily {
public:
    FakeAccountingSupplierLists(FakeCloud& cloud, const FakeHumanService& humans, FakeSupplierBooks& books,
                                const FakeAccountingBanks& banks);
    ~FakeAccountingSupplierLists() override;
    FakeAccountingSupplierLists(const FakeAccountingSupplierLists&) = delete;
    FakeAccountingSupplierLists& operator=(const FakeAccountingSupplierLists&) = delete;

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    // The next terms change is answered with this and changes nothing.
    void refuseNextTerms(FakeAnswer answer) { termsRefusal_ = std::move(answer); }
    // The next terms change is applied, then its answer is lost.
    void loseNextTermsReply() { loseTerms_ = true; }

    static constexpr const char* kSuppliers = "/api/v1/inventory/suppliers";

private:
    std::optional<FakeAnswer> inventory(const RecordedRequest& request);
    FakeAnswer refund(const RecordedRequest& request, const std::string& noteId);
    FakeAnswer changeTerms(const RecordedRequest& request, const std::string& supplierId);
    FakeAnswer addSupplier(const RecordedRequest& request);

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    const FakeHumanService& humans_;
    FakeSupplierBooks& books_;
    const FakeAccountingBanks& banks_;
    std::optional<FakeAnswer> termsRefusal_;
    bool loseTerms_ = false;
};

}  // namespace tovera::test
