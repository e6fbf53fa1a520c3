/*
 * Turns order records and counts into the words the screen shows, in English and Arabic. The
 * functions keep no state and touch no widget. Decision and sync state are judged separately from
 * the same record, each by a chain of checks where the first match wins, so the order of the
 * checks matters. Customer and item lines collect their parts first and join them last, which
 * leaves no stray separator.
 */
#include "features/call_center/main_call_center_activity_words.h"

#include <QStringList>

#include "protocol/core/text.h"
#include "ui/display_formats.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

constexpr const char* kApproval = "ORDER_APPROVAL";
constexpr const char* kRejection = "CALL_CENTER_ORDER_REJECTION";

// Missing and blank text both become an empty string, so callers need only test isEmpty().
QString trimmed(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return {};
    return QString::fromStdString(std::string(trimWhiteSpace(*text)));
}

}  // namespace

CallCenterDecisionWords callCenterDecision(const CallCenterOrderRecord& record) {
    // Comes first, because an undecided order from an earlier session would otherwise end up as
    // waiting for Main. Once decided, an order keeps its decision whatever session it came from.
    if (!record.ofThisSession && !record.decisionType) {
        return {{QStringLiteral("Left from Main's previous sign-in; it can no longer be accepted here"),
                 QStringLiteral("من تسجيل دخول سابق للمحطة الرئيسية؛ لم يعد يمكن قبوله هنا")},
                false};
    }
    // An absent decision equals neither name, so an undecided order of this session passes these
    // checks and reaches the last return.
    if (record.decisionType == kApproval && record.orderType == "PICK_UP") {
        return {{QStringLiteral("Accepted · take the payment on Main when the customer picks it up"),
                 QStringLiteral("مقبول · حصّل الدفعة على المحطة الرئيسية عند استلام العميل للطلب")},
                true};
    }
    if (record.decisionType == kApproval) {
        return {{QStringLiteral("Accepted · collect the delivery payment on Main"),
                 QStringLiteral("مقبول · حصّل دفعة التوصيل على المحطة الرئيسية")},
                true};
    }
    if (record.decisionType == kRejection) {
        return {{QStringLiteral("Refused · not enough stock"), QStringLiteral("مرفوض · المخزون غير كافٍ")}, false};
    }
    return {{QStringLiteral("Waiting for Main to accept it"), QStringLiteral("بانتظار قبول المحطة الرئيسية")}, false};
}

// The receipt outranks the decision. Without an APPLIED or REJECTED receipt, an undecided order
// reads "Not decided yet" and an approved one "Waiting to sync".
CallCenterSyncChip callCenterSyncChip(const CallCenterOrderRecord& record) {
    if (record.receiptStatus == "APPLIED") {
        return {{QStringLiteral("Synced"), QStringLiteral("تمت المزامنة")}, TvTone::ok};
    }
    if (record.receiptStatus == "REJECTED") {
        return {{QStringLiteral("Sync refused"), QStringLiteral("رُفضت المزامنة")}, TvTone::error};
    }
    if (!record.decisionType) {
        return {{QStringLiteral("Not decided yet"), QStringLiteral("لم يُقرر بعد")}, TvTone::neutral};
    }
    return {{QStringLiteral("Waiting to sync"), QStringLiteral("بانتظار المزامنة")}, TvTone::warn};
}

QString callCenterCustomerLine(const CallCenterOrderRecord& record) {
    QStringList parts;
    for (const QString& part : {trimmed(record.customerName), trimmed(record.customerPhone)}) {
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}

QString callCenterItemLine(const CallCenterOrderItem& item, bool arabic) {
    QStringList parts;
    if (!item.name.empty()) {
        const QString arabicName = trimmed(item.nameAr);
        parts << (arabic && !arabicName.isEmpty() ? arabicName : QString::fromStdString(item.name));
    }
    // "2 boxes", not the unit's code.
    parts << countedUnit(displayDecimal(QString::fromStdString(item.quantity), 0), arabic, QString::fromStdString(item.unit));
    return parts.join(QStringLiteral(" · "));
}

// English has a separate sentence for one order, while Arabic uses the same one for each count.
// The screen shows the note only for counts above zero.
Words callCenterWaitingNote(std::size_t count) {
    const QString number = QString::number(count);
    return {count == 1 ? QStringLiteral("1 order waits for a sync before Main can accept it.")
                       : number + QStringLiteral(" orders wait for a sync before Main can accept them."),
            ltrIsolate(number) + QStringLiteral(" من الطلبات بانتظار المزامنة قبل أن تقبلها المحطة الرئيسية.")};
}

Words callCenterFailedNote(std::size_t count) {
    const QString number = QString::number(count);
    return {count == 1 ? QStringLiteral("Main could not accept 1 order on its last try; it tries again by itself.")
                       : QStringLiteral("Main could not accept ") + number +
                             QStringLiteral(" orders on its last try; it tries again by itself."),
            QStringLiteral("تعذر على المحطة الرئيسية قبول ") + ltrIsolate(number) +
                QStringLiteral(" من الطلبات في آخر محاولة؛ وستعيد المحاولة تلقائيًا.")};
}

}  // namespace tovera
