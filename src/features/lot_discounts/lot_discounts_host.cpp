/*
 * Binds the lot discounts page to a login. For each login a state object is made from the
 * session's client and the login, holding the service calls and a finder over the retail branches;
 * the screen is built on both, and the first listing starts from the event loop.
 */
#include "features/lot_discounts/lot_discounts_host.h"

#include <QTimer>

#include <memory>

#include "features/auth/auth_controller.h"
#include "features/lot_discounts/lot_discounts_screen.h"
#include "features/lot_discounts/lot_finder.h"
#include "frames/user_frame.h"

namespace tovera {

namespace {

// The page's calls and the finder over them, for one login.
class LotDiscountsState : public QObject {
public:
    // The finder's search holds its own copy of the calls. It is taken from calls_, not from the
    // parameter, which has already been moved from.
    LotDiscountsState(CloudLotDiscounts calls, std::vector<OwnerBranch> branches)
        : calls_(std::move(calls)),
          finder_(
              std::move(branches),
              [calls = calls_](std::string branchId, LotDiscountSearch criteria) {
                  return calls.search(std::move(branchId), std::move(criteria));
              },
              true) {}

    const CloudLotDiscounts& calls() const noexcept { return calls_; }
    LotFinder& finder() noexcept { return finder_; }
    void dispose() { finder_.dispose(); }

private:
    // Must stay declared before finder_, whose initialiser copies it.
    CloudLotDiscounts calls_;
    LotFinder finder_;
};

BoundPages lotDiscountPages() {
    return boundPages(BoundWorkflow<LotDiscountsState>{
        .unavailable = {QString(), QString()},
        .hasJournal = [](const HumanAuthController&) { return true; },
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                return std::make_unique<LotDiscountsState>(CloudLotDiscounts(*session.client(), *binding.login),
                                                           retailBranchesOf(binding.allBranches()));
            },
        // After the first frame.
        .start =
            [](LotDiscountsState& state) {
                // The finder is the timer's context, so if the state is destroyed first, the call
                // is dropped and the captured reference is never used. Letting the task go does
                // not stop the listing: a QCoro task runs on without its handle.
                QTimer::singleShot(0, &state.finder(), [&state] { QCoro::Task<void> listing = state.finder().start(); });
            },
        .screen = [](LotDiscountsState& state) -> QWidget* {
            return new LotDiscountsScreen(state.finder(), state.calls());
        },
    });
}

}  // namespace

LotDiscountsHost::LotDiscountsHost(HumanAuthController& session, QWidget* parent)
    : LoginBoundHost(session, lotDiscountPages(), parent) {
    setObjectName(QStringLiteral("lot-discounts-host"));
}

}  // namespace tovera
