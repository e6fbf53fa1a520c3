#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// How the service checks payment methods, for every fake that keeps them: a
// method row with every member over its defaults (active, unused, immediate,
// with no arrival, at row version 1), the kinds it knows, a name taken by
// another method (ignoring case), the arrival keys of a body (a bank must be
// one of `banks`, each {"id", "name"}) and the refusals of an addition and
// of a removal (built-in methods and methods that paid orders stay).
Json paymentMethodRow(std::string id, const Json& members);
bool knownPaymentKind(const Json& kind);
bool paymentNameTaken(const std::vector<Json>& methods, const std::string& name, const std::string& except);
// Puts the body's arrival onto the method, or answers why it cannot.
std::optional<FakeAnswer> putPaymentArrival(Json& method, const Json& body, const Json& banks);
// The body lacks what an addition needs or carries a member it does not take.
std::optional<FakeAnswer> paymentAdditionRefusal(const Json& body);
// Why the method (null: none of that id) cannot be removed, or none.
std::optional<FakeAnswer> paymentRemovalRefusal(const Json* method);

// The answers a service keeps by request id: the same body again gets the
// first answer and applies nothing, another body under the id 409.
class KeptRequests {
public:
    std::optional<FakeAnswer> repeated(const std::string& requestId, const Json& body) const;
    void remember(const std::string& requestId, const Json& body, const FakeAnswer& answer);

private:
    std::map<std::string, std::pair<Json, FakeAnswer>> kept_;
};

}  // namespace tovera::test
