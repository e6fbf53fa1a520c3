/*
 * Holds the customers and suppliers of one login and sends their changes to the service. The loads
 * and changes pack their requests into an action for run(), which marks the controller busy,
 * waits, keeps the failure and emits changed() at the start and at the end. A change reloads its
 * list inside the same action, so the busy state covers both, and hands over that reload a second
 * time for the case of a lost answer. A page reads the lists, the failure and the busy flag when
 * changed() arrives, so run() sets them before it notifies.
 */
#include "features/people/people_controller.h"

#include <QPointer>

#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "ui/display_formats.h"
#include "ui/problem_text.h"
#include "ui/tovera_language.h"

namespace tovera {

PeopleController::PeopleController(CloudPeopleBackend backend, IdMaker newId, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), newId_(std::move(newId)) {}

void PeopleController::notify() {
    if (!disposed_) emit changed();
}

// An action already waiting is not cancelled: it may still store its rows, but notify() stays
// silent from here on, and run() refuses new work.
void PeopleController::dispose() {
    disposed_ = true;
    disconnect(this, &PeopleController::changed, nullptr, nullptr);
}

namespace {

// Status 0 marks a request that got no answer: 0 gives true, a refusal with 409 gives false. An
// exception of another type gives false too, so it leads to no second read.
bool unanswered(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& problem) {
        return problem.problem().status() == 0;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Both functions are taken by value so that they live in this coroutine's frame: the actions are
// lambda coroutines that read their captures after a wait, which needs the lambda itself to be
// still there. A dropped call leaves the earlier failure in place and emits nothing.
QCoro::Task<bool> PeopleController::run(std::function<QCoro::Task<void>()> action,
                                        std::function<QCoro::Task<void>()> reread) {
    if (busy_ || disposed_) co_return false;
    QPointer<PeopleController> self(this);
    busy_ = true;
    failure_ = nullptr;
    notify();
    bool done = true;
    try {
        QCoro::Task<void> running = action();
        co_await std::move(running);
    } catch (...) {
        if (!self) co_return false;
        failure_ = std::current_exception();
        done = false;
    }
    if (!self) co_return false;
    // A change that failed with status 0 may still have been carried out, so the list is read
    // again while `done` stays false; after a 409 the read is skipped. The loads pass no `reread`,
    // since it would only repeat the request that has just failed.
    if (!done && reread && unanswered(failure_)) {
        try {
            QCoro::Task<void> reading = reread();
            co_await std::move(reading);
        } catch (...) {
            // The first failure is the one shown.
        }
        if (!self) co_return false;
    }
    // Cleared before notify(), so that a slot sees the controller free and can start the next
    // operation.
    busy_ = false;
    notify();
    co_return done;
}

// Each step below checks that the controller is still there after every wait:
// its page may have gone, and taken it, while the service answered.
QCoro::Task<void> PeopleController::reloadCustomers() {
    QPointer<PeopleController> self(this);
    QCoro::Task<std::vector<Json>> reading = backend_.customers(customerQuery_);
    // An exception leaves here for run() before the assignment, so a failed read keeps the old
    // rows.
    std::vector<Json> rows = co_await std::move(reading);
    if (self) customers_ = std::move(rows);
}

QCoro::Task<bool> PeopleController::loadCustomers(std::string query) {
    return run([this, query]() -> QCoro::Task<void> {
        // Stored inside the action, so a search that run() drops does not change the query that
        // later reloads use.
        customerQuery_ = query;
        co_await reloadCustomers();
    });
}

QCoro::Task<void> PeopleController::reloadSuppliers() {
    QPointer<PeopleController> self(this);
    QCoro::Task<std::vector<Json>> reading = backend_.suppliers();
    std::vector<Json> rows = co_await std::move(reading);
    if (self) suppliers_ = std::move(rows);
}

QCoro::Task<bool> PeopleController::loadSuppliers() {
    return run([this] { return reloadSuppliers(); });
}

QCoro::Task<bool> PeopleController::addCustomer(Json fields, std::vector<Json> addresses) {
    return run([this, fields, addresses]() -> QCoro::Task<void> {
        QPointer<PeopleController> self(this);
        // Cleared first, or a note about an earlier customer would stay beside this one.
        accountNote_.reset();
        QCoro::Task<Json> adding = backend_.addCustomer(newId_(), fields);
        const Json row = co_await std::move(adding);
        if (!self) co_return;
        const auto ignored = row.find("accountIgnored");
        const auto note = row.find("accountNote");
        // Takes both a true flag and a text: a note with a false flag, or a true flag without a
        // note, leaves accountNote_ empty.
        if (ignored != row.end() && *ignored == true && note != row.end() && note->is_string()) {
            accountNote_ = note->get<std::string>();
        }
        const std::string id = stringField(row, "id");
        // An address needs the id from the answer above, hence the order. They go one after
        // another, and the first failure ends the loop and reaches run().
        for (const Json& address : addresses) {
            QCoro::Task<Json> saving = backend_.addAddress(id, address);
            co_await std::move(saving);
            if (!self) co_return;
        }
        co_await reloadCustomers();
    }, [this] { return reloadCustomers(); });
}

QCoro::Task<bool> PeopleController::changeCustomer(std::string id, Json fields) {
    return run([this, id, fields]() -> QCoro::Task<void> {
        QPointer<PeopleController> self(this);
        QCoro::Task<Json> changing = backend_.changeCustomer(id, fields);
        co_await std::move(changing);
        if (self) co_await reloadCustomers();
    }, [this] { return reloadCustomers(); });
}

QCoro::Task<bool> PeopleController::deleteCustomer(std::string id) {
    return run([this, id]() -> QCoro::Task<void> {
        QPointer<PeopleController> self(this);
        QCoro::Task<void> deleting = backend_.deleteCustomer(id);
        co_await std::move(deleting);
        if (self) co_await reloadCustomers();
    }, [this] { return reloadCustomers(); });
}

QCoro::Task<bool> PeopleController::addSupplier(std::string name, std::optional<std::string> phone) {
    // Done before the capture, so the action sees an empty string and nullopt as the same absent
    // phone.
    if (phone && phone->empty()) phone.reset();
    return run([this, name, phone]() -> QCoro::Task<void> {
        QPointer<PeopleController> self(this);
        QCoro::Task<Json> adding = backend_.addSupplier(newId_(), name, phone);
        co_await std::move(adding);
        if (self) co_await reloadSuppliers();
    }, [this] { return reloadSuppliers(); });
}

QString PeopleController::problemWords(const std::exception_ptr& failure) {
    ProblemTextWords words{
        .codes = {{"WALK_IN_NO_ACCOUNT",
                   {QStringLiteral("The walk-in customer cannot buy on account."),
                    QStringLiteral("العميل العابر لا يمكنه الشراء على الحساب.")}},
                  {"EVERY_BRANCH_REQUIRED",
                   {QStringLiteral("Buys on account needs access to every branch. Ask the owner."),
                    QStringLiteral("الشراء على الحساب يحتاج إلى الوصول إلى كل الفروع. اسأل المالك.")}}},
        .special = [](const ProblemDetails& problem) -> std::optional<QString> {
            // This refusal is worded here because its sentence carries a figure, which the fixed
            // texts above cannot. A balance that is missing or not a string leaves the figure
            // empty.
            if (problem.refusal() != "ACCOUNT_HAS_BALANCE") return std::nullopt;
            QString balance;
            if (problem.details()) {
                const auto found = problem.details()->find("balance");
                if (found != problem.details()->end() && found->is_string()) {
                    balance = displayDecimal(QString::fromStdString(found->get<std::string>()));
                }
            }
            return ToveraLanguage::tr(
                QStringLiteral("This customer still owes %1. Turn the account off once the balance is 0; the limit is kept.")
                    .arg(balance),
                QStringLiteral("لا يزال على هذا العميل %1. أوقف الحساب بعد أن يصبح الرصيد 0؛ ويبقى الحد.").arg(ltrIsolate(balance)));
        },
    };
    return problemText(failure, words);
}

}  // namespace tovera
