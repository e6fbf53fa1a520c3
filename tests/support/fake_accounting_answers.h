#pragma once

#include <optional>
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

}  // namespace tovera::test
