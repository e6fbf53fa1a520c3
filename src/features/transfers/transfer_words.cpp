/*
 * Turns transfer data into the words the screens show. Status and problem codes go through fixed
 * tables of English and Arabic pairs, while quantities and dates are read from loosely shaped JSON
 * and then formatted. Member lookups share one helper that treats absent and null alike, so a
 * missing field ends in empty text or a fallback. The unit class joins an allocation to its line
 * by id, takes the packaging unit from that line and converts in both directions. It keeps a
 * reference to the caller's optional detail, so that optional must outlive it, and a detail loaded
 * later is seen without building the object again.
 */
#include "features/transfers/transfer_words.h"

#include <QDateTime>

#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "protocol/transfers/stock_transfer.h"
#include "protocol/transfers/transfer_unit.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera {

namespace transfer_words {

namespace {

using L = ToveraLanguage;

QString text(const std::string& value) { return QString::fromStdString(value); }

// A text is read with get because dump would put it in quotes. A number goes through its JSON
// text, so 12.5 gives "12.5"; other kinds, such as a boolean or an object, give empty text.
QString valueText(const Json& value) {
    if (value.is_string()) return text(value.get<std::string>());
    if (value.is_number()) return text(value.dump());
    return {};
}

}  // namespace

std::pair<QString, TvTone> statusOf(const std::string& status) {
    struct Row {
        const char* status;
        Words words;
        TvTone tone;
    };
    // Built once, on the first call, so each row keeps both languages and tr picks one per call. A
    // translated text stored here would stay in the language of that first call.
    static const Row rows[] = {
        {"DRAFT", {QStringLiteral("Requested"), QStringLiteral("مطلوب")}, TvTone::neutral},
        {"PENDING_TERMINAL_APPLY",
         {QStringLiteral("Approved · waiting for the source branch's Main to set the stock aside at its next sync"),
          QStringLiteral("معتمد · بانتظار أن تحجز المحطة الرئيسية لفرع المصدر المخزون في مزامنتها التالية")},
         TvTone::warn},
        {"APPROVED", {QStringLiteral("Approved"), QStringLiteral("معتمد")}, TvTone::info},
        {"IN_TRANSIT", {QStringLiteral("Dispatched"), QStringLiteral("مُرسل")}, TvTone::info},
        {"PARTIALLY_RECEIVED", {QStringLiteral("Partially received"), QStringLiteral("مستلم جزئيًا")}, TvTone::warn},
        {"RECEIVED", {QStringLiteral("Received"), QStringLiteral("مستلم")}, TvTone::ok},
        {"CANCELLED", {QStringLiteral("Cancelled"), QStringLiteral("ملغى")}, TvTone::error},
        {"CLOSED", {QStringLiteral("Closed"), QStringLiteral("مغلق")}, TvTone::neutral},
    };
    for (const Row& row : rows) {
        if (status == row.status) return {L::tr(row.words), row.tone};
    }
    // A status without a row is still shown, in the error tone. The match above is exact, so
    // "approved" in lower case ends here too.
    return {L::tr(QStringLiteral("Unsupported state"), QStringLiteral("حالة غير مدعومة")), TvTone::error};
}

QString error(const std::string& code, const std::optional<ProblemDetails>& problem) {
    struct Row {
        const char* code;
        Words words;
    };
    static const Row rows[] = {
        {"PERMISSION_DENIED",
         {QStringLiteral("Your account is not permitted to perform this action."),
          QStringLiteral("لا يملك حسابك صلاحية تنفيذ هذا الإجراء.")}},
        {"BRANCH_ACCESS_UNAVAILABLE",
         {QStringLiteral("Choose distinct branches with verified access."),
          QStringLiteral("اختر فرعين مختلفين مع صلاحية وصول موثقة.")}},
        {"REQUEST_NUMBER_REQUIRED",
         {QStringLiteral("Enter a request number. Nothing was sent."), QStringLiteral("أدخل رقم الطلب. لم يُرسل شيء.")}},
        {"REQUEST_NUMBER_USED",
         {QStringLiteral("This request number is already saved. Open its original transfer or choose a new number."),
          QStringLiteral("رقم الطلب محفوظ بالفعل. افتح التحويل الأصلي أو اختر رقمًا جديدًا.")}},
        {"RECEIPT_NUMBER_USED",
         {QStringLiteral("This receipt number is already saved. Open its original receipt or use a new number."),
          QStringLiteral("رقم الاستلام محفوظ بالفعل. افتح الاستلام الأصلي أو استخدم رقمًا جديدًا.")}},
        {"ORIGINAL_HOLD_EVIDENCE_UNAVAILABLE",
         {QStringLiteral("The stock set aside at the source cannot be confirmed, so this transfer cannot be "
                         "cancelled. Use Release remainder instead."),
          QStringLiteral("تعذر تأكيد المخزون المحجوز في المصدر، لذا لا يمكن إلغاء هذا التحويل. استخدم الإفراج عن "
                         "المتبقي بدلًا من ذلك.")}},
        {"REFRESH_REQUIRED",
         {QStringLiteral("The transfer changed. Review the refreshed detail before another action."),
          QStringLiteral("تغير التحويل. راجع التفاصيل المحدثة قبل تنفيذ إجراء آخر.")}},
        {"REMAINDER_EXCEEDED",
         {QStringLiteral("The selected quantity exceeds the current remaining allocation."),
          QStringLiteral("الكمية المحددة تتجاوز المتبقي في التخصيص الحالي.")}},
        {"INVALID_DATA",
         {QStringLiteral("Check the entered values. The server answer could not be read."),
          QStringLiteral("تحقق من القيم المدخلة. تعذرت قراءة رد الخادم.")}},
        {"AUTHENTICATION_REQUIRED",
         {QStringLiteral("Sign in again to continue."), QStringLiteral("سجل الدخول مجددًا للمتابعة.")}},
    };
    // Taken before the table because its words depend on the problem details; the other codes have
    // fixed words and ignore them.
    if (code == "REQUEST_REJECTED") return refusal(problem);
    for (const Row& row : rows) {
        if (code == row.code) return L::tr(row.words);
    }
    // Fallback for codes without a row. It tells the user that the outcome is open and must be
    // recovered, so a new code with a settled outcome needs its own row above.
    return L::tr(QStringLiteral("The action could not be confirmed. It is saved on this computer; recover it before "
                                "trying again."),
                 QStringLiteral("تعذر تأكيد الإجراء. وهو محفوظ على هذا الجهاز؛ استرجعه قبل المحاولة مجددًا."));
}

QString refusal(const std::optional<ProblemDetails>& problem) {
    // Tested before the detail, so a closed branch day gets its own advice even when a detail came
    // with it.
    if (problem && problem->branchPausedReason() == "BRANCH_DAY_CLOSED") {
        return L::tr(QStringLiteral("Tovera did not accept this: a branch of this transfer is closed for a Count. "
                                    "Nothing changed; try again once its next day is open."),
                     QStringLiteral("لم يقبل توفيرا ذلك: أحد فرعي هذا التحويل مغلق للجرد. لم يتغير شيء؛ حاول مجددًا "
                                    "عند فتح يومه التالي."));
    }
    if (!problem || problem->detail().empty()) {
        return L::tr(QStringLiteral("Tovera did not accept this. Nothing changed; you can try again."),
                     QStringLiteral("لم يقبل توفيرا ذلك. لم يتغير شيء؛ يمكنك المحاولة مجددًا."));
    }
    // The detail goes in as received; only the words around it follow the current language.
    const QString detail = text(problem->detail());
    return L::tr(QStringLiteral("Tovera did not accept this: ") + detail +
                     QStringLiteral(". Nothing changed; you can try again."),
                 QStringLiteral("لم يقبل توفيرا ذلك: ") + detail + QStringLiteral(". لم يتغير شيء؛ يمكنك المحاولة مجددًا."));
}

QString units(const Json* value) { return value ? displayDecimal(valueText(*value), 0) : QString(); }

// Only a null pointer means no expiry. Pass what member returns: a JSON null handed over directly
// would reach the date formatter as empty text.
QString expiry(const Json* value) {
    if (!value) return L::tr(QStringLiteral("No expiry"), QStringLiteral("لا ينتهي"));
    return formatBusinessDate(valueText(*value), L::isArabic());
}

QString creationDay(const std::optional<LenientInstant>& created) {
    if (!created) return {};
    // floor rounds towards the past, also before 1970: half a millisecond before the epoch becomes
    // -1 and keeps its day, where a truncating cast would give 0 and the next day.
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(created->time).time_since_epoch().count();
    // An instant without a zone is the wall-clock time as written.
    const QDateTime moment = created->zoned
                                 ? QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC).toLocalTime()
                                 : QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    // The day is taken after the shift to local time: 23:30 UTC on the 1st shows as the 2nd on a
    // computer three hours ahead, while the same time without a zone stays on the 1st.
    return formatBusinessDate(moment.date().toString(QStringLiteral("yyyy-MM-dd")), L::isArabic());
}

QString baseUnits() { return L::tr(QStringLiteral("base units"), QStringLiteral("وحدة أساسية")); }

// The result points into map, so it holds only while map lives unchanged; do not keep it from a
// temporary. A value that is not an object counts as having no members, so callers need not check
// the shape first.
const Json* member(const Json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    const auto found = map.find(key);
    return found == map.end() || found->is_null() ? nullptr : &*found;
}

}  // namespace transfer_words

namespace {

using transfer_words::member;

// An id that is missing, null or not text gives none, and none never equals a string, so such rows
// cannot match in the searches below.
std::optional<std::string> idOf(const Json& map) {
    const Json* id = member(map, "id");
    return id && id->is_string() ? std::optional(id->get<std::string>()) : std::nullopt;
}

}  // namespace

// Each branch reads its own member, and the number must stay with its unit: requested_quantity
// goes with the packaging unit, requested_base_quantity with base units. Nothing is converted. A
// base quantity of 40 on a line without a usable unit shows as "40 base units".
QString TransferDetailUnits::requested(const Json& line) {
    if (const std::optional<TransferUnit> unit = TransferUnit::of(line)) {
        return countedUnit(transfer_words::units(member(line, "requested_quantity")), ToveraLanguage::isArabic(),
                           QString::fromStdString(unit->name()));
    }
    return transfer_words::units(member(line, "requested_base_quantity")) + QStringLiteral(" ") +
           transfer_words::baseUnits();
}

// Follows two ids: allocation "a1" with transfer_line_id "l7" gets the unit of line "l7". The
// first allocation that matches decides, even when its line has no usable unit.
std::optional<TransferUnit> TransferDetailUnits::unitOf(const std::string& allocationId) const {
    if (!detail_) return std::nullopt;
    for (const Json& allocation : detail_->allocations()) {
        if (idOf(allocation) == allocationId) return unitOfLine(allocation);
    }
    return std::nullopt;
}

std::optional<TransferUnit> TransferDetailUnits::unitOfLine(const Json& allocation) const {
    const Json* lineId = member(allocation, "transfer_line_id");
    // Without a detail or a text line id there is nothing to join on; inUnit and toBase take none
    // as base units.
    if (!detail_ || !lineId || !lineId->is_string()) return std::nullopt;
    for (const Json& line : detail_->lines()) {
        if (idOf(line) == lineId->get<std::string>()) return TransferUnit::of(line);
    }
    return std::nullopt;
}

QString TransferDetailUnits::inUnit(const Json& allocation, const Json* base) const {
    // An allocation without a text id is shown in base units even when its line has a unit. toBase
    // finds the unit through that id, so showing and typing stay in the same unit.
    const std::optional<TransferUnit> unit = idOf(allocation) ? unitOfLine(allocation) : std::nullopt;
    if (unit) {
        return countedUnit(QString::fromStdString(unit->fromBase(base ? *base : Json())), ToveraLanguage::isArabic(),
                           QString::fromStdString(unit->name()));
    }
    return transfer_words::units(base) + QStringLiteral(" ") + transfer_words::baseUnits();
}

std::string TransferDetailUnits::toBase(const std::string& allocationId, const QString& typed) const {
    const std::string trimmed(trimWhiteSpace(typed.toStdString()));
    const std::optional<TransferUnit> unit = unitOf(allocationId);
    // Without a unit the text already counts as base units and goes back trimmed but not checked
    // as a number: " 12 " gives "12". With a unit, a failed conversion gives empty text, so
    // callers must read empty as no usable quantity, not as zero.
    if (!unit) return trimmed;
    return unit->toBase(trimmed).value_or(std::string());
}

}  // namespace tovera
