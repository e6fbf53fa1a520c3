#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "protocol/core/json.h"

// What a scanned or typed code is, against this pharmacy's Main and the
// central catalogue, for the new-product popup of receiving.
namespace tovera {

class MainStorage;

// Not a usable GTIN, or refused by the service as one.
struct NotAGtin {};
// An active product of this pharmacy adopts the central product of the GTIN.
struct AlreadyOnMain {
    std::string id;
};
// The central catalogue knows the GTIN; the Main does not sell it yet.
struct InCentralCatalogue {
    std::string id;
    std::string name;
    std::optional<std::string> nameAr;
    std::optional<std::string> category;
    std::optional<std::string> manufacturerName;
};
struct NotInCentralCatalogue {};
// The answer cannot be told now.
struct LookupUnavailable {};

using CodeLookup = std::variant<NotAGtin, AlreadyOnMain, InCentralCatalogue, NotInCentralCatalogue, LookupUnavailable>;

// The central product row of a 14-digit GTIN, none when the service does not know it.
using CentralProductByGtin = std::function<QCoro::Task<std::optional<Json>>(std::string gtin)>;
// Whether the cloud service answers at all.
using ServiceAnswers = std::function<QCoro::Task<bool>()>;

QCoro::Task<CodeLookup> lookUpCode(MainStorage& storage, std::optional<std::string> code,
                                   CentralProductByGtin centralProductByGtin, ServiceAnswers serviceAnswers);

// The active product of this pharmacy that adopts the central product (any case).
QCoro::Task<std::optional<std::string>> pharmacyCopyOnMain(MainStorage& storage, std::string centralProductId);
// The active product of this pharmacy of the id (any case), as stored.
QCoro::Task<std::optional<std::string>> pharmacyProductOnMain(MainStorage& storage, std::string pharmacyProductId);

}  // namespace tovera
