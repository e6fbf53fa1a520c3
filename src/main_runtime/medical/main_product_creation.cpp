/*
 * Checks a typed product, sends it to the cloud service and turns the reply into either the new
 * ids or a failure the user can be shown. add is the way in: it fixes the creation time for the
 * request id, builds the payload with payloadOf, awaits the create function and checks the answer
 * with CreatedProduct::fromJson. The ids it returns can then go to productOnMain, which looks for
 * the product in Main's storage. The times per request id are the state shared between calls.
 */
#include "main_runtime/medical/main_product_creation.h"

#include <array>

#include "main_runtime/medical/medical_text.h"
#include "main_runtime/medical/product_lookup.h"
#include "platform/clock.h"
#include "protocol/catalogue/gtin_rule.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "protocol/core/utc_text.h"

namespace tovera {
namespace {

constexpr std::array<std::string_view, 6> kCategories{"MEDICINE", "MEDICAL_DEVICE", "MEDICAL_SUPPLY",
                                                      "SKINCARE", "VITAMIN",        "OTHER"};
constexpr std::size_t kMaxNameUnits = 200;

// None means the text counts as not given, which payloadOf sends as null or, for the name,
// refuses.
std::optional<std::string> counted(const std::string& text) { return countedText(std::optional<std::string>(text)); }

}  // namespace

// An answer that is not an object fails like one with a missing text. outcome must be present and
// central_product_id may be absent, null or text, but neither is kept in the result.
CreatedProduct CreatedProduct::fromJson(const Json& answer) {
    const auto isText = [&](std::string_view key) {
        const Json* value = answer.is_object() ? findMember(answer, key) : nullptr;
        return value && value->is_string();
    };
    const Json* central = answer.is_object() ? findMember(answer, "central_product_id") : nullptr;
    if (!isText("id") || !isText("pharmacy_product_id") || !isText("outcome") ||
        (central && !central->is_null() && !central->is_string())) {
        throw FormatException("Unexpected product creation answer");
    }
    return CreatedProduct{answer.at("id").get<std::string>(), answer.at("pharmacy_product_id").get<std::string>()};
}

Json MainProductCreation::payloadOf(const NewProduct& product, const std::string& requestId,
                                    const std::string& occurredAt) {
    const std::optional<std::string> name = counted(product.nameEn);
    if (!name) throw ProductCreationRefused("Type the product name in English.", "اكتب اسم المنتج بالإنجليزية.");
    // The limit counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // takes two of the 200.
    if (utf16Length(*name) > kMaxNameUnits) {
        throw ProductCreationRefused("The name is longer than 200 letters.", "الاسم أطول من 200 حرف.");
    }
    if (!product.category ||
        std::find(kCategories.begin(), kCategories.end(), *product.category) == kCategories.end()) {
        throw ProductCreationRefused("Choose the category.", "اختر الفئة.");
    }
    const std::optional<std::string> code = counted(product.code);
    std::optional<std::string> gtin;
    if (code) {
        const GtinCheck check = gtinRule(*code);
        // Only a wrong check digit refuses the code. If the check yields no GTIN for another
        // reason, the typed code goes out as local_code, so at most one of the two fields is
        // filled.
        if (check.problem() == GtinProblem::checkDigit) {
            throw ProductCreationRefused("The last digit does not match this GTIN. Check the number on the box.",
                                         "الرقم الأخير لا يطابق هذا الرمز. راجع الرقم على العلبة.");
        }
        gtin = check.gtin();
    }
    return Json{{"id", requestId},
                {"gtin", textOrNull(gtin)},
                {"name", *name},
                {"name_ar", textOrNull(counted(product.nameAr))},
                {"description", textOrNull(counted(product.description))},
                {"category", *product.category},
                {"manufacturer_name", textOrNull(counted(product.maker))},
                {"has_batch_numbers", product.hasBatchNumbers},
                {"has_expiry", product.hasExpiry},
                {"local_code", code && !gtin ? Json(*code) : Json()},
                {"occurred_at", occurredAt}};
}

QCoro::Task<CreatedProduct> MainProductCreation::add(std::string requestId, NewProduct product) {
    auto recorded = occurredAt_.find(requestId);
    // The time is stored before the product is checked, so a request refused here and sent again
    // under the same id keeps its first time. The other payload fields come from the product
    // passed to this call.
    if (recorded == occurredAt_.end()) recorded = occurredAt_.emplace(requestId, utcIsoText(clock_.now())).first;
    const Json payload = payloadOf(product, requestId, recorded->second);
    Json answer;
    try {
        QCoro::Task<Json> sending = create_(payload);
        answer = co_await std::move(sending);
    } catch (const ProblemFailure& failure) {
        const int status = failure.problem().status();
        // Status 0 stands for no answer, and must be told apart before the other statuses are
        // turned into refusals.
        if (status == 0) throw ProductCreationOffline();
        if (status >= 500) {
            throw ProductCreationRefused("The product could not be added. Try again.",
                                         "تعذّرت إضافة المنتج. حاول مرة أخرى.");
        }
        // The service's own explanation comes in one text, so it fills both languages. A detail
        // that did not come from the server is replaced by the general message below.
        if (const std::optional<std::string> detail = counted(failure.problem().detail());
            detail && failure.problem().hasServerDetail()) {
            throw ProductCreationRefused(*detail, *detail);
        }
        throw ProductCreationRefused("The server did not add this product. Try again.",
                                     "لم يُضف الخادم هذا المنتج. حاول مرة أخرى.");
    }
    CreatedProduct created = CreatedProduct::fromJson(answer);
    // Letter case is ignored, so an id returned in another case still matches. Any other id is
    // rejected rather than handed on as the user's product.
    if (lowerAscii(created.id) != lowerAscii(requestId)) throw FormatException("Answer for another product request");
    co_return created;
}

QCoro::Task<std::optional<std::string>> MainProductCreation::productOnMain(CreatedProduct created) {
    return pharmacyProductOnMain(storage_, std::move(created.pharmacyProductId));
}

}  // namespace tovera
