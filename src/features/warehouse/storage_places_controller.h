#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class HumanCloudClient;

// The six storage-place calls of one login. Rows stay as the service sent them.
class CloudStoragePlacesBackend {
public:
    CloudStoragePlacesBackend(HumanCloudClient& client, HumanLoginResponse login)
        : client_(client), login_(std::move(login)) {}

    QCoro::Task<std::vector<Json>> places(std::string branchId);
    QCoro::Task<std::vector<Json>> products(std::string branchId, std::string query, std::optional<std::string> placeId);
    // None takes the product out of every place.
    QCoro::Task<void> setPlace(std::string branchId, std::string pharmacyProductId, std::optional<std::string> placeId);
    QCoro::Task<void> removePlace(std::string branchId, std::string placeId);
    QCoro::Task<Json> renamePlace(std::string branchId, std::string placeId, std::string name);
    QCoro::Task<Json> addPlace(std::string branchId, std::string requestId, std::string name);

private:
    HumanCloudClient& client_;
    HumanLoginResponse login_;
};

// A branch's places and products, the search text and the place filter. Each
// operation is one exclusive step that ends by reading both lists again; one
// asked for while another runs is dropped. A failure stays in `problem` until
// the next step starts.
class StoragePlacesController : public QObject {
    Q_OBJECT
public:
    explicit StoragePlacesController(CloudStoragePlacesBackend backend, IdMaker newId = tovera::newId,
                                     QObject* parent = nullptr);

    const std::optional<std::string>& branchId() const noexcept { return branchId_; }
    const std::vector<Json>& places() const noexcept { return places_; }
    const std::vector<Json>& products() const noexcept { return products_; }
    const std::string& query() const noexcept { return query_; }
    // The page empties the search when the user switches branch.
    void clearQuery() { query_.clear(); }
    const std::optional<std::string>& placeFilter() const noexcept { return placeFilter_; }
    const std::exception_ptr& problem() const noexcept { return problem_; }
    bool busy() const noexcept { return busy_; }
    bool disposed() const noexcept { return disposed_; }

    QCoro::Task<void> open(std::string branchId);
    QCoro::Task<void> search(std::string text);
    QCoro::Task<void> filter(std::optional<std::string> placeId);
    QCoro::Task<void> place(std::string pharmacyProductId, std::optional<std::string> placeId);
    QCoro::Task<void> add(std::string name);
    QCoro::Task<void> rename(std::string placeId, std::string name);
    QCoro::Task<void> remove(std::string placeId);

    // From now on nothing runs and nothing is told.
    void dispose();
    // Disposes, and deletes the controller once no step of it runs.
    void release();

signals:
    void changed();

private:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> read();
    void notify();

    CloudStoragePlacesBackend backend_;
    IdMaker newId_;
    std::optional<std::string> branchId_;
    std::vector<Json> places_;
    std::vector<Json> products_;
    std::string query_;
    std::optional<std::string> placeFilter_;
    std::exception_ptr problem_;
    bool busy_ = false;
    bool disposed_ = false;
    bool released_ = false;
};

}  // namespace tovera
