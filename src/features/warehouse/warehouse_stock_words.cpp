#include "features/warehouse/warehouse_stock_words.h"

#include <set>
#include <utility>

#include "features/warehouse/cloud_warehouse.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "warehouse_stock_page";

QString bilingual(const QString& english, const QString& arabic) { return ToveraLanguage::tr(english, arabic); }
QString name(const QString& text) { return firstStrongIsolate(text); }

const Json* reasonDetails(const Json* details, std::string_view reason) {
    return details != nullptr && details->is_object() && memberIs(*details, "reason", reason) ? details : nullptr;
}

// The product of the refused row, or none when the row names no line.
std::optional<QString> stockedRow(const ProblemDetails& problem, const std::vector<QString>& lineNames, bool& found) {
    found = false;
    try {
        const Json* details = reasonDetails(problem.details() ? &*problem.details() : nullptr, "ITEM_ALREADY_STOCKED");
        if (details == nullptr) return std::nullopt;
        found = true;
        const Json& row = memberOrNull(*details, "row");
        if (!row.is_number_integer()) return std::nullopt;
        const auto at = row.get<std::int64_t>();
        if (at < 1 || at > static_cast<std::int64_t>(lineNames.size())) return std::nullopt;
        return lineNames[static_cast<std::size_t>(at - 1)];
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
        found = false;
        return std::nullopt;
    }
}

// The distinct request numbers of the unfinished transfers, in first-seen order.
QStringList unfinishedTransfers(const ProblemDetails& problem) {
    QStringList numbers;
    try {
        std::optional<Json> raw;
        const Json* details = problem.details() ? &*problem.details() : nullptr;
        if (reasonDetails(details, "COUNT_TRANSFER_RECONCILIATION_REQUIRED") == nullptr && problem.rawResponse()) {
            raw = parseJsonTextOrDiscarded(*problem.rawResponse());
            details = raw->is_object() ? findMember(*raw, "details") : nullptr;
        }
        details = reasonDetails(details, "COUNT_TRANSFER_RECONCILIATION_REQUIRED");
        if (details == nullptr) return {};
        const Json& items = memberOrNull(*details, "blockItems");
        if (!items.is_array()) return {};
        for (const Json& item : items) {
            if (!item.is_object()) continue;
            const Json& number = memberOrNull(item, "requestNumber");
            if (!number.is_string()) continue;
            const QString shown = QString::fromStdString(number.get<std::string>());
            if (!numbers.contains(shown)) numbers << shown;
        }
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
        return {};
    }
    return numbers;
}

// The kind of count as the sentence names it; a type this page does not know stays as the service wrote it.
std::pair<QString, QString> countTypeWords(const std::string& type) {
    if (type == "INITIAL") return {QStringLiteral("starting stock"), QStringLiteral("المخزون الافتتاحي")};
    if (type == "FULL") return {QStringLiteral("full"), QStringLiteral("كامل")};
    if (type == "CYCLE") return {QStringLiteral("partial"), QStringLiteral("جزئي")};
    const QString raw = QString::fromStdString(type);
    return {raw, ltrIsolate(raw)};
}

QString openCountText(const OpenCountInTheWay& count, const QString& branch) {
    const auto [typeEn, typeAr] = countTypeWords(count.countType());
    const QString id = QString::fromStdString(count.countId()).left(8);
    const bool draft = count.status() == "DRAFT";
    const bool review = count.status() == "PENDING_REVIEW";
    const QString status = QString::fromStdString(count.status());
    return bilingual(QStringLiteral("Another count is open in ") + branch + QStringLiteral(": the ") + typeEn +
                  QStringLiteral(" count ") + id + QStringLiteral(", ") +
                  (draft ? QStringLiteral("a draft") : review ? QStringLiteral("waiting for review") : status) +
                  QStringLiteral(". Starting stock is saved only while no other count is open: have that count "
                                 "finished or cancelled, then save again."),
              QStringLiteral("يوجد جرد آخر مفتوح في ") + name(branch) + QStringLiteral(": جرد ") + typeAr +
                  QStringLiteral(" رقم ") + ltrIsolate(id) + QStringLiteral("، ") +
                  (draft ? QStringLiteral("مسودة") : review ? QStringLiteral("بانتظار المراجعة") : ltrIsolate(status)) +
                  QStringLiteral(". يُحفظ المخزون الافتتاحي فقط حين لا يكون هناك جرد آخر مفتوح: أنهِ ذلك الجرد أو "
                                 "ألغِه، ثم احفظ مجددًا."));
}

QString problemWords(const ProblemDetails& problem, const QString& branch, const std::vector<QString>& lineNames) {
    bool stocked = false;
    if (const std::optional<QString> product = stockedRow(problem, lineNames, stocked)) {
        return bilingual(*product + QStringLiteral(" already has stock in ") + branch +
                      QStringLiteral(" from a receipt or a transfer. Starting stock is only for products it does not "
                                     "hold yet: remove this line and add more of it with Receive from supplier."),
                  name(*product) + QStringLiteral(" له مخزون بالفعل في ") + name(branch) +
                      QStringLiteral(" من استلام أو تحويل. المخزون الافتتاحي فقط للمنتجات غير الموجودة فيه بعد: احذف "
                                     "هذا السطر وأضف المزيد منه من استلام من المورد."));
    }
    if (stocked) {
        return bilingual(QStringLiteral("One of these products already has stock in ") + branch +
                      QStringLiteral(" from a receipt or a transfer. Starting stock is only for products it does not "
                                     "hold yet; add more of it with Receive from supplier."),
                  QStringLiteral("أحد هذه المنتجات له مخزون بالفعل في ") + name(branch) +
                      QStringLiteral(" من استلام أو تحويل. المخزون الافتتاحي فقط للمنتجات غير الموجودة فيه بعد؛ أضف "
                                     "المزيد منه من استلام من المورد."));
    }
    const int status = problem.status();
    if (status == 0) {
        return bilingual(QStringLiteral("Tovera cannot be reached. Check the internet and try again; nothing is recorded twice."),
                  QStringLiteral("تعذر الوصول إلى توفيرا. تحقق من الإنترنت وحاول مرة أخرى؛ لا يُسجل شيء مرتين."));
    }
    if (status == 403) {
        return bilingual(QStringLiteral("This user account may not do this for this warehouse."),
                  QStringLiteral("لا يُسمح لحساب المستخدم هذا بذلك لهذا المخزن."));
    }
    const std::optional<std::string> refusal = problem.refusal();
    if ((status == 409 || status == 422) &&
        (refusal == "ITEM_ALREADY_INITIALIZED" || refusal == "ITEM_INITIALIZATION_REQUIRED")) {
        return bilingual(QStringLiteral("Some of these products already have stock in this warehouse. Receive them from the "
                                 "supplier instead."),
                  QStringLiteral("بعض هذه المنتجات لها مخزون بالفعل في هذا المخزن. استلمها من المورد بدلًا من ذلك."));
    }
    if (status == 422) {
        const QStringList numbers = unfinishedTransfers(problem);
        if (!numbers.isEmpty()) {
            const QString joined = numbers.join(QStringLiteral(", "));
            return bilingual(QStringLiteral("Starting stock waits for the transfers sent from ") + branch + QStringLiteral(": ") +
                          joined +
                          QStringLiteral(". Have them received at their branch, or cancel them in Transfers, then "
                                         "save again."),
                      QStringLiteral("المخزون الافتتاحي ينتظر التحويلات المرسلة من ") + name(branch) +
                          QStringLiteral(": ") + ltrIsolate(joined) +
                          QStringLiteral(". استلمها في فرعها أو ألغها من التحويلات، ثم احفظ مجددًا."));
        }
    }
    if (!problem.detail().empty()) {
        const QString detail = QString::fromStdString(problem.detail());
        return bilingual(QStringLiteral("Tovera did not accept this: ") + detail,
                  QStringLiteral("لم يقبل توفيرا ذلك: ") + firstStrongIsolate(detail));
    }
    return {};
}

}  // namespace

Words invoiceMatchesWords() { return {QStringLiteral("Matches the invoice"), QStringLiteral("مطابقة للفاتورة")}; }

Words lineTooLargeWords() {
    return {QStringLiteral("This quantity at this cost comes to more than the lines can hold. Check both."),
            QStringLiteral("هذه الكمية بهذه التكلفة تزيد عما تتسع له السطور. راجع الاثنين.")};
}

QString invoiceDifferenceText(const QString& amount, bool more) {
    if (more) {
        return bilingual(QStringLiteral("Invoice is ") + amount + QStringLiteral(" more than the lines"),
                  QStringLiteral("الفاتورة أكثر من السطور بمقدار ") + ltrIsolate(amount));
    }
    return bilingual(QStringLiteral("Invoice is ") + amount + QStringLiteral(" less than the lines"),
              QStringLiteral("الفاتورة أقل من السطور بمقدار ") + ltrIsolate(amount));
}

QString savedText(bool receiving, const QString& branch) {
    if (receiving) {
        return bilingual(QStringLiteral("Received into ") + branch + QStringLiteral("."),
                  QStringLiteral("تم الاستلام في ") + name(branch) + QStringLiteral("."));
    }
    return bilingual(QStringLiteral("Starting stock of ") + branch + QStringLiteral(" saved."),
              QStringLiteral("تم حفظ المخزون الافتتاحي لـ ") + name(branch) + QStringLiteral("."));
}

QString warehouseProblemText(const std::exception_ptr& failure, const QString& branch,
                             const std::vector<QString>& lineNames) {
    QString words;
    try {
        std::rethrow_exception(failure);
    } catch (const OpenCountInTheWay& count) {
        words = openCountText(count, branch);
    } catch (const ProblemFailure& refused) {
        words = problemWords(refused.problem(), branch, lineNames);
    } catch (...) {
    }
    if (!words.isEmpty()) return words;
    return bilingual(QStringLiteral("That did not work. Try again."), QStringLiteral("لم يتم ذلك. حاول مرة أخرى."));
}

}  // namespace tovera
