/*
 * Resolves a code to one CodeLookup outcome by narrowing it in steps: the GTIN rule, then the
 * central catalogue through a callback, then the pharmacy's records in local storage. A step that
 * cannot go on ends the lookup, so storage is read only once a central product is found. The two
 * product finders share one scan and differ only in the member they compare.
 */
#include "main_runtime/medical/product_lookup.h"

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/catalogue/gtin_rule.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {
namespace {

// The id of the first active product of this pharmacy whose member, lowered, is the value.
QCoro::Task<std::optional<std::string>> firstActiveProduct(MainStorage& storage, std::string member, std::string value) {
    // The member and the lowered value are copied into the lambda, as it is handed over to
    // storage.read. Storage itself is held by reference and must outlive the read.
    auto find = [&storage, member, lowered = lowerAscii(value)](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        for (const Json& row : snapshot.records("catalog.pharmacy_products")) {
            const std::string* target = textMember(row, member);
            const std::string* pharmacy = textMember(row, "pharmacy_id");
            const std::string* status = textMember(row, "status");
            const std::string* id = textMember(row, "id");
            // Case is ignored for the target alone; pharmacy and status must match exactly. A
            // matching row without an id is passed over and the scan goes on.
            if (target && lowerAscii(*target) == lowered && pharmacy && *pharmacy == snapshot.scope().pharmacyId() &&
                status && *status == "ACTIVE" && id) {
                return std::optional<std::string>(*id);
            }
        }
        return std::optional<std::string>();
    };
    QCoro::Task<std::optional<std::string>> reading = storage.read(std::move(find));
    co_return co_await std::move(reading);
}

// The first member that is a text with something besides white space, untrimmed.
std::optional<std::string> firstNamed(const Json& answer, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        if (std::optional<std::string> text = optionalNonBlankText(answer, key)) return text;
    }
    return std::nullopt;
}

}  // namespace

QCoro::Task<CodeLookup> lookUpCode(MainStorage& storage, std::optional<std::string> code,
                                   CentralProductByGtin centralProductByGtin, ServiceAnswers serviceAnswers) {
    const std::string text(trimWhiteSpace(code.value_or("")));
    const std::optional<std::string> gtin = text.empty() ? std::nullopt : gtinRule(text).gtin();
    // Blank codes arrive here too. With no GTIN to look up, the service is only asked whether it
    // answers, which decides between the two outcomes.
    if (!gtin) {
        QCoro::Task<bool> asking = serviceAnswers();
        const bool answers = co_await std::move(asking);
        if (answers) co_return NotAGtin{};
        co_return LookupUnavailable{};
    }
    std::optional<Json> central;
    try {
        QCoro::Task<std::optional<Json>> looking = centralProductByGtin(*gtin);
        central = co_await std::move(looking);
    } catch (const ProblemFailure& failure) {
        // Status 400 is taken as the service refusing the GTIN itself; another status says nothing
        // about the code.
        if (failure.problem().status() == 400) co_return NotAGtin{};
        co_return LookupUnavailable{};
    } catch (const FormatException&) {
        co_return LookupUnavailable{};
    }
    if (!central) co_return NotInCentralCatalogue{};
    // InCentralCatalogue carries this lowered id, whereas AlreadyOnMain carries the id of the
    // pharmacy's own row as stored.
    const std::string centralId = lowerAscii(stringField(*central, "id"));
    QCoro::Task<std::optional<std::string>> finding = pharmacyCopyOnMain(storage, centralId);
    if (std::optional<std::string> adopted = co_await std::move(finding)) co_return AlreadyOnMain{*adopted};
    // A blank name falls through to the next key: with name blank and canonical_name "X", the
    // result is "X". When all three are blank the GTIN serves as the name.
    co_return InCentralCatalogue{centralId, firstNamed(*central, {"name", "canonical_name", "name_en"}).value_or(*gtin),
                                 firstNamed(*central, {"name_ar"}), firstNamed(*central, {"category"}),
                                 firstNamed(*central, {"manufacturer_name"})};
}

// The argument is matched against the link to the central product, but the result is the pharmacy
// product's own id.
QCoro::Task<std::optional<std::string>> pharmacyCopyOnMain(MainStorage& storage, std::string centralProductId) {
    return firstActiveProduct(storage, "product_id", std::move(centralProductId));
}

QCoro::Task<std::optional<std::string>> pharmacyProductOnMain(MainStorage& storage, std::string pharmacyProductId) {
    return firstActiveProduct(storage, "id", std::move(pharmacyProductId));
}

}  // namespace tovera
