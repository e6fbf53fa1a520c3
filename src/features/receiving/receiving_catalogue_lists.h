#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/receiving/receiving_records.h"
#include "main_runtime/sales/installed_rows_stamp.h"
#include "protocol/core/json.h"

namespace tovera {

class MainStoreScope;
class SaleCatalogueSnapshot;
class SqliteConnection;

// Batches belong to a central product when their product_id is text, else to the pharmacy product they name.
std::string receivingBatchKey(const Json& batch);
// The key of a pharmacy product row that its batches carry.
std::string receivingProductKey(const Json& row);
// The box price of the newest priced stock of the batches at the branch, else the first printed price.
std::optional<std::string> knownBoxPriceOf(const std::vector<const Json*>& batches,
                                           const std::vector<const Json*>& stocks, const std::string& branchId);
// The packaging units taken out of use on this Main.
std::set<std::string> removedUnitIds(SqliteConnection& db, const MainStoreScope& scope);
// The pharmacy products set up here, by the server or by this Main.
std::set<std::string> setUpProductIds(SqliteConnection& db, const MainStoreScope& scope);

// The same products, asked one by one: the server's set is shared while the
// installed rows stay put, so holding it copies none of the catalogue.
class SetUpProducts {
public:
    SetUpProducts(SqliteConnection& db, const MainStoreScope& scope);

    bool contains(const std::string& pharmacyProductId) const;
    // The products set up in one of the two and not in the other.
    std::set<std::string> differingFrom(const SetUpProducts& other) const;
    std::set<std::string> all() const;

private:
    std::shared_ptr<const std::set<std::string>> installed_;
    std::set<std::string> here_;
};

// The products and packaging units the receiving view lists, with what they
// were read from. Read again over an earlier list, only the products whose
// batches or stocks moved are built again, as long as nothing else they come
// from moved: no installed row, no other record the Main laid over them, no
// unit taken out of use. A receipt lays its batches and stocks over the
// catalogue, so the list after it costs its own products, not the catalogue.
class ReceivingCatalogueLists {
public:
    ReceivingCatalogueLists(const SaleCatalogueSnapshot& snapshot, SqliteConnection& db, const MainStoreScope& scope,
                            const ReceivingCatalogueLists* earlier);

    const ReceivingRows& products() const noexcept { return products_; }
    const ReceivingRows& units() const noexcept { return units_; }

private:
    using Texts = std::vector<std::string>;

    bool sameSourcesBesideStock(const ReceivingCatalogueLists& earlier) const;
    // The keys of the products whose batches or stocks may differ from the earlier list's.
    std::set<std::string> movedKeys(const ReceivingCatalogueLists& earlier, const SaleCatalogueSnapshot& snapshot,
                                    SqliteConnection& db) const;
    void buildAll(const SaleCatalogueSnapshot& snapshot, const MainStoreScope& scope);
    void rebuildMoved(const ReceivingCatalogueLists& earlier, const SaleCatalogueSnapshot& snapshot,
                      SqliteConnection& db, const MainStoreScope& scope);

    InstalledRowsStamp installed_;
    std::map<std::string, Texts, std::less<>> laidOver_;
    Texts priceChanges_;
    SetUpProducts setUp_;
    std::set<std::string> removed_;
    // The pharmacy product rows the list was built from, and the listed ones
    // by the key their batches carry, each with its place in the list.
    using Places = std::unordered_map<std::string, std::vector<std::pair<std::size_t, const Json*>>>;
    std::shared_ptr<const std::vector<Json>> productRows_;
    std::shared_ptr<const Places> byKey_;
    ReceivingRows products_;
    ReceivingRows units_;
};

}  // namespace tovera
