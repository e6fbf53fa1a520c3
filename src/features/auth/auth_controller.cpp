/*
 * Signs an account in and out, reads its sections and branches again, and answers what those
 * sections open. login, reloadSections and refreshBranches raise generation_, set busy_ and
 * announce it before waiting; after a wait, results are written only while current() still accepts
 * their number. They hand a service refusal to settle, where endOrKeep either keeps the session or
 * ends it. Token writes and removals take turns through vaultQueue_, so a sign-out and a sign-in
 * do not touch the vault together.
 */
#include "features/auth/auth_controller.h"

#include <QPointer>

#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"

namespace tovera {

namespace {

constexpr std::string_view kLogTag = "auth_controller";

bool holds(const std::set<std::string>& codes, const std::string& code) { return codes.count(code) != 0; }

// The underscore matters: "report_sales" counts as a report code, while the section code "reports"
// does not.
bool holdsReportCode(const std::set<std::string>& codes) {
    return std::any_of(codes.begin(), codes.end(), [](const std::string& code) { return code.starts_with("report_"); });
}

}  // namespace

HumanAuthController::HumanAuthController(HumanCloudClient* client, SecureStore& store, HumanJournals journals,
                                         QObject* parent)
    : QObject(parent), client_(client), journals_(journals), vault_(store) {}

HumanAuthController::~HumanAuthController() { dispose(); }

std::optional<QString> HumanAuthController::localizedError(const QString& languageCode) const {
    if (!failure_) return std::nullopt;
    const Words words = failure_->message();
    return languageCode == QStringLiteral("ar") ? words.ar : words.en;
}

bool HumanAuthController::opens(const std::string& code) const {
    if (!response_) return false;
    // The owner passes before sections_ is looked at, so a failed sections read closes nothing to
    // the owner.
    if (isOwner()) return true;
    // Sections that could not be read open nothing: a right is never assumed.
    if (!sections_) return false;
    return holds(*sections_, code);
}

// For staff, "view" needs just the "accounting" code, while "post" needs both "accounting" and
// "accounting_post". Once opens() has returned true for a staff account, sections_ is known to be
// set, so it can be dereferenced below.
bool HumanAuthController::canAccounting(const std::string& permission) const {
    if (!response_) return false;
    if (isOwner()) return true;
    if (!opens("accounting")) return false;
    if (permission == "view") return true;
    return holds(*sections_, "accounting_" + permission);
}

// Takes the full code, prefix included. With {"reports"} each code gives true; with {"reports",
// "report_sales"}, "report_sales" gives true and "report_stock" false.
bool HumanAuthController::canReport(const std::string& code) const {
    if (!response_) return false;
    if (isOwner()) return true;
    if (!opens("reports")) return false;
    // An account that opens reports without naming any sees every report.
    if (!holdsReportCode(*sections_)) return true;
    return holds(*sections_, code);
}

void HumanAuthController::notify() {
    if (!disposed_) emit changed();
}

QCoro::Task<void> HumanAuthController::vaultAction(std::function<QCoro::Task<void>()> action) {
    // The turn ends with this frame, whatever the action did, so a failure never blocks the next.
    OwnerQueue::Turn turn = co_await vaultQueue_.next();
    // A lambda coroutine's captures live in the closure, not in the coroutine's frame, so action
    // must stay alive here until the task has finished.
    QCoro::Task<void> running = action();
    co_await std::move(running);
}

QCoro::Task<void> HumanAuthController::storeToken(int generation, std::string token) {
    QPointer<HumanAuthController> self(this);
    QCoro::Task<void> queued = vaultAction([self, generation, token = std::move(token)]() -> QCoro::Task<void> {
        // A newer operation began while this write waited its turn: its session is gone.
        if (!self || !self->current(generation)) co_return;
        QCoro::Task<void> writing = self->vault_.storeHumanToken(token);
        co_await std::move(writing);
    });
    co_await std::move(queued);
}

QCoro::Task<void> HumanAuthController::login(HumanLoginRequest request) {
    if (busy_ || disposed_) co_return;
    if (!client_) {
        failure_ = AuthFailure(AuthClientError::notConfigured);
        notify();
        co_return;
    }
    // From here on, answers of an earlier operation are dropped. The previous session is forgotten
    // before the service is asked, so a refused login leaves nobody signed in.
    const int generation = ++generation_;
    busy_ = true;
    failure_.reset();
    response_.reset();
    sections_.reset();
    branches_ = {};
    clearPayment();
    notify();

    QPointer<HumanAuthController> self(this);
    HumanCloudClient* client = client_;
    std::optional<ProblemDetails> problem;
    try {
        QCoro::Task<HumanLoginResponse> asking = client->login(std::move(request));
        HumanLoginResponse answer = co_await std::move(asking);
        // self is tested first because current() reads members, and the controller may have been
        // destroyed during the wait.
        if (!self || !current(generation)) co_return;
        // The token is stored before response_ is set, so a vault failure leaves the account
        // signed out and shows secureStorageUnavailable.
        QCoro::Task<void> storing = storeToken(generation, answer.token());
        co_await std::move(storing);
        if (!self || !current(generation)) co_return;
        response_ = std::make_shared<const HumanLoginResponse>(std::move(answer));
        // This shared copy keeps the answer alive for the calls below even when a logout resets
        // response_ meanwhile.
        const Login login = response_;
        if (login->user().isOwner()) {
            // An owner's branches come from this list; a staff account's come with its sections in
            // loadSections.
            QCoro::Task<std::vector<OwnerBranch>> listing = client->listOwnerBranches(*login);
            std::vector<OwnerBranch> branches = co_await std::move(listing);
            if (!self) co_return;
            if (current(generation)) branches_ = std::move(branches);
        }
        QCoro::Task<void> loading = loadSections(generation, login);
        co_await std::move(loading);
    } catch (const ProblemFailure& failure) {
        // Kept for settle below, since a catch handler cannot contain co_await.
        problem = failure.problem();
    } catch (const FormatException&) {
        if (self && current(generation)) failure_ = AuthFailure(AuthClientError::unsupportedResponse);
    } catch (const TypeError&) {
        if (self && current(generation)) failure_ = AuthFailure(AuthClientError::unsupportedResponse);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
        if (self && current(generation)) failure_ = AuthFailure(AuthClientError::secureStorageUnavailable);
    }
    if (!self) co_return;
    QCoro::Task<void> settling = settle(generation, std::move(problem));
    co_await std::move(settling);
}

// Sets sections_ from the service's answer. A refusal other than 401 and a malformed answer end as
// an empty answer, not as an exception, so the login goes on with sections unknown. A 401 goes to
// the caller, whose settle ends the session.
QCoro::Task<void> HumanAuthController::loadSections(int generation, Login login) {
    QPointer<HumanAuthController> self(this);
    std::optional<MySections> answer;
    try {
        QCoro::Task<std::optional<MySections>> asking = client_->mySections(*login);
        answer = co_await std::move(asking);
    } catch (const ProblemFailure& failure) {
        // Only a 401 ends the session; any other refusal leaves the sections unknown.
        if (failure.problem().status() == 401) throw;
    } catch (const FormatException&) {
    } catch (const TypeError&) {
    }
    if (!self || !current(generation)) co_return;
    if (answer) {
        sections_ = std::set<std::string>(answer->sections().begin(), answer->sections().end());
        if (!login->user().isOwner()) branches_ = answer->branches();
    } else {
        sections_.reset();
    }
}

QCoro::Task<void> HumanAuthController::reloadSections() {
    if (!response_ || !client_ || busy_ || disposed_) co_return;
    const int generation = ++generation_;
    busy_ = true;
    failure_.reset();
    notify();
    QPointer<HumanAuthController> self(this);
    std::optional<ProblemDetails> problem;
    try {
        QCoro::Task<void> loading = loadSections(generation, response_);
        co_await std::move(loading);
    } catch (const ProblemFailure& failure) {
        problem = failure.problem();
    }
    if (!self) co_return;
    QCoro::Task<void> settling = settle(generation, std::move(problem));
    co_await std::move(settling);
}

QCoro::Task<void> HumanAuthController::refreshBranches() {
    if (!response_ || !client_ || busy_ || disposed_) co_return;
    const int generation = ++generation_;
    busy_ = true;
    // Emptied before the read, so a failed refresh leaves no branches instead of old ones.
    branches_ = {};
    failure_.reset();
    notify();
    QPointer<HumanAuthController> self(this);
    const Login login = response_;
    std::optional<ProblemDetails> problem;
    // Held until settle has cleared busy_, then rethrown; throwing at once would leave the
    // controller busy.
    std::exception_ptr unexpected;
    try {
        QCoro::Task<std::vector<OwnerBranch>> listing = client_->listOwnerBranches(*login);
        std::vector<OwnerBranch> branches = co_await std::move(listing);
        if (self && current(generation)) branches_ = std::move(branches);
    } catch (const ProblemFailure& failure) {
        problem = failure.problem();
    } catch (const FormatException&) {
        if (self && current(generation)) failure_ = AuthFailure(AuthClientError::unsupportedResponse);
    } catch (const TypeError&) {
        if (self && current(generation)) failure_ = AuthFailure(AuthClientError::unsupportedResponse);
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (!self) co_return;
    QCoro::Task<void> settling = settle(generation, std::move(problem));
    co_await std::move(settling);
    if (unexpected) std::rethrow_exception(unexpected);
}

// Has no busy check, so it can overtake a running login or read, and clears busy_ itself because
// the overtaken operation no longer may. The signed-out state is announced before the vault is
// asked, so a slow removal does not delay it.
QCoro::Task<void> HumanAuthController::logout() {
    const int generation = ++generation_;
    busy_ = false;
    response_.reset();
    branches_ = {};
    sections_.reset();
    failure_.reset();
    clearPayment();
    notify();
    QPointer<HumanAuthController> self(this);
    QCoro::Task<bool> clearing = clearStoredToken();
    const bool removed = co_await std::move(clearing);
    if (!removed && self && current(generation)) {
        failure_ = AuthFailure(AuthClientError::credentialRemovalFailed);
        notify();
    }
}

QCoro::Task<void> HumanAuthController::settle(int generation, std::optional<ProblemDetails> problem) {
    QPointer<HumanAuthController> self(this);
    if (problem) {
        QCoro::Task<int> handling = endOrKeep(generation, std::move(*problem));
        // A 401 raises the generation: an operation numbered 5 goes on as 6, and a check against 5
        // would skip the notification. If a login has meanwhile taken 7, its busy_ is left alone.
        generation = co_await std::move(handling);
        if (!self) co_return;
    }
    if (current(generation)) {
        busy_ = false;
        notify();
    }
}

// Does not notify; settle and handleSetupAuthentication do so afterwards.
QCoro::Task<int> HumanAuthController::endOrKeep(int generation, ProblemDetails problem) {
    if (!current(generation)) co_return generation;
    if (problem.status() != 401) {
        failure_ = AuthFailure(std::nullopt, problem);
        co_return generation;
    }
    // The session ends as a sign-out does: every flow of it still waiting is
    // overtaken, so none of its answers lands and none of its changes goes out.
    generation = ++generation_;
    busy_ = false;
    // Must be worked out before response_ is reset. With a session in force the reason is to sign
    // in again; when the login call itself is refused, response_ is still empty and just the
    // service's problem is kept.
    const std::optional<AuthClientError> reason =
        response_ ? std::optional(AuthClientError::reauthenticationRequired) : std::nullopt;
    response_.reset();
    branches_ = {};
    sections_.reset();
    clearPayment();
    failure_ = AuthFailure(reason, problem);
    QPointer<HumanAuthController> self(this);
    QCoro::Task<bool> clearing = clearStoredToken();
    const bool removed = co_await std::move(clearing);
    if (!removed && self && current(generation)) failure_ = AuthFailure(reason, problem, true);
    co_return generation;
}

QCoro::Task<bool> HumanAuthController::clearStoredToken() {
    bool removed = true;
    try {
        // Checks no generation, unlike storeToken: the removal must happen even when a newer login
        // has begun, whose token write queues behind it.
        QCoro::Task<void> clearing = vaultAction([vault = vault_]() mutable { return vault.clearHumanToken(); });
        co_await std::move(clearing);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
        removed = false;
    }
    co_return removed;
}

// Sessions are compared by pointer, so signing in again with the same account still makes a page's
// older login stale. A matching 401 is handled under the generation in force, and so also
// overtakes an operation that is running.
QCoro::Task<void> HumanAuthController::handleSetupAuthentication(Login login, ProblemDetails problem) {
    // A page of an earlier session, or a refusal the page handles itself.
    if (disposed_ || !login || login != response_ || problem.status() != 401) co_return;
    QPointer<HumanAuthController> self(this);
    QCoro::Task<int> handling = endOrKeep(generation_, std::move(problem));
    co_await std::move(handling);
    if (self) notify();
}

// Can be called more than once; the destructor calls it too. Afterwards current() refuses every
// generation, so answers that arrive later are dropped.
void HumanAuthController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    ++generation_;
    disconnect(this, &HumanAuthController::changed, nullptr, nullptr);
}

}  // namespace tovera
