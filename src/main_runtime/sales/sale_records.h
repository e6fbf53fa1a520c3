#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/sales/held_kind_records.h"
#include "protocol/core/json.h"

namespace tovera {

// Where installed rows are kept, read without holding a copy of them all.
// Valid only inside the transaction that made it.
class StoredSaleRows {
public:
    virtual ~StoredSaleRows() = default;
    // Every row of the kind, in its stored order.
    virtual std::vector<std::string> all(std::string_view kind) const = 0;
    // The rows of the kind that match one of the values, in the kind's order.
    virtual std::vector<std::string> where(std::string_view kind, RowMember member,
                                           const std::vector<std::string>& values) const = 0;
    // The local initialization items of the product, each as
    // {"product_id", "operation_id", "raw"}.
    virtual std::vector<Json> initializationItemsOf(const std::string& pharmacyProductId) const = 0;
    // Every row of the kind decoded, possibly shared with earlier readers.
    virtual std::shared_ptr<const std::vector<Json>> decodedAll(std::string_view kind) const;
};

// The records a sale catalogue reads: either all held, or stored rows with
// held records laid over them (a held record replaces the stored ones of the
// same id, and comes after them).
class SaleRecords {
public:
    using RecordsByKind = std::map<std::string, std::vector<std::string>, std::less<>>;
    // Records of each kind already decoded, shared as they are.
    using HeldKinds = std::map<std::string, std::shared_ptr<const HeldKindRecords>, std::less<>>;
    // Applied to stored rows as they are read, in place.
    using StoredAdjustment = std::function<void(std::string_view kind, std::vector<std::string>& texts)>;
    // Values looked up in one kind past which its records are decoded whole
    // and found in memory: a sale's few lines stay with the stored rows'
    // indexes, a reader going through every stock does not.
    static constexpr std::size_t kLookupsBeforeWhole = 256;

    SaleRecords(RecordsByKind held, const std::vector<Json>& initializationItems);
    // `adjustedKinds` are those the adjustment may change; the stored rows of
    // the others are shared decoded as they are. The laid-over records are
    // decoded here by `decodeLaidOver`, which may give forms shared with others;
    // `decodedLaidOver` lays over kinds `laidOver` does not hold.
    SaleRecords(std::shared_ptr<const StoredSaleRows> stored, RecordsByKind laidOver, StoredAdjustment adjustStored,
                std::set<std::string, std::less<>> adjustedKinds, const HeldKindRecords::Decode& decodeLaidOver,
                HeldKinds decodedLaidOver = {});

    std::vector<std::string> all(std::string_view kind) const;
    // The records of all(), decoded; shared while no held record or adjustment changes the stored ones.
    std::shared_ptr<const std::vector<Json>> decoded(std::string_view kind) const;
    std::vector<std::string> where(std::string_view kind, RowMember member,
                                   const std::vector<std::string>& values) const;
    // The records of where(), decoded.
    std::vector<Json> decodedWhere(std::string_view kind, RowMember member,
                                   const std::vector<std::string>& values) const;
    // The records of where(), decoded and shared: once a kind has been looked
    // up many times, found among its records decoded whole, so that a reader
    // going through every stock reads and decodes each record once.
    std::vector<std::shared_ptr<const Json>> sharedWhere(std::string_view kind, RowMember member,
                                                         const std::vector<std::string>& values) const;
    std::vector<Json> initializationItemsOf(const std::string& pharmacyProductId) const;
    // The held records of the kind as texts: those laid over the stored rows, or all when none are stored.
    const std::vector<std::string>& laidOver(std::string_view kind) const { return heldOf(kind); }

private:
    const std::vector<std::string>& heldOf(std::string_view kind) const;
    // heldOf decoded, once per kind.
    const HeldKindRecords& heldRecordsOf(std::string_view kind) const;
    std::vector<std::string> storedOnly(std::string_view kind, std::vector<std::string> texts) const;
    std::vector<std::string> storedWhere(std::string_view kind, RowMember member,
                                         const std::vector<std::string>& values) const;
    // The kind's records of decoded(), with where each value of a member stands.
    struct WholeKind {
        std::shared_ptr<const std::vector<Json>> rows;
        std::unique_ptr<MemberPositions> positions;
    };
    // The kind decoded whole once `asked` more values make enough looked up in it; none before.
    const WholeKind* wholeKind(std::string_view kind, std::size_t asked) const;

    std::shared_ptr<const StoredSaleRows> stored_;
    // Held records decoded when their kind is first asked for.
    RecordsByKind undecoded_;
    mutable HeldKinds held_;
    StoredAdjustment adjustStored_;
    std::set<std::string, std::less<>> adjustedKinds_;
    std::vector<Json> initializationItems_;
    // The values looked up so far in each kind.
    mutable std::map<std::string, std::size_t, std::less<>> lookups_;
    mutable std::map<std::string, WholeKind, std::less<>> wholeKinds_;
};

// Whether the record's member matches one of the values.
bool saleRecordMatches(const Json& record, RowMember member, const std::vector<std::string>& values);

// The record's "id" when it is text.
std::optional<std::string> saleRecordId(const std::string& text);

}  // namespace tovera
