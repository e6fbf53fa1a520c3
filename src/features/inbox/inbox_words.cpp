/*
 * Turns notifications, their JSON payloads and the controller's problem codes into the words the
 * inbox shows. Most functions compare a type, state or code with a fixed set of strings, by exact
 * case, and fall back to a general text or to no value. Plain texts are chosen for the language in
 * force at the call, so a returned string doesn't follow a later language switch, while chips
 * carry both languages. Payloads are read through two small lookups that answer a missing or
 * wrongly typed member with nothing instead of throwing. No state is kept between calls.
 */
#include "features/inbox/inbox_words.h"

#include "protocol/identity/inbox_notifications.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

QString number(std::int64_t count) { return QString::number(count); }

// The pointer leads into `object`, so it must not outlive it. A member that holds JSON null is
// found and gives a non-null pointer, which is why callers test the type as well.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

// Arabic has words of its own for one and two and shows no digit there. From 3 to 10 the plural
// follows the number, and everything else, zero included, takes the singular: 5 gives "5 دفعات",
// 11 gives "11 دفعة". English has only the case of one, so zero reads "0 lots".
QString lotsWords(std::int64_t count) {
    if (!L::isArabic()) return count == 1 ? QStringLiteral("1 lot") : number(count) + QStringLiteral(" lots");
    if (count == 1) return QStringLiteral("دفعة واحدة");
    if (count == 2) return QStringLiteral("دفعتان");
    const QString shown = ltrIsolate(number(count));
    return count >= 3 && count <= 10 ? shown + QStringLiteral(" دفعات") : shown + QStringLiteral(" دفعة");
}

// The payload is copied out, because the pointer leads into `whole`, which ends with this call.
Json payloadOf(const HumanNotification& notification) {
    const Json whole = notification.toJson();
    const Json* payload = member(whole, "payload");
    return payload != nullptr && payload->is_object() ? *payload : Json::object();
}

// An empty string counts as a text and is returned as such; only a missing or non-string member
// gives none.
std::optional<QString> jsonText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

QString notificationTitle(const HumanNotification& notification) {
    const std::string& type = notification.type();
    // This title is built from the payload's total so that it can be worded in the user's
    // language. Without an integer total the code falls through to the notification's own title.
    if (type == "INVENTORY_NEAR_EXPIRY") {
        const Json payload = payloadOf(notification);
        const Json* total = member(payload, "total");
        if (total != nullptr && total->is_number_integer()) {
            const auto count = total->get<std::int64_t>();
            if (L::isArabic()) return lotsWords(count) + QStringLiteral(" تنتهي خلال شهرين");
            // The verb agrees with the count: 1 gives "1 lot expires within 2 months", 3 gives "3
            // lots expire within 2 months".
            return lotsWords(count) + QStringLiteral(" expire") + (count == 1 ? QStringLiteral("s") : QString()) +
                   QStringLiteral(" within 2 months");
        }
    }
    if (type == "INVENTORY_EXPIRY") {
        return L::tr(QStringLiteral("Expired stock written off"), QStringLiteral("شطب مخزون منتهي الصلاحية"));
    }
    return QString::fromStdString(notification.title());
}

// Works on the JSON form, since the entity type is read as a member. The kinds are upper case
// except "announcement", and the comparison is case-sensitive.
std::optional<QString> relatedKind(const Json& notification) {
    const std::optional<QString> type = jsonText(notification, "related_entity_type");
    if (!type) return std::nullopt;
    if (*type == QLatin1String("EXPIRY_WRITE_OFF")) return L::tr(QStringLiteral("Expiry write-off"), QStringLiteral("شطب منتهي الصلاحية"));
    if (*type == QLatin1String("STOCK_COUNT")) return L::tr(QStringLiteral("Count"), QStringLiteral("الجرد"));
    if (*type == QLatin1String("WASTE") || *type == QLatin1String("WASTE_DOCUMENT")) {
        return L::tr(QStringLiteral("Waste"), QStringLiteral("الهالك"));
    }
    if (*type == QLatin1String("RECALL")) return L::tr(QStringLiteral("Recall"), QStringLiteral("السحب"));
    if (*type == QLatin1String("TRANSFER")) return L::tr(QStringLiteral("Transfer"), QStringLiteral("التحويل"));
    if (*type == QLatin1String("ORDER")) return L::tr(QStringLiteral("Order"), QStringLiteral("الطلب"));
    if (*type == QLatin1String("announcement")) {
        return L::tr(QStringLiteral("Tovera announcement"), QStringLiteral("إعلان من توفيرا"));
    }
    return std::nullopt;
}

// The notification's type decides first, and the related entity is consulted only when no type
// matches. The JSON form is therefore built only for that last step.
std::optional<QString> notificationKind(const HumanNotification& notification) {
    const std::string& type = notification.type();
    if (type == "PLATFORM_ANNOUNCEMENT") return L::tr(QStringLiteral("Tovera announcement"), QStringLiteral("إعلان من توفيرا"));
    if (type == "PLATFORM_ISSUE" || type == "CATALOGUE_REQUEST") {
        return L::tr(QStringLiteral("Tovera support"), QStringLiteral("دعم توفيرا"));
    }
    if (type == "PHARMACY_FEATURES") return L::tr(QStringLiteral("Pharmacy configuration"), QStringLiteral("إعدادات الصيدلية"));
    if (type == "INVENTORY_NEAR_EXPIRY") return L::tr(QStringLiteral("Near expiry"), QStringLiteral("قرب انتهاء الصلاحية"));
    return relatedKind(notification.toJson());
}

// An unknown or empty severity is shown as information.
InboxChip severityWords(const std::string& severity) {
    if (severity == "CRITICAL") return {{QStringLiteral("Critical"), QStringLiteral("حرج")}, TvTone::error};
    if (severity == "WARNING") return {{QStringLiteral("Warning"), QStringLiteral("تحذير")}, TvTone::warn};
    return {{QStringLiteral("Information"), QStringLiteral("معلومة")}, TvTone::info};
}

// A state other than the two named here is shown as pending.
InboxChip deliveryWords(const std::string& deliveryState) {
    if (deliveryState == "DELIVERED") return {{QStringLiteral("Delivered"), QStringLiteral("سُلّم")}, TvTone::ok};
    if (deliveryState == "FAILED") return {{QStringLiteral("Failed"), QStringLiteral("فشل")}, TvTone::error};
    return {{QStringLiteral("Pending"), QStringLiteral("قيد الانتظار")}, TvTone::neutral};
}

// The last text also serves codes without a branch here, so a new code needs its own branch unless
// it too means that the list could not be refreshed.
QString inboxProblemText(const std::string& code) {
    if (code == "ACCESS_DENIED") {
        return L::tr(QStringLiteral("Inbox access is denied."), QStringLiteral("الوصول إلى صندوق الوارد مرفوض."));
    }
    if (code == "AUTHENTICATION_REQUIRED") {
        return L::tr(QStringLiteral("Sign in again to read your inbox."),
                     QStringLiteral("سجّل الدخول مجددًا لقراءة صندوق الوارد."));
    }
    if (code == "READ_UNKNOWN") {
        return L::tr(QStringLiteral("It is not confirmed that the message was marked as read. Check again before retrying."),
                     QStringLiteral("لم يتأكد تعليم الرسالة كمقروءة. تحقق مرة أخرى قبل إعادة المحاولة."));
    }
    if (code == "READ_STATE_UNVERIFIED") {
        return L::tr(QStringLiteral("The read mark could not be confirmed in the loaded list. Refresh the inbox to check."),
                     QStringLiteral("تعذر التأكد من علامة القراءة في القائمة المحملة. حدّث صندوق الوارد للتحقق."));
    }
    if (code == "READ_REFRESH_REQUIRED") {
        return L::tr(QStringLiteral("Marked as read. Refresh the inbox to see the latest list."),
                     QStringLiteral("تم التعليم كمقروءة. حدّث صندوق الوارد لرؤية أحدث قائمة."));
    }
    return L::tr(QStringLiteral("Unable to refresh the inbox. The messages shown are from the last load."),
                 QStringLiteral("تعذر تحديث صندوق الوارد. الرسائل الظاهرة من آخر تحميل."));
}

std::optional<QString> expiryText(const Json& lot) {
    const std::optional<QString> day = jsonText(lot, "effective_expiry_date");
    if (!day) return std::nullopt;
    // A missing precision compares unequal to "MONTH", so the full date is shown. Only that exact
    // value drops the day.
    const bool byMonth = jsonText(lot, "expiry_precision") == QStringLiteral("MONTH");
    const QString date = byMonth ? formatMonthYear(*day, L::isArabic()) : formatBusinessDate(*day, L::isArabic());
    return L::tr(QStringLiteral("expires "), QStringLiteral("تنتهي ")) + date;
}

// The fallback stands in for a missing or non-text name; an empty name is returned unchanged.
QString lotProductName(const Json& lot) {
    return jsonText(lot, "product_name")
        .value_or(L::tr(QStringLiteral("Medicine not in the catalogue"), QStringLiteral("دواء غير موجود في الدليل")));
}

}  // namespace tovera
