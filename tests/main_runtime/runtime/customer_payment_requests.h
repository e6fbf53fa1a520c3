#pragma once

#include <string>

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/sales/payment_method_ref.h"

namespace tovera::test {

// The payments the crash test's child takes and its parent retries: the nth
// of a round is kCustomer paying n.25 in Cash under its own request id.
inline std::string paymentRequest(int round, int n) { return countedId(7, round * 1000ull + n); }
inline std::string paymentAmount(int n) { return std::to_string(n) + ".25"; }

inline PaymentMethodRef paymentCash() {
    return *PaymentMethodRef::tryParse(Json{{"id", countedId(5, 1)},
                                            {"name", "Cash"},
                                            {"kind", "IMMEDIATE_DISBURSEMENT"},
                                            {"gives_change", true}});
}

}  // namespace tovera::test
