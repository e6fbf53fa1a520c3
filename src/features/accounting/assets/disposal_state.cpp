/*
 * Decides when a typed disposal can be reviewed, clears a destination the new kind cannot use, and
 * turns the values into the request body.
 */
#include "features/accounting/assets/disposal_state.h"

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "ui/display_formats.h"

namespace tovera::assets {

bool DisposalState::free() const { return kind == "DONATION" || kind == "SCRAPPING"; }

bool DisposalState::ready() const { return free() || (accounting::validAmount(trimmedText(amount)) && received.has_value()); }

void DisposalState::choose(const std::string& next) {
    kind = next;
    if (free()) {
        received.reset();
    } else if (kind != "TRADE_IN" && received && received->starts_with("s:")) {
        received.reset();
    }
}

Json DisposalState::body() const {
    Json body = Json::object();
    body["date"] = date;
    body["method"] = kind;
    // A free kind sends "0" even if an amount typed earlier is still held.
    body["amount"] = free() ? std::string("0") : expenses::twoDecimals(trimmedText(amount));
    if (!free() && received) {
        // The two-character prefix is cut off: "m:17" sends receivedAccountId "17", "s:17" sends
        // supplierId "17".
        if (received->starts_with("m:")) body["receivedAccountId"] = received->substr(2);
        if (received->starts_with("s:")) body["supplierId"] = received->substr(2);
    }
    const QString trimmedNote = trimmedText(note);
    if (!trimmedNote.isEmpty()) body["note"] = trimmedNote.toStdString();
    if (gainAccount) body["gainAccountId"] = *gainAccount;
    if (lossAccount) body["lossAccountId"] = *lossAccount;
    return body;
}

}  // namespace tovera::assets
