#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/pricing/cloud_payment_methods.h"
#include "protocol/core/new_id.h"
#include "ui/tovera_language.h"

namespace tovera {

// What the payment method dialog confirmed: the trimmed name, the kind, and
// where the money arrives (none leaves it as it is).
struct MethodForm {
    std::string name;
    std::string kind;
    std::optional<PaymentArrival> arrival;
};

// "ON_ACCOUNT" and "INSURANCE" are built in: they are only stopped and resumed.
bool builtInMethod(const Json& method);
// Where the method's money arrives, as the table says it; none when not set.
std::optional<QString> methodArrives(const Json& method);
// The same answer as a card's line.
QString methodArrivesLine(const Json& method);
QString methodKind(const Json& method);
// The sentence for a failed operation or read.
QString paymentMethodProblem(const std::exception_ptr& failure);
// A 422 whose details say that Accounting is not set up.
bool accountingNotSetUp(const std::exception_ptr& failure);

// The pharmacy's payment methods as one signed-in user keeps them: the list,
// the bank accounts money can arrive in (read once), and one operation at a
// time, after which the list is read again. After a 409 the list as the
// service holds it now is shown with the problem.
class PaymentMethodsController : public QObject {
    Q_OBJECT
public:
    explicit PaymentMethodsController(CloudPaymentMethods calls, IdMaker newRequestId = newId,
                                      QObject* parent = nullptr);

    // None before the first list arrived.
    const std::optional<std::vector<Json>>& methods() const noexcept { return methods_; }
    const std::vector<Json>& banks() const noexcept { return banks_; }
    bool banksLoading() const noexcept { return banksLoading_; }
    bool busy() const noexcept { return busy_; }
    bool saved() const noexcept { return saved_; }
    const std::exception_ptr& problem() const noexcept { return problem_; }
    // The first built-in method listed under another name than its own, or null.
    const Json* renamed() const;
    bool anyBuiltIn() const;

    // Reads the list and, once per page, the bank accounts.
    void start();
    QCoro::Task<void> add(MethodForm form);
    QCoro::Task<void> edit(Json method, MethodForm form);
    QCoro::Task<void> toggle(Json method);
    QCoro::Task<void> remove(Json method);
    void dispose();

signals:
    void changed();
    // The bank accounts' read ended, or the page went away while it ran.
    void banksSettled();

private:
    using Operation = std::function<QCoro::Task<void>()>;
    QCoro::Task<void> run(Operation operation, bool save);
    QCoro::Task<void> loadBanks();
    QCoro::Task<void> change(Json method, PaymentMethodChange change);

    CloudPaymentMethods calls_;
    IdMaker newRequestId_;
    std::optional<std::vector<Json>> methods_;
    std::vector<Json> banks_;
    bool banksLoading_ = false;
    bool busy_ = false;
    bool saved_ = false;
    bool disposed_ = false;
    std::exception_ptr problem_;
};

}  // namespace tovera
