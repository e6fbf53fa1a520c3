/*
 * Gives the seeded pharmacy a supplier with a receipt, keeps the suppliers the Main adds in the
 * books, and lists the Main's supplier returns for the user account. Seeds are taken by value,
 * changed and handed back, so the caller's own copy stays as it was. A supplier created through
 * the cloud is copied from the answer into the books, and `held` carries it from there into a
 * seed. An applied return is resolved against the branch as held at that moment, with names taken
 * from the books and the branch list.
 */
#include "local_cloud/local_purchases.h"

#include <algorithm>
#include <utility>

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_answers.h"
#include "support/fake_human_people.h"
#include "support/fake_human_service.h"
#include "support/fake_main_login.h"
#include "support/fake_supplier_books.h"
#include "support/seeded_back_office.h"
#include "support/seeded_pharmacy.h"

namespace tovera::local {
namespace {

constexpr char kSuppliers[] = "/api/v1/inventory/suppliers";

// The row of `kind` with this id, or null.
const Json* rowOf(const test::SaleCatalogueRecords& records, const char* kind, const std::string& id) {
    // The pointer leads into `records`, so it is good only while they live and their rows aren't
    // moved. A kind that is absent gives null just like an absent row.
    const auto rows = records.kinds.find(kind);
    if (rows == records.kinds.end()) return nullptr;
    const auto found = std::ranges::find_if(rows->second, [&id](const Json& row) { return test::memberText(row, "id") == id; });
    return found != rows->second.end() ? &*found : nullptr;
}

// A line of the return as the service lists it: the lot's product and batch beside what the Main took.
Json returnLine(const test::SaleCatalogueRecords& records, const Json& line) {
    // The lot leads to its stock, the stock to its batch and the batch to its product. A break
    // anywhere makes the later steps null, so a lot with no known stock is still listed, with a
    // null product name and batch number.
    const Json* lot = rowOf(records, "inventory.inventory_lots", test::memberText(line, "inventory_lot_id"));
    const Json* stock = lot ? rowOf(records, "inventory.branch_batch_stocks", test::memberText(*lot, "branch_batch_stock_id")) : nullptr;
    const Json* batch = stock ? rowOf(records, "catalog.manufacturing_batches", test::memberText(*stock, "manufacturing_batch_id")) : nullptr;
    const Json* product = batch ? rowOf(records, "catalog.central_products", test::memberText(*batch, "product_id")) : nullptr;
    return {{"inventory_lot_id", line.at("inventory_lot_id")},
            {"product_name", product ? product->at("canonical_name") : Json()},
            {"batch_number", batch ? batch->at("batch_number") : Json()},
            {"from_bucket", line.at("from_bucket")},
            {"base_unit_quantity", line.at("base_unit_quantity")},
            {"unit_cost", line.at("unit_cost_snapshot")}};
}

}  // namespace

const LocalSupplier& localSupplier() {
    // Built at the first call and kept for the rest of the run, so callers may hold the reference.
    static const LocalSupplier supplier{test::SeededBackOffice::kNilePharma, "Nile Pharma"};
    return supplier;
}

std::vector<const test::ShelfProduct*> boughtFromSupplier() {
    // Neither the two that interact nor the one about to expire: what a pharmacy sends back is stock it keeps.
    std::vector<const test::ShelfProduct*> bought;
    const std::vector<test::ShelfProduct>& shelf = test::pharmacyShelf();
    // Starts at the third product and stops at three picks or the end of the shelf. If the product
    // at index 3 is near expiry, the picks are 2, 4 and 5; a short shelf gives fewer. The pointers
    // lead into the shelf itself.
    for (std::size_t at = 2; at < shelf.size() && bought.size() < 3; ++at) {
        if (!shelf[at].nearExpiry) bought.push_back(&shelf[at]);
    }
    return bought;
}

test::SeededMainDatabase withSupplierPurchases(test::SeededMainDatabase seed) {
    // The receipt row and its lines share this id, which is what ties them together.
    const std::string receipt = test::countedId(2, 0x520);
    seed.change([&receipt](test::SaleCatalogueRecords& records) {
        const LocalSupplier& supplier = localSupplier();
        records.kinds["inventory.suppliers"].push_back({{"id", supplier.id},
                                                        {"pharmacy_id", test::SeededMainDatabase::scope().pharmacyId()},
                                                        {"status", "ACTIVE"},
                                                        {"display_name", supplier.name},
                                                        {"legal_name", supplier.name + " S.A.E."}});
        records.kinds["inventory.purchase_receipts"].push_back({{"id", receipt},
                                                                {"supplier_id", supplier.id},
                                                                {"receipt_number", "INV-1001"},
                                                                {"status", "CONFIRMED"},
                                                                {"updated_at", "2024-01-01T00:00:00Z"}});
        auto& lines = records.kinds["inventory.purchase_receipt_lines"];
        for (const test::ShelfProduct* product : boughtFromSupplier()) {
            // A product may have several lots, and each gets its own line; a product without lots
            // gets none.
            for (const Json& lot : records.kinds.at("inventory.inventory_lots")) {
                if (lot.value("branch_batch_stock_id", "") != product->stockId) continue;
                // The id counts the lines already there: with none, the first is made from 0x530
                // and the next from 0x531. Lines the seed brought along push the numbers up.
                lines.push_back({{"id", test::countedId(2, 0x530 + lines.size())},
                                 {"purchase_receipt_id", receipt},
                                 {"inventory_lot_id", lot.at("id")}});
            }
        }
    });
    return seed;
}

PharmacySuppliers::PharmacySuppliers(test::FakeCloud& cloud, test::FakeSupplierBooks& books, std::string pharmacyId)
    : cloud_(cloud), above_(cloud.handler()), books_(books), pharmacyId_(std::move(pharmacyId)) {
    // The handler below answers first and its answer is passed on unchanged; the books only learn
    // from it. Because the lambda holds `this`, the destructor has to take it off the cloud.
    cloud_.handleWith([this](const test::RecordedRequest& request) -> std::optional<test::FakeAnswer> {
        std::optional<test::FakeAnswer> answer = above_ ? above_(request) : std::nullopt;
        if (answer) keepMainSupplier(request, *answer);
        return answer;
    });
}

// Restores what was there at construction, so wrappers must go in the reverse order of their
// making.
PharmacySuppliers::~PharmacySuppliers() { cloud_.handleWith(above_); }

void PharmacySuppliers::keepMainSupplier(const test::RecordedRequest& request, const test::FakeAnswer& answer) {
    // Only a creation that succeeded under the Main's token counts. A listing, a refused creation
    // or one made by a user account leaves the books alone here.
    if (request.method != "POST" || request.path() != kSuppliers || answer.status != 201 ||
        test::FakeAnswer::refusedBearer(request, test::FakeMainLogin::kToken)) {
        return;
    }
    const Json row = parseJsonText(answer.body);
    const std::string id = row.at("id");
    // The Main asks again when an answer was lost: the supplier it made is kept once.
    if (books_.supplier(id) != nullptr) return;
    // The books' name is the legal name from the answer. The phone is set on the kept row
    // afterwards, and is null when the answer has none.
    Json& kept = books_.addSupplier({.id = id, .name = row.at("legal_name")});
    kept["phone"] = row.value("phone", Json());
}

test::SeededMainDatabase PharmacySuppliers::held(test::SeededMainDatabase seed) const {
    seed.change([this](test::SaleCatalogueRecords& records) {
        auto& held = records.kinds["inventory.suppliers"];
        for (const Json& supplier : books_.suppliers) {
            // Rows the seed already has win and aren't updated from the books. The check also sees
            // rows added earlier in this loop, so an id repeated in the books is added once.
            const bool known = std::ranges::any_of(held, [&supplier](const Json& row) { return row.at("id") == supplier.at("id"); });
            if (known) continue;
            held.push_back({{"id", supplier.at("id")},
                            {"pharmacy_id", pharmacyId_},
                            {"status", supplier.value("active", true) ? "ACTIVE" : "INACTIVE"},
                            {"display_name", supplier.at("display_name")},
                            {"legal_name", supplier.at("legal_name")}});
        }
    });
    return seed;
}

MainSupplierReturns::MainSupplierReturns(test::FakeHumanService& humans, const test::FakeSupplierBooks& books,
                                         std::function<test::SeededMainDatabase()> held)
    : humans_(humans), books_(books), held_(std::move(held)) {}

void MainSupplierReturns::applied(const OperationEnvelope& envelope) {
    // Other kinds of upload pass by here, so the caller may hand over whatever was applied.
    if (envelope.operation().operationType() != "SUPPLIER_RETURN") return;
    humans_.people().addSupplierReturn(listed(envelope.payload(), envelope.branchId()));
}

Json MainSupplierReturns::listed(const Json& payload, const std::string& branchId) const {
    // Kept in a local for the whole call, as the rows looked up for each line are pointers into
    // it.
    const test::SeededMainDatabase held = held_();
    Json lines = Json::array();
    BigInteger cost = 0;
    for (const Json& line : payload.at("lines")) {
        lines.push_back(returnLine(held.records(), line));
        // Each lot's share at the cost the Main took it at, as the Main's own total adds it.
        const BigInteger taken = Quantity(test::memberText(line, "base_unit_quantity")).units() *
                                 Money(test::memberText(line, "unit_cost_snapshot")).units();
        cost += roundUnits(taken, Quantity::kScale + Money::kScale, Money::kScale, Rounding::floor);
    }
    const std::string supplierId = test::memberText(payload, "supplier_id");
    const Json* supplier = books_.supplier(supplierId);
    // Stays null when no branch has this id, and the return is listed all the same.
    Json branchName;
    for (const test::FakeHumanService::Branch& branch : humans_.branches()) {
        if (branch.id == branchId) branchName = branch.name;
    }
    // The id, number and time must be in the payload, while notes may be missing and become null.
    // A supplier the books don't hold keeps its id but gets a null name.
    return {{"id", payload.at("supplier_return_id")},
            {"return_number", payload.at("return_number")},
            {"created_at", payload.at("occurred_at")},
            {"branch_id", branchId},
            {"branch_name", branchName},
            {"supplier_id", supplierId},
            {"supplier_name", supplier ? supplier->at("display_name") : Json()},
            {"notes", payload.value("notes", Json())},
            {"total_cost", moneyText(cost)},
            {"lines", std::move(lines)}};
}

}  // namespace tovera::local
