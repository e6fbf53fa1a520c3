/*
 * Turns the text codes of a write-off record into the English and Arabic words the page shows, and
 * tells which records a filter keeps. The filter table is the only thing held between calls; the
 * other functions work from their arguments alone. Codes are compared exactly, letter case
 * included, and a code that no branch names falls through to the function's last return, so an
 * unknown code still gets words.
 */
#include "features/write_offs/write_off_words.h"

#include "main_runtime/waste/write_off_log.h"
#include "ui/counted_words.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Built on the first call and then shared, so callers may hold the reference. Each kind is a view
// of a string literal, which lives as long as the program.
const std::array<WriteOffFilterInfo, 4>& writeOffFilters() {
    static const std::array<WriteOffFilterInfo, 4> filters{{
        {WriteOffFilter::all, QStringLiteral("write-offs-filter-all"), {QStringLiteral("All"), QStringLiteral("الكل")}, {}},
        {WriteOffFilter::byHand, QStringLiteral("write-offs-filter-by-hand"),
         {QStringLiteral("By hand"), QStringLiteral("يدوي")}, "EXPIRY_MANUAL"},
        {WriteOffFilter::sweep, QStringLiteral("write-offs-filter-sweep"),
         {QStringLiteral("Sweep"), QStringLiteral("مسح دوري")}, "EXPIRY_SWEEP"},
        {WriteOffFilter::supplier, QStringLiteral("write-offs-filter-supplier"),
         {QStringLiteral("Supplier return"), QStringLiteral("مرتجع مورد")}, "SUPPLIER_RETURN"},
    }};
    return filters;
}

// The first row with this filter decides. byHand keeps "EXPIRY_MANUAL" and drops "EXPIRY_SWEEP",
// while the row of `all` has no kind and so keeps even kinds the table doesn't know. A filter
// without a row keeps nothing.
bool writeOffFilterKeeps(WriteOffFilter filter, std::string_view kind) {
    for (const WriteOffFilterInfo& info : writeOffFilters()) {
        if (info.filter == filter) return info.kind.empty() || info.kind == kind;
    }
    return false;
}

Words writeOffTitle(const WriteOffRecord& record) {
    if (record.kind() == "EXPIRY_MANUAL") {
        return {QStringLiteral("Expiry write-off (by hand)"), QStringLiteral("شطب انتهاء (يدوي)")};
    }
    if (record.kind() == "EXPIRY_SWEEP") {
        return {QStringLiteral("Expiry write-off (sweep)"), QStringLiteral("شطب انتهاء (مسح دوري)")};
    }
    // Reached by every kind but the two expiry ones, not just by "SUPPLIER_RETURN".
    Words title{QStringLiteral("Supplier return"), QStringLiteral("مرتجع مورد")};
    // The number is optional: with "R-7" the title reads "Supplier return R-7", without one it
    // stays "Supplier return". The Arabic title isolates it, so that right-to-left text around it
    // doesn't reorder its parts.
    if (record.returnNumber()) {
        title.en += QLatin1Char(' ') + q(*record.returnNumber());
        title.ar += QLatin1Char(' ') + ltrIsolate(q(*record.returnNumber()));
    }
    return title;
}

Words writeOffResult(const WriteOffRecord& record) {
    // Only the two declined results below use this quantity; a record without one reads as 0
    // there.
    const QString shown = displayDecimal(q(record.available().value_or("0")), 0);
    const std::string result = record.result().value_or("");
    if (result == "WRITTEN_OFF") return {QStringLiteral("Written off"), QStringLiteral("مشطوب")};
    if (result == "NOTHING_TO_WRITE_OFF") {
        return {QStringLiteral("Nothing left to write off"), QStringLiteral("لم يبق شيء للشطب")};
    }
    if (result == "NOT_ENOUGH_STOCK") {
        return {QStringLiteral("Not written off: only ") + shown + QStringLiteral(" base units available"),
                QStringLiteral("لم يتم الشطب: المتاح ") + ltrIsolate(shown) + QStringLiteral(" وحدة أساسية فقط")};
    }
    if (result == "RETURNED") return {QStringLiteral("Returned to the supplier"), QStringLiteral("أُعيد إلى المورد")};
    if (result == "NOT_ENOUGH_IN_QUARANTINE") {
        return {QStringLiteral("Not returned: only ") + shown + QStringLiteral(" base units in quarantine"),
                QStringLiteral("لم يتم الإرجاع: في الحجر ") + ltrIsolate(shown) + QStringLiteral(" وحدة أساسية فقط")};
    }
    // A record that has no result yet ends here, and so does a result code not named above.
    return {QStringLiteral("Main will apply this at the next sync"),
            QStringLiteral("ستطبقه المحطة الرئيسية في المزامنة التالية")};
}

WriteOffStatusWords writeOffStatus(std::string_view status) {
    if (status == "WAITING_FOR_SYNC") {
        return {{QStringLiteral("Waiting for the next sync"), QStringLiteral("بانتظار المزامنة التالية")}, TvTone::warn};
    }
    if (status == "WAITING_TO_SEND") {
        return {{QStringLiteral("Waiting to send to the server"), QStringLiteral("بانتظار الإرسال إلى الخادم")},
                TvTone::warn};
    }
    if (status == "SENT") return {{QStringLiteral("Sent to the server"), QStringLiteral("أُرسل إلى الخادم")}, TvTone::info};
    if (status == "CONFIRMED") {
        return {{QStringLiteral("Confirmed by the server"), QStringLiteral("أكده الخادم")}, TvTone::ok};
    }
    // Any other status is shown as an error rather than passed over, so a new status needs its own
    // branch above to read as something milder.
    return {{QStringLiteral("Needs attention: run sync from the Main screen"),
             QStringLiteral("يحتاج متابعة: شغّل المزامنة من شاشة المحطة الرئيسية")},
            TvTone::error};
}

QString writeOffEntries(int count) {
    return counted(count, {QStringLiteral("1 entry"), QStringLiteral("%1 entries")},
                   {QStringLiteral("سجل واحد"), QStringLiteral("سجلان"), QStringLiteral("\u2066%1\u2069 سجلات"),
                    QStringLiteral("\u2066%1\u2069 سجلاً"), QStringLiteral("\u2066%1\u2069 سجل")});
}

}  // namespace tovera
