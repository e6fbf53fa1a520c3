/*
 * Turns starting-stock problems into words in the language in force. Problems found as codes go
 * through a phrase table; refusals from the service are searched for the first row they name, and
 * that row's own detail is shown. Both share one row prefix, so the two kinds read alike.
 */
#include "features/main/starting_stock_words.h"

#include <map>
#include <utility>

#include "protocol/core/json.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/problem_details.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr char kHeaderLine[] = "product_name,local_name,batch_number,quantity,unit_cost,box_selling_price,expiry";

// The digits are isolated in the Arabic form, so that they keep their order inside right-to-left
// words.
QString rowPrefix(int row) {
    return ToveraLanguage::tr(QStringLiteral("Row %1: ").arg(row),
                              QStringLiteral("الصف %1: ").arg(ltrIsolate(QString::number(row))));
}

// The table is built once, on the first call, and holds both languages; the language is picked on
// each call, so a switch takes effect at the next one. The phrases start in lower case because
// they usually follow "Row N: ".
QString phrase(const std::string& code) {
    static const std::map<std::string, std::pair<const char*, const char*>> phrases{
        {"NO_PRODUCT", {"no product in this branch has this name.", "لا يوجد صنف في هذا الفرع بهذا الاسم."}},
        {"MANY_PRODUCTS",
         {"more than one product has this name; add the local name or choose the product on screen.",
          "أكثر من صنف بهذا الاسم؛ أضف الاسم المحلي أو اختر الصنف على الشاشة."}},
        {"PRODUCT_REQUIRED", {"give the product name or the local name.", "اكتب اسم الصنف أو الاسم المحلي."}},
        {"BAD_QUANTITY",
         {"the quantity must be a number of 0 or more, with up to six decimals.",
          "يجب أن تكون الكمية رقمًا من 0 فأكثر بست خانات عشرية كحد أقصى."}},
        {"ZERO_WITH_LOTS",
         {"a product with quantity 0 cannot also have stock rows.", "الصنف بكمية 0 لا يمكن أن تكون له صفوف مخزون أخرى."}},
        {"ZERO_TWICE", {"this product already has a row with quantity 0.", "لهذا الصنف صف بكمية 0 بالفعل."}},
        {"NO_BATCH_NUMBERS",
         {"this product has no batch numbers; leave the batch empty.", "هذا الصنف بلا أرقام دفعات؛ اترك الدفعة فارغة."}},
        {"NO_SERVER_BATCH",
         {"this product has no stock batch on Main yet; add it after the next sync.",
          "ليس لهذا الصنف دفعة مخزون على المحطة الرئيسية بعد؛ أضفه بعد المزامنة التالية."}},
        {"BATCH_REQUIRED", {"this product needs its batch number.", "يحتاج هذا الصنف إلى رقم الدفعة."}},
        {"BAD_BATCH", {"the batch number is longer than 64 characters.", "رقم الدفعة أطول من 64 حرفًا."}},
        {"BAD_EXPIRY",
         {"write the expiry as 2027-03-31, 2027-03 or 03/2027.",
          "اكتب تاريخ الانتهاء بصيغة 2027-03-31 أو 2027-03 أو 03/2027."}},
        {"EXPIRY_REQUIRED", {"this product expires; add its expiry.", "هذا الصنف له تاريخ انتهاء؛ أضفه."}},
        {"COST_REQUIRED", {"add the unit cost.", "أضف تكلفة الوحدة."}},
        {"BAD_MONEY",
         {"write amounts as numbers with up to four decimals.", "اكتب المبالغ أرقامًا بأربع خانات عشرية كحد أقصى."}},
        {"PRICE_REQUIRED", {"add the box selling price.", "أضف سعر بيع العبوة."}},
        {"BATCH_PRICE_DIFFERS",
         {"rows of one batch need one box selling price.", "صفوف الدفعة الواحدة تحتاج سعر بيع عبوة واحدًا."}},
        {"ALREADY_IMPORTED",
         {"these rows are already imported into this Count.", "هذه الصفوف مستوردة بالفعل في هذا الجرد."}},
        {"NO_ROWS", {"the CSV has no rows under its header.", "لا توجد صفوف تحت عناوين ملف CSV."}},
    };
    // Kept out of the table because its words contain the header line, which has to stay left to
    // right within the Arabic sentence.
    if (code == "HEADERS") {
        const QString header = QString::fromLatin1(kHeaderLine);
        return ToveraLanguage::tr(QStringLiteral("the CSV needs this header line: ") + header + u'.',
                                  QStringLiteral("يحتاج ملف CSV إلى سطر العناوين: ") + ltrIsolate(header) + u'.');
    }
    const auto found = phrases.find(code);
    // A code without a phrase still gives the user something to act on.
    if (found == phrases.end()) return ToveraLanguage::tr("check this row.", "راجع هذا الصف.");
    return ToveraLanguage::tr(found->second.first, found->second.second);
}

// The first object with an integer "row", depth first in document order.
const Json* firstRowObject(const Json& value) {
    // The object itself is tested before its members. In {"errors": [{"row": "x"}, {"row": 4}]}
    // the outer object has no row and the first item's is text, so the second item is found. The
    // pointer leads into `value` and lasts as long as it does.
    if (value.is_object()) {
        const auto row = value.find("row");
        if (row != value.end() && row->is_number_integer()) return &value;
        for (const auto& [name, member] : value.items()) {
            if (const Json* found = firstRowObject(member)) return found;
        }
    } else if (value.is_array()) {
        for (const Json& item : value) {
            if (const Json* found = firstRowObject(item)) return found;
        }
    }
    return nullptr;
}

}  // namespace

QString startingStockProblemWords(const StartingStockProblem& problem, bool row) {
    QString words = phrase(problem.code());
    if (row) return rowPrefix(problem.row()) + words;
    // Only the form without a prefix begins a sentence. The emptiness test guards the access to
    // the first character.
    if (!words.isEmpty()) words[0] = words[0].toUpper();
    return words;
}

std::optional<QString> serviceRowProblem(const std::exception_ptr& failure) {
    // Rethrowing a null exception pointer is undefined, so it is turned away before the try.
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& failed) {
        const ProblemDetails& problem = failed.problem();
        // Only a refusal that kept its response text can name a row; a body that is not JSON is
        // turned away below in the same way.
        if (!problem.rawResponse()) return std::nullopt;
        const Json body = parseJsonTextOrDiscarded(*problem.rawResponse());
        if (body.is_discarded()) return std::nullopt;
        const Json* found = firstRowObject(body);
        if (!found) return std::nullopt;
        const auto detail = found->find("detail");
        // A missing detail, or one that is not text, leaves the prefix alone, as in "Row 4: ", so
        // the user still learns which row it is.
        const QString text =
            detail != found->end() && detail->is_string() ? QString::fromStdString(detail->get<std::string>()) : QString();
        return rowPrefix(found->at("row").get<int>()) + text;
    } catch (...) {
        // Any other kind of failure ends here too, so the caller gets none and never an exception.
        return std::nullopt;
    }
}

}  // namespace tovera
