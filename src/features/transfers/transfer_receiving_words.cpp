/*
 * Turns the JSON lines, receipts and view data of a transfer into display text, small yes or no
 * answers and the id a load needs, without keeping any state. Remaining quantities are read
 * through units(), which gives a scaled integer or nothing, so a malformed one shows as a dash in
 * amount() and counts as nothing left in receivable() and statusWords(). The wording functions map
 * codes and states to English or Arabic and end in a fallback for values they do not list.
 */
#include "features/transfers/transfer_receiving_words.h"

#include <algorithm>

#include "features/receiving/receiving_line_rules.h"
#include "features/receiving/receiving_page_parts.h"
#include "main_runtime/catalogue/unit_amounts.h"
#include "main_runtime/transfers/transfer_receiving_records.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/counted_words.h"
#include "ui/tovera_language.h"

namespace tovera::transfer_receiving {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

struct Reason {
    const char* code;
    const char* english;
    const char* arabic;
};

// A code without a row here gets the Full Sync advice at the end of reason(), so a new code needs
// its own row unless that advice fits it.
const Reason kReasons[] = {
    {"SOURCE_BATCH_UNAVAILABLE", "The batch sent for this line is not known yet. It cannot be received yet.",
     "تشغيلة الفرع المرسل غير معروفة بعد. لا يمكن استلام هذا السطر بعد."},
    {"INITIAL_MONTH_UNSUPPORTED",
     "This medicine is new to this branch and its expiry has only a month and year, which Main cannot take for a "
     "first receipt yet.",
     "هذا الدواء جديد على هذا الفرع وانتهاؤه بالشهر والسنة فقط، ولا تقبل المحطة الرئيسية ذلك في أول استلام بعد."},
    {"TRANSFER_NOT_RECEIVABLE", "This transfer must be dispatched to this branch before receipt.",
     "يجب إرسال هذا التحويل إلى هذا الفرع قبل الاستلام."},
    {"MAIN_BLOCKED", "Main cannot receive right now. Open sync to finish the sync, the new day or the Count first.",
     "لا يمكن للمحطة الرئيسية الاستلام الآن. افتح المزامنة لإكمال المزامنة أو اليوم الجديد أو الجرد أولًا."},
};

}  // namespace

// The value must be a JSON string: a JSON number gives none instead of being converted, which
// keeps floating point out of quantities. "2.5" becomes 2500000. A FormatException turns into
// none; other exceptions pass through to the caller.
std::optional<BigInteger> units(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    try {
        return ExactDecimal::parseUnits(value.get<std::string>(), Quantity::kScale, Quantity::kDigits);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

QString amount(const Json& value) {
    const std::optional<BigInteger> read = units(value);
    return read ? receiving::quanta(*read) : QStringLiteral("—");
}

// A cost that is not text is left out together with its separator, while the expiry always adds a
// part, so without a cost the result is the expiry words alone. The cost is isolated so its digits
// and point keep their order inside Arabic text.
QString costExpiry(const Json& cost, const Json& expiry) {
    QStringList parts;
    if (cost.is_string()) parts.push_back(ltrIsolate(displayDecimal(q(cost.get<std::string>()))));
    parts.push_back(expiryWords(expiry.is_string() ? std::optional(q(expiry.get<std::string>())) : std::nullopt));
    return parts.join(QStringLiteral(" · "));
}

QString branch(const std::string& name, bool here) {
    if (!isBlank(name)) return q(name);
    return here ? ToveraLanguage::tr("This branch", "هذا الفرع") : ToveraLanguage::tr("Another branch", "فرع آخر");
}

QWidget* raw(const QString& text) {
    auto* shown = new TextView(text, TvTextStyle{14});
    // The direction is pinned left to right even on an Arabic page, so the side has to be picked
    // from the language in the next step.
    shown->setLayoutDirection(Qt::LeftToRight);
    shown->setAlignment(ToveraLanguage::isArabic() ? Qt::AlignRight : Qt::AlignLeft);
    return shown;
}

QString reason(const std::string& code) {
    for (const Reason& known : kReasons) {
        if (code == known.code) return ToveraLanguage::tr(QString::fromUtf8(known.english), QString::fromUtf8(known.arabic));
    }
    // Reached for any code that has no row in kReasons.
    return ToveraLanguage::tr(
        "Main does not have this medicine or batch yet. Run Full Sync on the Sync page, then try again.",
        "لا تملك المحطة الرئيسية هذا الدواء أو التشغيلة بعد. شغّل المزامنة الكاملة من صفحة المزامنة ثم حاول مجددًا.");
}

// An absent state equals none of the compared texts, so it reads as waiting, as does a state not
// listed here.
QString syncWords(const std::optional<std::string>& syncState) {
    if (syncState == "incorporated" || syncState == "applied") return ToveraLanguage::tr("Synced", "تمت المزامنة");
    if (syncState == "rejected") return ToveraLanguage::tr("Sync refused", "رُفضت المزامنة");
    return ToveraLanguage::tr("Waiting to sync", "بانتظار المزامنة");
}

// An empty list gives false. A receipt in any state other than the two applied ones counts as
// waiting, and that includes "rejected".
bool waitingToApply(const std::vector<Json>& receipts) {
    return std::any_of(receipts.begin(), receipts.end(), [](const Json& receipt) {
        return !memberIs(receipt, "sync_state", "incorporated") && !memberIs(receipt, "sync_state", "applied");
    });
}

QString unitName(const Json& line) {
    if (const std::optional<TransferUnit> unit = TransferUnit::of(line)) return q(unit->name());
    return ToveraLanguage::tr("Base units", "وحدات أساسية");
}

// Without a unit, units() serves as a check alone: the text from typedDecimal() is returned as it
// is, not rebuilt from the parsed number.
std::optional<std::string> baseQuantity(const std::optional<TransferUnit>& unit, const QString& typed) {
    const std::string text = typedDecimal(typed.toStdString());
    if (unit) return unit->toBase(text);
    if (!units(Json(text))) return std::nullopt;
    return text;
}

// Any text under "blocked" stops the line, whatever it says. A remaining quantity that is missing
// or unreadable counts as zero, so such a line takes nothing.
bool receivable(const TransferReceivingView& view, const Json& line) {
    if (view.blocked || textMember(line, "blocked") != nullptr) return false;
    return units(memberOrNull(line, "remaining_quantity")).value_or(0) > 0;
}

std::optional<QString> statusWords(const TransferReceivingView& view) {
    if (view.status != "IN_TRANSIT" && view.status != "PARTIALLY_RECEIVED") return std::nullopt;
    const QString word = view.status == "IN_TRANSIT" ? ToveraLanguage::tr("Dispatched", "مُرسل")
                                                     : ToveraLanguage::tr("Partially received", "مستلم جزئيًا");
    // Counts lines that still have something open, not quantities. With remaining quantities "0",
    // "2" and "1.5" on a partially received transfer the result reads "Partially received · 2 of 3
    // lines remaining".
    const auto left = std::count_if(view.lines.begin(), view.lines.end(), [](const Json& line) {
        return units(memberOrNull(line, "remaining_quantity")).value_or(0) > 0;
    });
    // The open count is written into each form beforehand, leaving %1 free for the total that
    // picks the form.
    const QString n = QString::number(left);
    // The words agree with the count of all lines: "1 of 1 line remaining", "متبقٍ 1 من سطر واحد".
    const QString of = counted(static_cast<std::int64_t>(view.lines.size()),
                               {n + QStringLiteral(" of 1 line remaining"), n + QStringLiteral(" of %1 lines remaining")},
                               {QStringLiteral("متبقٍ ") + n + QStringLiteral(" من سطر واحد"),
                                QStringLiteral("متبقٍ ") + n + QStringLiteral(" من سطرين"),
                                QStringLiteral("متبقٍ ") + n + QStringLiteral(" من %1 أسطر"),
                                QStringLiteral("متبقٍ ") + n + QStringLiteral(" من %1 سطرًا"),
                                QStringLiteral("متبقٍ ") + n + QStringLiteral(" من %1 سطر")});
    return word + QStringLiteral(" · ") + of;
}

std::optional<std::string> transferToLoad(const QString& typed, const std::optional<std::string>& selected,
                                          const std::optional<std::vector<IncomingTransfer>>& incoming) {
    // A chosen transfer wins over typed text, so the selection has to be empty before a typed
    // number can take effect.
    if (selected) return selected;
    const std::string text(trimWhiteSpace(typed.toStdString()));
    if (text.empty()) return std::nullopt;
    if (incoming) {
        const QString wanted = q(text).toUpper();
        for (const IncomingTransfer& transfer : *incoming) {
            if (q(transfer.number).toUpper() == wanted) return transfer.id;
        }
    }
    // Checked after the list, so a typed id still works when the list has not been read or does
    // not hold that transfer.
    if (isUuidText(text)) return text;
    return std::nullopt;
}

}  // namespace tovera::transfer_receiving
