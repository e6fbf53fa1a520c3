/*
 * Narrows whatever a credit load throws to an AccountingFailure, then turns that failure into a
 * widget: a plain panel with retry, or the full page frame when the account lacks some branches.
 */
#include "features/credit/credit_loaded.h"

#include "features/accounting/common/accounting_failure.h"
#include "features/credit/credit_words.h"
#include "protocol/core/failure_log.h"

namespace tovera {

void rethrowCreditFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AccountingFailure&) {
        throw;
    } catch (...) {
        logFailure("credit_parts", std::current_exception());
    }
    throw AccountingFailure::refused("INTERNAL_SERVER_ERROR", {}, std::nullopt, 0);
}

accounting::LoadedBody::FailureView creditFailureView(const CreditScope& scope, CreditTab tab) {
    // The scope is captured by reference, so it must outlive the returned view.
    return [&scope, tab](const AccountingFailure& failure, std::function<void()> retry) -> QWidget* {
        if (!needsEveryBranch(failure)) return creditFailurePanel(failure, std::move(retry));
        // Body and card get separate panels, since a widget has one parent; CreditPage::rebuild
        // shows one and deletes the other.
        return new CreditPage(scope, [failure, tab](bool) {
            return CreditPageSetup{.subtitle = creditAreaSubtitle(),
                                   .tab = tab,
                                   .body = creditFailurePanel(failure, {}),
                                   .phoneSubtitle = creditTabTitle(tab),
                                   .phoneCards = std::vector<QWidget*>{creditFailurePanel(failure, {})}};
        });
    };
}

}  // namespace tovera
