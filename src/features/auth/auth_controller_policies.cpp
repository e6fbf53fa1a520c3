// The owner flows of HumanAuthController that go through the command
// journals: the Payment terminal policy, the count policy and count review.
#include <QPointer>

#include "features/auth/auth_controller.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

constexpr std::string_view kLogTag = "auth_controller";

// The service no longer shows as pending the change the journal last saw pending.
bool serviceMovedOn(const PaymentConfiguration& configuration, const StoredHumanPaymentIntent& intent) {
    // Gives true when nothing is pending at the service, when the journal holds no change, or when
    // the identifiers differ: pending "c2" against a retained "c1" is true, "c1" against "c1"
    // false. The order of the tests keeps both dereferences valid.
    return !configuration.pending() || !intent.change || configuration.pending()->changeId() != intent.change->changeId();
}

}  // namespace

// Drops the count policy and count review state along with the payment state. login, logout and a
// 401 call it so that one session's branch data is not shown in the next. The journals are not
// touched, so a retained change can be read again later.
void HumanAuthController::clearPayment() {
    countReview_.reset();
    countReviewIntent_.reset();
    pendingCounts_.reset();
    pendingCountsBranch_.reset();
    pendingCountsFailed_ = false;
    paymentConfiguration_.reset();
    paymentBranch_.reset();
    paymentIntent_.reset();
    countPolicy_.reset();
    countPolicyIntent_.reset();
    countPolicyBranch_.reset();
    countPolicyLoaded_ = false;
    countPolicyOpened_ = false;
}

// Sorts an exception by rethrowing it, so failure must not be null; the callers test that first. A
// service problem is returned instead of shown because a 401 has to end the session, which needs
// the awaits of settle.
std::optional<ProblemDetails> HumanAuthController::flowFailure(int generation, std::exception_ptr failure,
                                                               std::optional<AuthClientError> unresolved) {
    std::optional<AuthClientError> shown;
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        return refused.problem();
    } catch (const FormatException&) {
        shown = AuthClientError::unsupportedResponse;
    } catch (const TypeError&) {
        shown = AuthClientError::unsupportedResponse;
    } catch (const StateError&) {
        // In the submitting flows a StateError means a rule of the flow was broken, such as a
        // change still pending, and gets that flow's own message. The reads pass none, so there it
        // is logged and shown as a storage failure.
        if (unresolved) {
            shown = unresolved;
        } else {
            logFailure(kLogTag, failure);
            shown = AuthClientError::secureStorageUnavailable;
        }
    } catch (...) {
        logFailure(kLogTag, failure);
        shown = AuthClientError::secureStorageUnavailable;
    }
    if (current(generation)) failure_ = AuthFailure(shown);
    return std::nullopt;
}

// Reads the configuration from the service and the retained change from the journal, and publishes
// both together. paymentBranch_ is set before the wait and is the branch that submitPayment will
// use.
QCoro::Task<void> HumanAuthController::readPaymentConfiguration(std::string branchId) {
    if (!response_ || !client_ || busy_ || disposed_) co_return;
    const int generation = ++generation_;
    busy_ = true;
    failure_.reset();
    paymentConfiguration_.reset();
    paymentIntent_.reset();
    paymentBranch_ = branchId;
    notify();

    QPointer<HumanAuthController> self(this);
    const Login login = response_;
    HumanCloudClient* client = client_;
    HumanPaymentIntents* journal = journals_.payment;
    std::exception_ptr failure;
    try {
        QCoro::Task<PaymentConfiguration> reading = client->paymentConfiguration(*login, branchId);
        std::optional<PaymentConfiguration> configuration(co_await std::move(reading));
        std::optional<StoredHumanPaymentIntent> intent;
        if (journal) {
            QCoro::Task<std::optional<StoredHumanPaymentIntent>> retained = journal->current(*login, branchId);
            intent = co_await std::move(retained);
        }
        // Example: the journal holds "c1" as PENDING while the service shows nothing pending. The
        // journal has not seen how "c1" ended, so it is submitted again and both sides are read
        // anew.
        if (self && current(generation) && intent && intent->state() == "PENDING" &&
            serviceMovedOn(*configuration, *intent)) {
            // The retained change is asked again under its own identifier to learn how it ended.
            try {
                HumanPaymentIntents::Sender send = [client, login, branchId](PaymentChangeRequest request) {
                    return client->requestPaymentConfiguration(*login, branchId, std::move(request));
                };
                QCoro::Task<PendingPaymentChange> settling = journal->submit(*login, branchId, std::move(send));
                co_await std::move(settling);
                QCoro::Task<std::optional<StoredHumanPaymentIntent>> retained = journal->current(*login, branchId);
                intent = co_await std::move(retained);
                QCoro::Task<PaymentConfiguration> again = client->paymentConfiguration(*login, branchId);
                configuration.emplace(co_await std::move(again));
            } catch (...) {
                // Failing to learn the outcome does not fail the read: the configuration of the
                // first read is still published.
                logFailure(kLogTag, std::current_exception());
            }
        }
        if (self && current(generation)) {
            paymentConfiguration_ = std::move(configuration);
            paymentIntent_ = std::move(intent);
        }
    } catch (...) {
        // Settling needs co_await, which a catch handler cannot contain, so the exception is
        // carried out of it.
        failure = std::current_exception();
    }
    if (!self) co_return;
    QCoro::Task<void> settling = settleRead(generation, failure);
    co_await std::move(settling);
}

QCoro::Task<void> HumanAuthController::requestEnabledPaymentPolicy(std::string terminalId) {
    QCoro::Task<void> submitting = submitPayment(true, std::move(terminalId));
    co_await std::move(submitting);
}

// No terminal means disabled: submitPayment derives the enabled flag from whether a terminal was
// given, so "t1" asks for enabled with "t1" and an empty value for disabled.
QCoro::Task<void> HumanAuthController::requestDisabledPaymentPolicy() {
    QCoro::Task<void> submitting = submitPayment(true, std::nullopt);
    co_await std::move(submitting);
}

// prepare is false, so no request is built and the empty terminal is not taken to mean disabled.
QCoro::Task<void> HumanAuthController::retryPaymentIntent() {
    QCoro::Task<void> submitting = submitPayment(false, std::nullopt);
    co_await std::move(submitting);
}

// Sends a payment change in two steps: a new request is first retained in the journal, then the
// journal submits what it holds. If sending fails, the same change can be sent again through
// retryPaymentIntent.
QCoro::Task<void> HumanAuthController::submitPayment(bool prepare, std::optional<std::string> terminalId) {
    // A configuration must have been read, because a new request carries its effective version.
    if (!response_ || !paymentBranch_ || !client_ || !journals_.payment || !paymentConfiguration_ || busy_ ||
        disposed_) {
        co_return;
    }
    const int generation = ++generation_;
    busy_ = true;
    failure_.reset();
    notify();

    QPointer<HumanAuthController> self(this);
    const Login login = response_;
    const std::string branchId = *paymentBranch_;
    HumanCloudClient* client = client_;
    HumanPaymentIntents* journal = journals_.payment;
    std::exception_ptr failure;
    try {
        if (prepare) {
            // Just new changes are refused here; a retry is meant for the pending one. flowFailure
            // turns this into paymentIntentUnresolved.
            if (paymentConfiguration_->pending()) throw StateError("Branch payment request remains unresolved");
            PaymentChangeRequest request(HumanPaymentIntents::newId(), terminalId.has_value(),
                                         paymentConfiguration_->effective().effectiveVersion().toWire(), terminalId);
            QCoro::Task<void> retaining = journal->prepare(*login, branchId, std::move(request));
            co_await std::move(retaining);
        }
        if (self && current(generation)) {
            // Nothing goes out for a session or an operation that is no longer the one in force.
            HumanPaymentIntents::Sender send = [self, generation, client, login,
                                                branchId](PaymentChangeRequest request) -> QCoro::Task<PendingPaymentChange> {
                // Tested again because the journal decides when this runs, and the session may
                // have ended since the test outside.
                if (!self || !self->current(generation)) throw StateError("Human session ended before submission");
                QCoro::Task<PendingPaymentChange> asking =
                    client->requestPaymentConfiguration(*login, branchId, std::move(request));
                co_return co_await std::move(asking);
            };
            QCoro::Task<PendingPaymentChange> submitting = journal->submit(*login, branchId, std::move(send));
            co_await std::move(submitting);
            QCoro::Task<std::optional<StoredHumanPaymentIntent>> retained = journal->current(*login, branchId);
            std::optional<StoredHumanPaymentIntent> intent = co_await std::move(retained);
            if (self && current(generation)) {
                paymentIntent_ = std::move(intent);
                QCoro::Task<PaymentConfiguration> reading = client->paymentConfiguration(*login, branchId);
                PaymentConfiguration configuration = co_await std::move(reading);
                if (self && current(generation)) paymentConfiguration_ = std::move(configuration);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    std::optional<ProblemDetails> problem;
    if (failure) problem = flowFailure(generation, failure, AuthClientError::paymentIntentUnresolved);
    // Runs after success and failure alike: a failed send can leave the change retained, and the
    // page should still show it. A failure of this read is just logged, so it does not replace the
    // failure of the send.
    if (current(generation)) {
        try {
            QCoro::Task<std::optional<StoredHumanPaymentIntent>> retained = journal->current(*login, branchId);
            std::optional<StoredHumanPaymentIntent> intent = co_await std::move(retained);
            if (self && response_ == login) paymentIntent_ = std::move(intent);
        } catch (...) {
            logFailure(kLogTag, std::current_exception());
        }
        if (!self) co_return;
    }
    // Comes last, so busy_ holds until the retained change is up to date, and a 401 also clears
    // what was just read.
    QCoro::Task<void> settling = settle(generation, std::move(problem));
    co_await std::move(settling);
}

// An empty branch means the policy of the whole pharmacy. countPolicyLoaded_ stays false until
// both reads succeed, which keeps submitCountPolicy from building a change on an unread version.
QCoro::Task<void> HumanAuthController::readCountPolicy(std::optional<std::string> branchId) {
    if (!response_ || !client_ || busy_ || disposed_) co_return;
    const int generation = ++generation_;
    busy_ = true;
    failure_.reset();
    countPolicy_.reset();
    countPolicyIntent_.reset();
    countPolicyBranch_ = branchId;
    countPolicyOpened_ = true;
    countPolicyLoaded_ = false;
    notify();

    QPointer<HumanAuthController> self(this);
    const Login login = response_;
    HumanCloudClient* client = client_;
    CountPolicyIntents* journal = journals_.countPolicy;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<CountResolutionPolicy>> reading = client->countPolicy(*login, branchId);
        std::optional<CountResolutionPolicy> policy = co_await std::move(reading);
        std::optional<StoredCountPolicyIntent> intent;
        if (journal) {
            QCoro::Task<std::optional<StoredCountPolicyIntent>> retained = journal->current(*login, branchId);
            intent = co_await std::move(retained);
        }
        if (self && current(generation)) {
            countPolicy_ = std::move(policy);
            countPolicyIntent_ = std::move(intent);
            // A scope can have no policy, so an empty countPolicy_ alone does not say whether it
            // was read; this flag does.
            countPolicyLoaded_ = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    QCoro::Task<void> settling = settleRead(generation, failure);
    co_await std::move(settling);
}

QCoro::Task<void> HumanAuthController::replayCountPolicy() {
    // isActive is read just when a policy is given, so the true passed here has no effect.
    QCoro::Task<void> submitting = submitCountPolicy(std::nullopt, true);
    co_await std::move(submitting);
}

QCoro::Task<void> HumanAuthController::submitCountPolicy(std::optional<std::string> policy, bool isActive) {
    // A replay needs no loaded policy, since its request was built earlier; a new change does.
    if (!response_ || !client_ || !journals_.countPolicy || busy_ || disposed_ || (policy && !countPolicyLoaded_)) {
        co_return;
    }
    const int generation = ++generation_;
    busy_ = true;
    failure_.reset();
    notify();

    QPointer<HumanAuthController> self(this);
    const Login login = response_;
    const std::optional<std::string> branchId = countPolicyBranch_;
    HumanCloudClient* client = client_;
    CountPolicyIntents* journal = journals_.countPolicy;
    std::exception_ptr failure;
    try {
        if (policy) {
            // A scope that only inherits, or has no policy at all, gets its own at version 0.
            const bool ownPolicy = countPolicy_ && countPolicy_->branchId() == branchId;
            // The version comes from a policy of exactly this scope. For branch "b1", its own
            // policy at version 4 gives "4"; a policy read for "b1" but belonging to the whole
            // pharmacy gives "0".
            const std::string expected = ownPolicy ? countPolicy_->rowVersion().toWire() : std::string("0");
            CountPolicyRequest request(isActive, expected, *policy);
            QCoro::Task<void> retaining = journal->prepare(*login, branchId, HumanPaymentIntents::newId(), std::move(request));
            co_await std::move(retaining);
        }
        if (self && current(generation)) {
            CountPolicyIntents::Sender send = [self, generation, client, login,
                                               branchId](CountPolicyRequest request) -> QCoro::Task<CountResolutionPolicy> {
                // The same late test as in submitPayment, made at the moment the journal asks for
                // the sending.
                if (!self || !self->current(generation)) throw StateError("Human session ended before policy submission");
                QCoro::Task<CountResolutionPolicy> asking = client->setCountPolicy(*login, std::move(request), branchId);
                co_return co_await std::move(asking);
            };
            QCoro::Task<CountResolutionPolicy> submitting = journal->submit(*login, branchId, std::move(send));
            CountResolutionPolicy saved = co_await std::move(submitting);
            if (self && current(generation)) {
                // The saved policy carries the row version that the next change will expect, so
                // that change can follow without another read.
                countPolicy_ = std::move(saved);
                countPolicyLoaded_ = true;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    std::optional<ProblemDetails> problem;
    if (failure) problem = flowFailure(generation, failure, AuthClientError::countPolicyUnresolved);
    // After any refusal by the service a new change needs a fresh read.
    if (problem && current(generation)) countPolicyLoaded_ = false;
    if (current(generation)) {
        try {
            QCoro::Task<std::optional<StoredCountPolicyIntent>> retained = journal->current(*login, branchId);
            std::optional<StoredCountPolicyIntent> intent = co_await std::move(retained);
            if (self && response_ == login) countPolicyIntent_ = std::move(intent);
        } catch (...) {
            logFailure(kLogTag, std::current_exception());
        }
        if (!self) co_return;
    }
    QCoro::Task<void> settling = settle(generation, std::move(problem));
    co_await std::move(settling);
}

// Neither raises the generation nor sets busy_, so it does not overtake a running operation; it
// has its own loading and failed flags instead.
QCoro::Task<void> HumanAuthController::loadPendingCounts(std::string branchId) {
    if (!response_ || !client_ || disposed_) co_return;
    const int generation = generation_;
    // Asking for the same branch keeps the old list in view while it reloads; another branch's
    // list is dropped at once.
    if (pendingCountsBranch_ != branchId) pendingCounts_.reset();
    pendingCountsBranch_ = branchId;
    pendingCountsLoading_ = true;
    pendingCountsFailed_ = false;
    notify();

    QPointer<HumanAuthController> self(this);
    // Asked for "b1" and then "b2", the late answer for "b1" fails the branch test and is dropped.
    // self comes first because the other tests read members. Capturing by reference works because
    // the locals live in this coroutine's frame as long as the lambda does.
    const auto stillAsked = [&] { return self && current(generation) && pendingCountsBranch_ == branchId; };
    try {
        QCoro::Task<std::vector<PendingCount>> reading = client_->pendingCounts(*response_, branchId);
        std::vector<PendingCount> counts = co_await std::move(reading);
        if (stillAsked()) pendingCounts_ = std::move(counts);
    } catch (...) {
        // Failures, refusals included, stay with the list and do not go through settle, so a
        // failed load does not end the session.
        logFailure(kLogTag, std::current_exception());
        if (stillAsked()) {
            pendingCounts_.reset();
            pendingCountsFailed_ = true;
        }
    }
    if (!stillAsked()) co_return;
    pendingCountsLoading_ = false;
    notify();
}

QCoro::Task<void> HumanAuthController::readCountReview(std::string branchId, std::string countId) {
    if (!response_ || !client_ || busy_ || disposed_) co_return;
    const int generation = ++generation_;
    busy_ = true;
    failure_.reset();
    countReview_.reset();
    countReviewIntent_.reset();
    notify();

    QPointer<HumanAuthController> self(this);
    const Login login = response_;
    HumanCloudClient* client = client_;
    CountReviewIntents* journal = journals_.countReview;
    std::exception_ptr failure;
    try {
        QCoro::Task<StockCountReadback> reading = client->countReview(*login, countId, branchId);
        StockCountReadback count = co_await std::move(reading);
        std::optional<StoredCountReviewIntent> intent;
        if (journal) {
            QCoro::Task<std::optional<StoredCountReviewIntent>> retained = journal->current(*login, countId);
            intent = co_await std::move(retained);
        }
        // A retained decision must be for the branch and terminal of the count just read.
        // Otherwise neither is published, and the FormatException shows as unsupportedResponse.
        if (intent && (intent->request.branchId() != branchId ||
                       intent->request.mainTerminalId() != stringField(count.toJson(), "terminal_id"))) {
            throw FormatException("Retained Count review scope differs");
        }
        if (self && current(generation)) {
            countReview_ = std::move(count);
            countReviewIntent_ = std::move(intent);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    QCoro::Task<void> settling = settleRead(generation, failure);
    co_await std::move(settling);
}

QCoro::Task<void> HumanAuthController::reviewCount(std::string decision, std::optional<std::string> reason, bool recover) {
    if (!response_ || !client_ || !countReview_ || !journals_.countReview || busy_ || disposed_) co_return;
    const int generation = ++generation_;
    busy_ = true;
    failure_.reset();
    notify();

    QPointer<HumanAuthController> self(this);
    const Login login = response_;
    // Copied because countReview_ may be replaced or reset during the waits.
    const std::string countId = countReview_->id();
    HumanCloudClient* client = client_;
    CountReviewIntents* journal = journals_.countReview;
    std::exception_ptr failure;
    bool stopped = false;
    try {
        if (!recover) {
            const std::string& status = countReview_->status();
            // A DRAFT can be cancelled but not approved, PENDING_REVIEW allows both, and a count
            // in another status takes no new decision. With recover this test is skipped, since
            // the first attempt may already have changed the status.
            if ((decision == "APPROVE" && status != "PENDING_REVIEW") || (status != "DRAFT" && status != "PENDING_REVIEW")) {
                throw StateError("Count is not open for a fresh review");
            }
            const Json count = countReview_->toJson();
            // The row version of the count as read goes along, tying the decision to the state the
            // reviewer saw.
            CountReviewRequest request(stringField(count, "branch_id"), countId, decision,
                                       countReview_->rowVersion().toWire(), stringField(count, "terminal_id"), reason);
            QCoro::Task<void> retaining = journal->prepare(*login, HumanPaymentIntents::newId(), std::move(request));
            co_await std::move(retaining);
        }
        // When the operation was overtaken while the decision was being retained, nothing is sent
        // and the function leaves without settling.
        stopped = !self || !current(generation);
        if (!stopped) {
            CountReviewIntents::Sender send = [self, generation, client,
                                               login](CountReviewRequest request) -> QCoro::Task<StockCountReadback> {
                if (!self || !self->current(generation)) throw StateError("Human session ended before review submission");
                // The decision's values come from the journal's request, not from countReview_, so
                // a recovered decision goes out as it was retained.
                QCoro::Task<StockCountReadback> asking =
                    client->decideCount(*login, request.countId(), request.branchId(), request.decision(),
                                        request.expectedRowVersion().toWire(), request.mainTerminalId(), request.reason());
                co_return co_await std::move(asking);
            };
            QCoro::Task<StockCountReadback> submitting = journal->submit(*login, countId, std::move(send));
            StockCountReadback decided = co_await std::move(submitting);
            if (self && current(generation)) countReview_ = std::move(decided);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || stopped) co_return;
    std::optional<ProblemDetails> problem;
    if (failure) problem = flowFailure(generation, failure, AuthClientError::countReviewUnresolved);
    if (current(generation) && response_ == login) {
        try {
            QCoro::Task<std::optional<StoredCountReviewIntent>> retained = journal->current(*login, countId);
            std::optional<StoredCountReviewIntent> intent = co_await std::move(retained);
            if (self && current(generation)) countReviewIntent_ = std::move(intent);
        } catch (...) {
            logFailure(kLogTag, std::current_exception());
            // Unlike in the payment and policy flows, a failed journal read is shown here. It
            // replaces a failure set by flowFailure, but a service problem still held in problem
            // is written by settle afterwards and wins.
            if (self && current(generation)) failure_ = AuthFailure(AuthClientError::secureStorageUnavailable);
        }
        if (!self) co_return;
    }
    QCoro::Task<void> settling = settle(generation, std::move(problem));
    co_await std::move(settling);
}

// Closes the read flows. With no failure, settle just clears busy_ and notifies; a service problem
// goes on to settle, and other failures are shown by flowFailure first.
QCoro::Task<void> HumanAuthController::settleRead(int generation, std::exception_ptr failure) {
    std::optional<ProblemDetails> problem;
    if (failure) problem = flowFailure(generation, failure, std::nullopt);
    QCoro::Task<void> settling = settle(generation, std::move(problem));
    co_await std::move(settling);
}

}  // namespace tovera
