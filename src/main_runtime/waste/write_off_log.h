#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/catalogue/product_names.h"
#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class RemoteRequiredWork;
class SaleCatalogueSnapshot;
class StorageTransaction;

// One lot of a write-off or supplier return, named through the catalogue.
class WriteOffLine {
public:
    WriteOffLine(std::string name, std::string baseUnitQuantity, std::optional<std::string> nameAr,
                 std::optional<std::string> expiryDate, bool noExpiry)
        : name_(std::move(name)),
          baseUnitQuantity_(std::move(baseUnitQuantity)),
          nameAr_(std::move(nameAr)),
          expiryDate_(std::move(expiryDate)),
          noExpiry_(noExpiry) {}

    // Empty when the catalogue cannot name the lot's product.
    const std::string& name() const noexcept { return name_; }
    // Six-decimal base units.
    const std::string& baseUnitQuantity() const noexcept { return baseUnitQuantity_; }
    const std::optional<std::string>& nameAr() const noexcept { return nameAr_; }
    // The lot row's effective expiry date as stored.
    const std::optional<std::string>& expiryDate() const noexcept { return expiryDate_; }
    bool noExpiry() const noexcept { return noExpiry_; }

private:
    std::string name_;
    std::string baseUnitQuantity_;
    std::optional<std::string> nameAr_;
    std::optional<std::string> expiryDate_;
    bool noExpiry_;
};

// One expiry write-off or supplier-return directive as the Main knows it.
class WriteOffRecord {
public:
    struct Fields {
        std::string kind;
        std::vector<WriteOffLine> lines;
        std::optional<std::string> result;
        std::string status;
        std::optional<std::string> at;
        std::optional<std::string> returnNumber;
        std::optional<std::string> available;
    };
    explicit WriteOffRecord(Fields fields) : fields_(std::move(fields)) {}

    // "EXPIRY_MANUAL", "EXPIRY_SWEEP" or "SUPPLIER_RETURN".
    const std::string& kind() const noexcept { return fields_.kind; }
    const std::vector<WriteOffLine>& lines() const noexcept { return fields_.lines; }
    // What the local application did; none until the Main applied it.
    const std::optional<std::string>& result() const noexcept { return fields_.result; }
    // "NEEDS_ATTENTION", "WAITING_FOR_SYNC", "WAITING_TO_SEND", "SENT" or "CONFIRMED".
    const std::string& status() const noexcept { return fields_.status; }
    // The application's time, else the request's, as stored.
    const std::optional<std::string>& at() const noexcept { return fields_.at; }
    const std::optional<std::string>& returnNumber() const noexcept { return fields_.returnNumber; }
    // What a declined application found available, six-decimal base units.
    const std::optional<std::string>& available() const noexcept { return fields_.available; }

private:
    Fields fields_;
};

// The read-only account of the directives that take stock out of the
// branch: expiry write-offs by hand and by sweep, and supplier returns. Its
// lot lookups are shared with the supplier-return search and near expiry; a
// missing row anywhere on the way is "not found", never a failure.
class WriteOffLog {
public:
    explicit WriteOffLog(MainStorage& storage) : storage_(storage) {}

    // Every record, newest first and those without a time before all, read in
    // one transaction of the writer queue; fails whole.
    QCoro::Task<std::vector<WriteOffRecord>> load() const;

    // The first row of the kind whose id is exactly `id`, in stored order.
    static std::optional<Json> find(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                    const std::string& id);
    // The names of the lot's product; the empty English name and no Arabic one when unknown.
    static NamePair medicine(const SaleCatalogueSnapshot& snapshot, const std::optional<Json>& lot);
    static std::optional<std::string> batchNumberOf(const SaleCatalogueSnapshot& snapshot,
                                                    const std::optional<Json>& lot);

private:
    static std::vector<WriteOffRecord> readIn(MainStorage& storage, const StorageTransaction& transaction);
    // The row of the kind named by the member of `from`, when that is text.
    static std::optional<Json> linked(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                      const std::optional<Json>& from, std::string_view member);
    static std::vector<WriteOffLine> lines(const SaleCatalogueSnapshot& snapshot, const std::string& kind,
                                           const Json& manifest, const Json* application);
    static WriteOffLine line(const SaleCatalogueSnapshot& snapshot, const std::string& lotId, std::string quantity);
    static std::optional<std::string> result(const std::string& kind, const Json* application);
    static std::string status(const StorageTransaction& transaction, const std::string& id,
                              const RemoteRequiredWork* work, const Json* application);
    static std::optional<std::string> available(const Json* application);

    MainStorage& storage_;
};

}  // namespace tovera
