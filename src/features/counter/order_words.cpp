/*
 * Turns an order state into its word in the language in force, with the same unknown-state words
 * for no state and for a value that matches no case.
 */
#include "features/counter/order_words.h"

#include "ui/tovera_language.h"

namespace tovera {

QString orderStateWord(const std::optional<OrderState>& status) {
    if (!status) return ToveraLanguage::tr(QStringLiteral("Unknown state"), QStringLiteral("حالة غير معروفة"));
    // There is no default case, so a compiler that checks switches over enums can point out a new
    // state that has no word yet.
    switch (*status) {
        case OrderState::open: return ToveraLanguage::tr(QStringLiteral("Open"), QStringLiteral("مفتوح"));
        case OrderState::approved: return ToveraLanguage::tr(QStringLiteral("Approved"), QStringLiteral("معتمد"));
        case OrderState::paymentPending:
            return ToveraLanguage::tr(QStringLiteral("Payment recorded"), QStringLiteral("الدفع مسجل"));
        case OrderState::closed: return ToveraLanguage::tr(QStringLiteral("Closed"), QStringLiteral("مغلق"));
        case OrderState::returnedPartially:
            return ToveraLanguage::tr(QStringLiteral("Partially returned"), QStringLiteral("مرتجع جزئيًا"));
        case OrderState::returnedFully:
            return ToveraLanguage::tr(QStringLiteral("Fully returned"), QStringLiteral("مرتجع كامل"));
        case OrderState::declined: return ToveraLanguage::tr(QStringLiteral("Declined"), QStringLiteral("مرفوض"));
    }
    // Reached only by a value outside the listed states, such as a number cast to the enum.
    return ToveraLanguage::tr(QStringLiteral("Unknown state"), QStringLiteral("حالة غير معروفة"));
}

}  // namespace tovera
