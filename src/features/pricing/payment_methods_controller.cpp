/*
 * Reads and changes the payment methods through the cloud calls, and puts rows and failures into
 * the words the page shows. add, edit, toggle and remove each wrap one service call in a lambda
 * and hand it to run(), which lets one operation through at a time, reads the list again and keeps
 * a failure in problem_. start() sends an empty operation the same way to get the first list,
 * while loadBanks() runs beside it under its own flag. Listeners redraw on `changed` from the
 * getters. After an await, members are touched only if the object still exists and dispose() has
 * not run.
 */
#include "features/pricing/payment_methods_controller.h"

#include <QPointer>

#include <algorithm>

#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "ui/problem_text.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr char kLogTag[] = "payment_methods_screen";

// An exception_ptr can be sorted by type only by rethrowing it. The null check comes first because
// std::rethrow_exception must not get a null pointer; a failure that is no ProblemFailure gives
// none.
std::optional<ProblemDetails> problemOf(const std::exception_ptr& failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& problem) {
        return problem.problem();
    } catch (...) {
        return std::nullopt;
    }
}

bool notSetUp(const ProblemDetails& problem) {
    if (problem.status() != 422 || !problem.details() || !problem.details()->is_object()) return false;
    return memberIs(*problem.details(), "code", "ACCOUNTING_NOT_SET_UP");
}

// The id and row version an operation on the method sends; a row without them fails before sending.
std::pair<std::string, std::int64_t> identity(const Json& method) {
    const std::string* id = textMember(method, "id");
    const std::optional<std::int64_t> version = jsonInt64Member(method, "row_version");
    if (id == nullptr || !version) throw FormatException("Payment method required");
    return {*id, *version};
}

std::string idOf(const Json& method) {
    const std::string* id = textMember(method, "id");
    if (id == nullptr) throw FormatException("Payment method required");
    return *id;
}

}  // namespace

// Goes by system_key and not by name: a pharmacy's own method named "Insurance" can still be
// edited, and a built-in one listed under another name still cannot.
bool builtInMethod(const Json& method) {
    return memberIs(method, "system_key", "ON_ACCOUNT") || memberIs(method, "system_key", "INSURANCE");
}

std::optional<QString> methodArrives(const Json& method) {
    if (builtInMethod(method)) return L::tr(QStringLiteral("— · no settlement"), QStringLiteral("— · بلا تسوية"));
    // gives_change wins over arrives_in, so a row with gives_change true and "BANK" reads Cash.
    // methodArrivesLine() repeats this test and has to stay in step with it.
    if (memberIsTrue(method, "gives_change") || memberIs(method, "arrives_in", "CASH")) {
        return L::tr(QStringLiteral("Cash"), QStringLiteral("نقدي"));
    }
    if (memberIs(method, "arrives_in", "BANK")) {
        if (const std::string* name = textMember(method, "arrives_in_money_account_name")) return QString::fromStdString(*name);
        return L::tr(QStringLiteral("A bank account"), QStringLiteral("حساب بنكي"));
    }
    return std::nullopt;
}

QString methodArrivesLine(const Json& method) {
    if (builtInMethod(method)) return *methodArrives(method);
    const std::optional<QString> arrives = methodArrives(method);
    if (!arrives) return L::tr(QStringLiteral("Arrives in: not set"), QStringLiteral("تصل إلى: غير محدد"));
    if (memberIsTrue(method, "gives_change") || memberIs(method, "arrives_in", "CASH")) {
        return L::tr(QStringLiteral("Arrives in Cash"), QStringLiteral("تصل نقدًا"));
    }
    return L::tr(QStringLiteral("Arrives in ") + *arrives, QStringLiteral("تصل إلى ") + *arrives);
}

QString methodKind(const Json& method) {
    if (builtInMethod(method)) return L::tr(QStringLiteral("Paid later · built in"), QStringLiteral("تُسدد لاحقًا · مدمجة"));
    if (memberIs(method, "kind", "DEFERRED_COLLECTION")) return L::tr(QStringLiteral("Deferred collection"), QStringLiteral("تحصيل مؤجل"));
    return L::tr(QStringLiteral("Immediate disbursement"), QStringLiteral("صرف فوري"));
}

bool accountingNotSetUp(const std::exception_ptr& failure) {
    const std::optional<ProblemDetails> problem = problemOf(failure);
    return problem && notSetUp(*problem);
}

QString paymentMethodProblem(const std::exception_ptr& failure) {
    ProblemTextWords words;
    words.unreachable = {QStringLiteral("Tovera cannot be reached. Check the internet and try again."),
                         QStringLiteral("تعذر الوصول إلى توفيرا. تحقق من الإنترنت وحاول مرة أخرى.")};
    // A 422 is put into words in two ways: this sentence when its details carry
    // ACCOUNTING_NOT_SET_UP, and the general `check` words in the table below for the others.
    words.special = [](const ProblemDetails& problem) -> std::optional<QString> {
        if (!notSetUp(problem)) return std::nullopt;
        return L::tr(QStringLiteral("Accounting is not set up, so there is no bank account to choose yet."),
                     QStringLiteral("الحسابات غير مُعدّة، لذا لا يوجد حساب بنكي للاختيار بعد."));
    };
    words.codes = {
        {"PAYMENT_METHOD_IN_USE", {QStringLiteral("This payment method paid orders, so it can only be stopped."),
                                   QStringLiteral("دُفعت بهذه الطريقة طلبات، لذا يمكن إيقافها فقط.")}},
        {"NAME_TAKEN", {QStringLiteral("The pharmacy already has a payment method with this name."),
                        QStringLiteral("لدى الصيدلية طريقة دفع بهذا الاسم.")}},
    };
    const Words check{QStringLiteral("Check the name and where the money arrives."),
                      QStringLiteral("تحقق من الاسم والمكان الذي تصل إليه الأموال.")};
    words.statuses = {
        {403, {QStringLiteral("This user account may not change payment methods."),
               QStringLiteral("لا يُسمح لحساب المستخدم هذا بتغيير طرق الدفع.")}},
        {409, {QStringLiteral("Someone else changed this payment method. It is shown as it is now; try again."),
               QStringLiteral("غيّر شخص آخر طريقة الدفع هذه. تظهر الآن كما هي؛ حاول مرة أخرى.")}},
        {400, check},
        {422, check},
    };
    words.serverWords = false;
    return problemText(failure, words);
}

PaymentMethodsController::PaymentMethodsController(CloudPaymentMethods calls, IdMaker newRequestId, QObject* parent)
    : QObject(parent), calls_(std::move(calls)), newRequestId_(std::move(newRequestId)) {}

// Compares with the English names whatever language is shown. A row with system_key "INSURANCE"
// and the name "Insurance 2" is returned; a row without a system_key is passed over. The pointer
// leads into methods_, so it holds only until the next list replaces it.
const Json* PaymentMethodsController::renamed() const {
    if (!methods_) return nullptr;
    for (const Json& method : *methods_) {
        if ((memberIs(method, "system_key", "INSURANCE") && !memberIs(method, "name", "Insurance")) ||
            (memberIs(method, "system_key", "ON_ACCOUNT") && !memberIs(method, "name", "On account"))) {
            return &method;
        }
    }
    return nullptr;
}

bool PaymentMethodsController::anyBuiltIn() const {
    return methods_ && std::any_of(methods_->begin(), methods_->end(), builtInMethod);
}

// QCoro tasks start at once and go on after their Task object is gone, so both reads run side by
// side. The empty operation takes run() straight to its list read, and false keeps saved_ unset.
void PaymentMethodsController::start() {
    QCoro::Task<void> listing = run([]() -> QCoro::Task<void> { co_return; }, false);
    QCoro::Task<void> banks = loadBanks();
}

// The flag goes up first, so a coroutine that resumes later stops before it changes anything.
// Whoever waits for the banks is then released here, because loadBanks() will return without
// emitting.
void PaymentMethodsController::dispose() {
    disposed_ = true;
    if (banksLoading_) {
        banksLoading_ = false;
        emit banksSettled();
    }
}

QCoro::Task<void> PaymentMethodsController::loadBanks() {
    banksLoading_ = true;
    QPointer<PaymentMethodsController> self(this);
    const CloudPaymentMethods calls = calls_;
    try {
        QCoro::Task<std::vector<Json>> reading = calls.bankAccounts();
        std::vector<Json> banks = co_await std::move(reading);
        if (self && !disposed_) banks_ = std::move(banks);
    } catch (...) {
        // The failure is only logged: banks_ stays as it was and problem_ is not set, so the page
        // shows no error for it.
        logFailure(kLogTag, std::current_exception());
    }
    if (!self || disposed_) co_return;
    // Cleared before the signal, so whoever wakes on banksSettled finds the read ended.
    banksLoading_ = false;
    emit banksSettled();
    emit changed();
}

// `operation` is taken by value because a lambda coroutine's captures live in the lambda object,
// not in its frame; this copy keeps them alive across the co_await.
QCoro::Task<void> PaymentMethodsController::run(Operation operation, bool save) {
    // A call made while another runs is dropped, not queued.
    if (busy_ || disposed_) co_return;
    busy_ = true;
    problem_ = nullptr;
    saved_ = false;
    emit changed();
    QPointer<PaymentMethodsController> self(this);
    const CloudPaymentMethods calls = calls_;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> working = operation();
        co_await std::move(working);
        QCoro::Task<std::vector<Json>> listing = calls.list();
        std::vector<Json> methods = co_await std::move(listing);
        if (!self || disposed_) co_return;
        methods_ = std::move(methods);
        saved_ = save;
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the failure is kept and the read
        // after a 409 waits until the block has ended.
        failure = std::current_exception();
    }
    if (!self || disposed_) co_return;
    if (failure) {
        problem_ = failure;
        const std::optional<ProblemDetails> problem = problemOf(failure);
        // Changes send the row_version of the held rows, so trying again after a conflict needs
        // the newer ones. If this read fails too, the old list stays and the first failure is
        // still the one shown; busy_ stays set throughout.
        if (problem && problem->status() == 409) {
            try {
                QCoro::Task<std::vector<Json>> listing = calls.list();
                std::vector<Json> methods = co_await std::move(listing);
                if (self && !disposed_) methods_ = std::move(methods);
            } catch (...) {
                logFailure(kLogTag, std::current_exception());
            }
            if (!self || disposed_) co_return;
        }
    }
    busy_ = false;
    emit changed();
}

QCoro::Task<void> PaymentMethodsController::add(MethodForm form) {
    const CloudPaymentMethods calls = calls_;
    const std::string requestId = newRequestId_();
    QCoro::Task<void> running = run(
        [calls, requestId, form]() -> QCoro::Task<void> {
            QCoro::Task<Json> adding = calls.add(requestId, form.arrival, form.kind, form.name);
            co_await std::move(adding);
        },
        true);
    co_await std::move(running);
}

QCoro::Task<void> PaymentMethodsController::change(Json method, PaymentMethodChange change) {
    const CloudPaymentMethods calls = calls_;
    QCoro::Task<void> running = run(
        [calls, method, change]() -> QCoro::Task<void> {
            // Done inside the operation, so a row without an id or version ends in problem_
            // through run() instead of throwing at the caller.
            const auto [id, version] = identity(method);
            QCoro::Task<Json> changing = calls.change(id, version, change);
            co_await std::move(changing);
        },
        true);
    co_await std::move(running);
}

QCoro::Task<void> PaymentMethodsController::edit(Json method, MethodForm form) {
    QCoro::Task<void> changing =
        change(std::move(method), PaymentMethodChange{.name = form.name, .kind = form.kind, .arrival = form.arrival});
    co_await std::move(changing);
}

QCoro::Task<void> PaymentMethodsController::toggle(Json method) {
    // Worked out before `method` is moved away. A status other than "ACTIVE" turns to "ACTIVE".
    const std::string status = memberIs(method, "status", "ACTIVE") ? "STOPPED" : "ACTIVE";
    QCoro::Task<void> changing = change(std::move(method), PaymentMethodChange{.status = status});
    co_await std::move(changing);
}

QCoro::Task<void> PaymentMethodsController::remove(Json method) {
    const CloudPaymentMethods calls = calls_;
    QCoro::Task<void> running = run(
        [calls, method]() -> QCoro::Task<void> {
            QCoro::Task<void> removing = calls.remove(idOf(method));
            co_await std::move(removing);
        },
        true);
    co_await std::move(running);
}

}  // namespace tovera
