#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"

namespace tovera {
class AccountingScope;
struct Bill;
struct BillLine;
struct WithholdingRates;
}  // namespace tovera

// What a bill's state and the user's rights allow on the bill page, and the
// figures the page works out from the bill as read. Amounts are units of 1/10,000.
namespace tovera::accounting {

// The withholding rates and floor of the workspace's settings; none while they are not read.
WithholdingRates pharmacyRates(const AccountingScope& scope);

enum class BillControl { submit, discard, approve, decline, pay, hold, release, reverse };

struct BillControlState {
    BillControl control;
    bool enabled = false;
};

struct BillActionBar {
    std::vector<BillControlState> controls;
    // Waiting for approval and the user cannot approve: say who can.
    bool whoApproves = false;
    // A manual bill that has payments: say why it cannot be reversed.
    bool reverseBlocked = false;
};

// `busy`: an action request runs; "Record payment" does not wait for it.
BillActionBar billActionBar(const Bill& bill, bool canPost, bool canApprove, bool busy);

// Confirmed, part paid or paid: the books hold it and a line may become an asset.
bool billInBooks(const Bill& bill);

enum class LineAssetControl { none, openAsset, addAsset, planned };
// The fixed-asset control of a line; none for a line on another account.
LineAssetControl lineAssetControl(const Bill& bill, const BillLine& line);

// The cost of an asset made from a line: its net when the bill's VAT is deductible, else net and VAT.
BigInteger lineAssetCost(const Bill& bill, const BillLine& line);

// What paying the whole outstanding amount would hold back.
struct OutstandingWithholding {
    std::string rate;
    BigInteger base;
    BigInteger withheld;
    BigInteger toPay;
};
// None unless the bill is confirmed or part paid with something left and its
// supplier's type has a pharmacy rate.
std::optional<OutstandingWithholding> outstandingWithholding(const Bill& bill, const WithholdingRates& rates);

}  // namespace tovera::accounting
