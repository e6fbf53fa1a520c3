#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/people/cloud_people_backend.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"

namespace tovera {

// The state of the customers and suppliers pages of one signed-in user and
// their operations, one at a time: an operation asked for while another runs
// is dropped, not queued. Every change ends by reading its list again with
// the search in force; nothing is retried, so a change whose answer was lost
// shows as a failure and the list tells what the service holds.
class PeopleController : public QObject {
    Q_OBJECT
public:
    explicit PeopleController(CloudPeopleBackend backend, IdMaker newId = tovera::newId, QObject* parent = nullptr);

    const CloudPeopleBackend& backend() const noexcept { return backend_; }
    const std::vector<Json>& customers() const noexcept { return customers_; }
    const std::vector<Json>& suppliers() const noexcept { return suppliers_; }
    const std::string& customerQuery() const noexcept { return customerQuery_; }
    const std::exception_ptr& failure() const noexcept { return failure_; }
    // The service's note when it ignored the account fields of a new customer.
    const std::optional<std::string>& accountNote() const noexcept { return accountNote_; }
    bool busy() const noexcept { return busy_; }
    bool disposed() const noexcept { return disposed_; }

    QCoro::Task<bool> loadCustomers(std::string query);
    QCoro::Task<bool> loadSuppliers();
    QCoro::Task<bool> addCustomer(Json fields, std::vector<Json> addresses);
    QCoro::Task<bool> changeCustomer(std::string id, Json fields);
    QCoro::Task<bool> deleteCustomer(std::string id);
    // An empty phone is none.
    QCoro::Task<bool> addSupplier(std::string name, std::optional<std::string> phone);
    void dispose();

    // The failure in words for both pages, in the language in force.
    static QString problemWords(const std::exception_ptr& failure);

signals:
    void changed();

private:
    // The one gate: false at once while busy or disposed, else the action's
    // outcome, its failure kept. When the action's request got no answer,
    // `reread` reads what the service holds now; nothing is sent again.
    QCoro::Task<bool> run(std::function<QCoro::Task<void>()> action, std::function<QCoro::Task<void>()> reread = {});
    QCoro::Task<void> reloadSuppliers();
    QCoro::Task<void> reloadCustomers();
    void notify();

    CloudPeopleBackend backend_;
    IdMaker newId_;
    std::vector<Json> customers_;
    std::vector<Json> suppliers_;
    std::string customerQuery_;
    std::exception_ptr failure_;
    std::optional<std::string> accountNote_;
    bool busy_ = false;
    bool disposed_ = false;
};

}  // namespace tovera
