#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class StorageTransaction;
struct ListedReturnOrder;

// The sale entries of the return screen, inside one read transaction. A sale
// in full holds the lines and lots of its approval command, named from the
// sale catalogue, and its receipt's payment lines; a listed sale holds what
// the list of sales shows of it. The catalogue is read once, when the first
// sale is built in full, and each order at most once.
class ReturnSaleEntries {
public:
    ReturnSaleEntries(MainStorage& storage, const StorageTransaction& transaction);
    ~ReturnSaleEntries();

    // A closed, partially or fully returned order in full; nothing for
    // another status, no document, or an approval command no longer kept.
    const std::optional<Json>& full(const std::string& orderId);
    static Json listed(const ListedReturnOrder& order);

private:
    class Catalogue;

    std::optional<Json> build(const std::string& orderId);
    const Catalogue& catalogue();

    MainStorage& storage_;
    const StorageTransaction& transaction_;
    std::unique_ptr<Catalogue> catalogue_;
    std::map<std::string, std::optional<Json>> built_;
};

}  // namespace tovera
