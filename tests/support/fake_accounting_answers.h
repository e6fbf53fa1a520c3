#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The answers every route of the fake accounting service gives: a JSON body
// and the refusal shape {"code", "detail", "details"?}.
FakeAnswer jsonAnswer(int status, const Json& body);
FakeAnswer accountingRefusal(int status, const std::string& code, const std::string& detail,
                             const Json& details = nullptr);
// A member that is a string, else empty; and its money text as units of 1/10,000 (0 when it reads as none).
std::string memberText(const Json& object, const char* key);
BigInteger memberUnits(const Json& object, const char* key);
// The request's body when it is a JSON object.
std::optional<Json> objectBody(const RecordedRequest& request);
// The parts of a multipart/form-data body: each part's name, file name,
// content and, when it has one, its type.
std::vector<Json> formParts(const RecordedRequest& request);

// One family of accounting routes (journal, reports, settings, ...) with the
// books it keeps. The service checks the token, refusals and lost replies
// first, then asks each family in turn; `path` is below "/api/v1/accounting"
// without its query, and a family answers nothing for a path not its own.
class FakeAccountingFamily {
public:
    virtual ~FakeAccountingFamily() = default;
    virtual std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) = 0;
};

// The one set of books the families post to when they share it (the seeded
// pharmacy's): a family that keeps money (expenses, bank matches, money moves,
// manual entries) posts its entry here, and reads what a money account holds
// from here, so every report and page is worked out from the same entries.
class FakeAccountingPostings {
public:
    struct Line {
        std::string account;  // a code of the books' chart
        BigInteger debit = 0;
        BigInteger credit = 0;
    };
    // What came off what a customer or company owes on a day, with the row its statement shows for it.
    struct Settled {
        std::string day;
        BigInteger amount = 0;
        std::string what;
        std::string document;
    };

    virtual ~FakeAccountingPostings() = default;
    // Posts a balanced entry dated `day`; answers its {"id", "number"}.
    virtual Json post(const std::string& day, const std::string& sourceType, const std::string& narration,
                      std::vector<Line> lines) = 0;
    // The chart code of a drawer or bank (by its money account id); none for one the books do not keep.
    virtual std::optional<std::string> moneyAccountCode(const std::string& moneyAccountId) const = 0;
    virtual bool hasAccount(const std::string& code) const = 0;
    // Debits less credits of an account of the chart, today.
    virtual BigInteger balanceToday(const std::string& account) const = 0;
    // A customer or company paid part of what it owes, or had it written off.
    virtual void settled(const std::string& contactId, Settled settled) = 0;
    // A bank statement finished to `endsOn`, or back in progress (none).
    virtual void setReconciledTo(const std::string& moneyAccountId, const std::optional<std::string>& endsOn) = 0;
};

// A family that posts its money to the shared books once told to; alone, it keeps its own figures.
class FakeAccountingPostable {
public:
    void postTo(FakeAccountingPostings& books) { postings_ = &books; }

protected:
    ~FakeAccountingPostable() = default;
    FakeAccountingPostings* postings_ = nullptr;
};

}  // namespace tovera::test
