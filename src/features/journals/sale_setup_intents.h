#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/journal_document.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/catalogue/local_catalogue.h"
#include "protocol/core/json.h"

namespace tovera {

class HumanLoginResponse;

// One creation the account started, read afresh from the entry's text.
// Making it checks the entry: "Expected UUID id", "Expected string kind",
// "Sale setup original evidence differs", "Unsupported setup state history".
class StoredSaleSetup {
public:
    explicit StoredSaleSetup(const Json& entry);

    const std::string& id() const noexcept { return id_; }
    const std::string& kind() const noexcept { return kind_; }
    const std::string& text() const noexcept { return text_; }
    std::string state() const;
    Json outcomes() const;
    std::optional<std::string> productId() const;
    // The retained request as an object.
    Json request() const;
    // The last outcome's raw_result.
    std::optional<std::string> rawResult() const;

private:
    std::string text_;
    std::string id_;
    std::string kind_;
};

// The listed units that could be the one a PACKAGING entry asked for: of its
// product and pharmacy, with its code, name, flags and exact factor.
std::vector<LocalPackaging> compatibleUnits(const StoredSaleSetup& entry, const std::vector<LocalPackaging>& observed,
                                            const std::string& pharmacyId);

// The journal of the account's catalogue creations: pharmacy-only products
// and their packaging units. A creation is retained, marked UNKNOWN and only
// then sent, in one queued step; a creation in doubt is settled by reading
// the service or on the user's word, never by sending it again.
class HumanSaleSetupIntents {
public:
    static constexpr const char* kJournal = "tovera.human.sale-setup.v1";
    using PackagingSend = std::function<QCoro::Task<LocalPackaging>()>;
    using ProductSend = std::function<QCoro::Task<LocalProduct>()>;

    HumanSaleSetupIntents(SecureStore& store, std::string origin);

    QCoro::Task<std::vector<StoredSaleSetup>> entries(HumanLoginResponse login);
    // "Original setup action required" unless exactly one entry has the identifier.
    QCoro::Task<StoredSaleSetup> read(HumanLoginResponse login, std::string id);
    QCoro::Task<StoredSaleSetup> createPackaging(HumanLoginResponse login, std::string id, std::string productId,
                                                 LocalPackagingRequest request, PackagingSend send);
    QCoro::Task<StoredSaleSetup> createLocalProduct(HumanLoginResponse login, std::string id,
                                                    LocalProductRequest request, ProductSend send);
    // Settles a unit in doubt with the one compatible unit the service lists.
    QCoro::Task<StoredSaleSetup> observePackaging(HumanLoginResponse login, std::string id,
                                                  std::vector<LocalPackaging> observed);
    // Settles a unit in doubt as NOT_CREATED on the user's word, only while a
    // fresh reading of the service lists no compatible unit: without it the
    // product could never take another unit from this account.
    QCoro::Task<StoredSaleSetup> settlePackagingNotCreated(HumanLoginResponse login, std::string id,
                                                           std::vector<LocalPackaging> observed);
    // The listed products that may be the one the entry created; writes nothing.
    QCoro::Task<std::vector<LocalProduct>> localProductCandidates(HumanLoginResponse login, std::string id,
                                                                  std::vector<LocalProduct> observed);
    QCoro::Task<StoredSaleSetup> settleLocalProduct(HumanLoginResponse login, std::string id,
                                                    std::optional<LocalProduct> product);

private:
    struct Document;
    using RawSend = std::function<QCoro::Task<std::string>()>;

    QCoro::Task<Document> load(const HumanLoginResponse& login);
    QCoro::Task<void> save(const Document& document);
    QCoro::Task<StoredSaleSetup> create(HumanLoginResponse login, std::string id, std::string kind,
                                        std::optional<std::string> productId, std::string rawRequest, RawSend send);
    // Appends `outcome` to an entry in doubt of `kind`, after `check`, and saves.
    QCoro::Task<StoredSaleSetup> settle(HumanLoginResponse login, std::string id, std::string kind,
                                        std::string notInDoubt, std::function<Json(const StoredSaleSetup&)> outcomeOf);

    JournalDocuments documents_;
    std::string origin_;
    OwnerQueue queue_;
};

}  // namespace tovera
