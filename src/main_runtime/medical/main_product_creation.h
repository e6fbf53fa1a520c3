#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera {

class Clock;
class MainStorage;

// The product to create, every text as typed.
struct NewProduct {
    std::string nameEn;
    std::string nameAr;
    std::string description;
    std::string maker;
    std::string code;
    std::optional<std::string> category;
    bool hasBatchNumbers = false;
    bool hasExpiry = false;
};

struct CreatedProduct {
    std::string id;
    std::string pharmacyProductId;

    // "Unexpected product creation answer" unless the answer has the expected shape.
    static CreatedProduct fromJson(const Json& answer);
};

// A refusal shown to the user as it stands, in both languages.
class ProductCreationRefused final : public ToveraFailure {
public:
    ProductCreationRefused(std::string english, std::string arabic)
        : ToveraFailure(english), english_(std::move(english)), arabic_(std::move(arabic)) {}
    const char* typeName() const noexcept override { return "ProductCreationRefused"; }

    const std::string& english() const noexcept { return english_; }
    const std::string& arabic() const noexcept { return arabic_; }

private:
    std::string english_;
    std::string arabic_;
};

// No answer came from the service.
class ProductCreationOffline final : public ToveraFailure {
public:
    ProductCreationOffline() : ToveraFailure(std::string()) {}
    const char* typeName() const noexcept override { return "ProductCreationOffline"; }
};

// Creates products through the cloud service for the Main's lifetime; a retry
// of a request id sends the same payload with the same creation time.
class MainProductCreation {
public:
    using Create = std::function<QCoro::Task<Json>(Json payload)>;

    MainProductCreation(MainStorage& storage, const Clock& clock, Create create)
        : storage_(storage), clock_(clock), create_(std::move(create)) {}

    QCoro::Task<CreatedProduct> add(std::string requestId, NewProduct product);
    // The pharmacy product the creation made, once a sync brought it to the Main.
    QCoro::Task<std::optional<std::string>> productOnMain(CreatedProduct created);

    // The payload to send; refuses with ProductCreationRefused in a fixed order.
    static Json payloadOf(const NewProduct& product, const std::string& requestId, const std::string& occurredAt);

private:
    MainStorage& storage_;
    const Clock& clock_;
    Create create_;
    std::map<std::string, std::string> occurredAt_;
};

}  // namespace tovera
