/*
 * Shows what is owed to each supplier, split by how late it is, and names the bills on hold. The
 * screen reads the report and then the due bills, and keeps both in an AgedBody, which lays them
 * out as cards on a phone and as a table otherwise. shownBuckets picks the columns once for each
 * reading; the table, the late lines on the cards and the credits note all follow that list, so
 * they agree. Its order matters, since agedLateLine skips the first entry and the cells are named
 * by position.
 */
#include "features/accounting/suppliers/aged_payables_screen.h"


#include <algorithm>

#include <QCoro/QCoroTask>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/reports/export_button.h"
#include "features/accounting/suppliers/payables_parts.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "protocol/core/business_days.h"
#include "protocol/core/calendar_months.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {

namespace accounting {

namespace {

// Negative amounts count as well, which the credits column needs because its amounts are shown
// below zero.
bool nonZero(const std::string& amount) { return units(qtext(amount)) != 0; }

QString totalWords() { return ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")); }

// The amounts come from aged alone; due serves only to find the bills on hold and their reasons.
struct AgedData {
    AgedPayables aged;
    BillsDue due;
};

// The reads run one after the other because the date sent with the second is worked out from the
// as-of date in the first answer. The api is taken by value so that it lives in the coroutine
// across both waits.
QCoro::Task<AgedData> readAged(CloudSuppliersApi api) {
    AgedData data;
    QCoro::Task<AgedPayables> aging = api.agedPayables();
    data.aged = co_await std::move(aging);
    QCoro::Task<BillsDue> dueing = api.billsDue(agedFar(data.aged.asOf));
    data.due = co_await std::move(dueing);
    co_return data;
}

// One reading of the report, laid out for the window's width.
class AgedBody {
public:
    // Copies all it needs from the reading, because build() can be called again long after data is
    // gone. The buckets hold pointers to members of AgedRow, not to amounts, so one list serves
    // each supplier row and the totals alike.
    AgedBody(const AccountingScope& scope, const AccountingLinks& links, const AgedData& data)
        : scope_(scope), links_(links), report_(data.aged), buckets_(shownBuckets(data.aged)), held_(heldBills(data.due)) {}

    // Makes new widgets on each call and keeps none of them, so the same reading can be laid out
    // again when the window crosses the phone width.
    QWidget* build(bool phone) const {
        std::vector<QWidget*> parts;
        if (phone) {
            // The second entry is null for a supplier without a held bill.
            for (const AgedRow& row : report_.rows) parts.push_back(column({card(row), holdLine(row.supplier.id)}, 4));
            // The totals are an AgedRow too, so the late line is worked out as for a supplier. The
            // card gets no opener, as there is no supplier page behind it.
            parts.push_back(payablesCard(QStringLiteral("aged-total-row"), totalWords(), agedLateLine(report_.totals, buckets_),
                                         cardAmount(money(report_.totals.total), true), {}));
            for (QWidget* note : notes()) parts.push_back(note);
            return column(parts, 8);
        }
        auto* panel = new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("Days past the due date"), QStringLiteral("الأيام بعد تاريخ الاستحقاق")),
                                       .subtitle = ToveraLanguage::tr(QStringLiteral("As of "), QStringLiteral("في ")) + day(qtext(report_.asOf)),
                                       .child = table(),
                                       .flush = true});
        panel->setObjectName(QStringLiteral("aged-panel"));
        parts.push_back(panel);
        for (QWidget* note : notes()) parts.push_back(note);
        // The table still shows its heading and total row when there are no suppliers; this note
        // explains why nothing stands between them.
        if (report_.rows.empty()) {
            parts.push_back(noteText(ToveraLanguage::tr(QStringLiteral("Nothing is owed to suppliers."), QStringLiteral("لا مستحقات للموردين.")),
                                     QStringLiteral("aged-none")));
        }
        return column(parts, 6);
    }

private:
    QString money(const std::string& amount) const { return accounting::money(scope_, qtext(amount)); }

    std::function<void()> opener(const std::string& supplierId) const {
        // Captures copies of the callback and the path rather than this, so a tap does not depend
        // on the AgedBody still being there.
        return [navigate = links_.navigate, path = QStringLiteral("/accounting/suppliers/s/") + qtext(supplierId)] { navigate(path); };
    }

    // Returns null when the supplier has no held bill; otherwise one line with all of them, such
    // as "On hold · A-17: wrong price · A-20: goods missing".
    QWidget* holdLine(const std::string& supplierId) const {
        const auto found = held_.find(supplierId);
        if (found == held_.end()) return nullptr;
        auto* line = new TextView(ToveraLanguage::tr(QStringLiteral("On hold · "), QStringLiteral("معلّقة · ")) + found->second.join(QStringLiteral(" · ")),
                                  {.size = 13, .color = toneRoles(TvTone::warn).foreground});
        line->setObjectName(QStringLiteral("aged-hold-") + qtext(supplierId));
        return line;
    }

    ListItemCard* card(const AgedRow& row) const {
        return payablesCard(QStringLiteral("aged-row-") + qtext(row.supplier.id), qtext(row.supplier.name), agedLateLine(row, buckets_),
                            cardAmount(money(row.total), true), opener(row.supplier.id));
    }

    // Each row needs one cell per column in the same order: supplier, the shown buckets, total.
    // With the five fixed buckets that makes seven cells. A change to the columns has to be made
    // in the supplier rows and the total row as well.
    QWidget* table() const {
        std::vector<TvColumn> columns{{ToveraLanguage::tr(QStringLiteral("Supplier"), QStringLiteral("المورد")), 300}};
        for (const AgedBucket& bucket : buckets_) columns.push_back({ToveraLanguage::tr(bucket.label), 130, true});
        columns.push_back({totalWords(), 160, true});
        std::vector<TvTableRow> rows;
        for (const AgedRow& row : report_.rows) {
            const QString id = qtext(row.supplier.id);
            std::vector<QWidget*> cells{column({payablesCell(qtext(row.supplier.name)), holdLine(row.supplier.id)}, 2)};
            for (std::size_t index = 0; index < buckets_.size(); ++index) {
                TextView* cell = payablesCell(money(row.*buckets_[index].amount), true);
                // The number is the position in the shown list, not a fixed bucket. Position 5 is
                // "No due date" when that column is shown, but "Credits not used" when only the
                // credits are.
                cell->setObjectName(QStringLiteral("aged-%1-%2").arg(id).arg(index));
                cells.push_back(cell);
            }
            cells.push_back(payablesCell(money(row.total), true));
            rows.push_back({.key = QStringLiteral("aged-row-") + id, .cells = std::move(cells), .onTap = opener(row.supplier.id)});
        }
        std::vector<QWidget*> totals{payablesCell(totalWords(), false, true)};
        for (const AgedBucket& bucket : buckets_) totals.push_back(payablesCell(money(report_.totals.*bucket.amount), true, true));
        TextView* total = payablesCell(money(report_.totals.total), true, true);
        total->setObjectName(QStringLiteral("aged-total"));
        totals.push_back(total);
        rows.push_back({.key = QStringLiteral("aged-total-row"), .cells = std::move(totals)});
        auto* shown = new TvTable(std::move(columns), std::move(rows));
        shown->setObjectName(QStringLiteral("aged-table"));
        return shown;
    }

    // Each note appears only when the report gives cause for it, in the same order for both
    // layouts.
    std::vector<QWidget*> notes() const {
        std::vector<QWidget*> notes;
        if (report_.basisOf("daysLate")) {
            notes.push_back(noteText(
                ToveraLanguage::tr(QStringLiteral("Late = as-of date minus the due date (bill date + the supplier's payment days). A supplier "
                                                  "with no payment days has no due date: never overdue."),
                                   QStringLiteral("التأخير = تاريخ التقرير ناقص تاريخ الاستحقاق (تاريخ الفاتورة + أيام سداد المورد). المورد بلا "
                                                  "أيام سداد ليس لفواتيره تاريخ استحقاق: لا تتأخر.")),
                QStringLiteral("aged-note-late")));
        }
        // Looks for the column by its member pointer instead of testing the total again, so the
        // note appears exactly when the column does.
        if (std::ranges::any_of(buckets_, [](const AgedBucket& bucket) { return bucket.amount == &AgedRow::creditsNotUsed; })) {
            notes.push_back(noteText(
                ToveraLanguage::tr(QStringLiteral("Credits not used: supplier returns and advances less what was used or refunded, shown negative."),
                                   QStringLiteral("الدائن غير المستخدم: المرتجعات والدفعات المقدمة ناقص المستخدم أو المسترد، تظهر بالسالب.")),
                QStringLiteral("aged-note-credits")));
        }
        // An absent difference and a zero one are treated alike: there is nothing to explain.
        if (report_.ledgerDifference && nonZero(*report_.ledgerDifference)) {
            notes.push_back(noteText(
                ToveraLanguage::tr(QStringLiteral("The books differ by %1: a line on the supplier accounts that is no bill, payment or credit note."),
                                   QStringLiteral("الدفاتر تختلف بمقدار %1: سطر على حسابات الموردين ليس فاتورة أو دفعة أو إشعار دائن."))
                    .arg(money(*report_.ledgerDifference)),
                QStringLiteral("aged-note-books")));
        }
        return notes;
    }

    AccountingScope scope_;
    AccountingLinks links_;
    AgedPayables report_;
    std::vector<AgedBucket> buckets_;
    std::map<std::string, QStringList> held_;
};

}  // namespace

// The first five buckets are always there, even at zero, and "Not due" has to stay first. The last
// two are added only when their total over all suppliers is not zero. The totals decide, not the
// single rows, so every supplier has the same columns.
std::vector<AgedBucket> shownBuckets(const AgedPayables& report) {
    std::vector<AgedBucket> buckets{{{QStringLiteral("Not due"), QStringLiteral("غير مستحق")}, &AgedRow::notDue},
                                    {{QStringLiteral("1–30 days late"), QStringLiteral("متأخر 1–30 يومًا")}, &AgedRow::d1_30},
                                    {{QStringLiteral("31–60"), QStringLiteral("31–60")}, &AgedRow::d31_60},
                                    {{QStringLiteral("61–90"), QStringLiteral("61–90")}, &AgedRow::d61_90},
                                    {{QStringLiteral("Over 90"), QStringLiteral("أكثر من 90")}, &AgedRow::over90}};
    if (nonZero(report.totals.noDueDate)) {
        buckets.push_back({{QStringLiteral("No due date"), QStringLiteral("بلا استحقاق")}, &AgedRow::noDueDate});
    }
    if (nonZero(report.totals.creditsNotUsed)) {
        buckets.push_back({{QStringLiteral("Credits not used"), QStringLiteral("دائن غير مستخدم")}, &AgedRow::creditsNotUsed});
    }
    return buckets;
}

// Starts at 1 to leave out "Not due". A row with 100 not due, 50 in 1–30 and 20 over 90 lists only
// the 50 and the 20, each after its label. The optional buckets are listed as well when shown.
// "Not due" is also the answer for a row whose amounts are all zero.
QString agedLateLine(const AgedRow& row, const std::vector<AgedBucket>& buckets) {
    QStringList parts;
    for (std::size_t index = 1; index < buckets.size(); ++index) {
        const std::string& amount = row.*buckets[index].amount;
        if (nonZero(amount)) parts.push_back(ToveraLanguage::tr(buckets[index].label) + QStringLiteral(": ") + accountingAmount(qtext(amount)));
    }
    if (parts.isEmpty()) return ToveraLanguage::tr(QStringLiteral("Not due"), QStringLiteral("غير مستحق"));
    return parts.join(QStringLiteral(" · "));
}

// Groups the held bills by supplier id. A supplier gets an entry only through a bill with a hold
// reason, so no list is empty and holdLine can take a missing entry to mean nothing is held. The
// bill is named by its invoice number, or by its own number when it has none.
std::map<std::string, QStringList> heldBills(const BillsDue& due) {
    std::map<std::string, QStringList> held;
    for (const DueBill& bill : due.items) {
        if (!bill.holdReason) continue;
        held[bill.supplier.id].push_back(qtext(bill.invoiceNumber.value_or(bill.number)) + QStringLiteral(": ") + qtext(*bill.holdReason));
    }
    return held;
}

// Gives the date a year after the as-of date, for the due bills read. An as-of date that
// calendarDate rejects with an exception is replaced by today, so the report still opens.
std::string agedFar(const std::string& asOf) {
    std::string from;
    try {
        from = calendarDate(asOf);
    } catch (const std::exception&) {
        from = todayIso();
    }
    // The text after "YYYY-" is the month and day. A leap day has no match twelve months on, so a
    // day is added: where plusMonths stops at the month's end, 2024-02-29 gives 2025-02-28 and
    // then 2025-03-01.
    if (from.substr(5) == "02-29") return plusDays(plusMonths(from, 12), 1);
    return plusMonths(from, 12);
}

}  // namespace accounting

AgedPayablesScreen::AgedPayablesScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent)
    : QWidget(parent) {
    using namespace accounting;
    // The date in the file name is the day the screen was opened, which can differ from the
    // report's as-of date.
    auto* exporter = new ExportButton(scope, {.reportKey = QStringLiteral("aged-payables"),
                                              .fileName = QStringLiteral("Aged payables ") + qtext(todayIso())});
    LoadedBody* body = loaded<AgedData>(
        [scope]() { return readAged(suppliersApiOf(scope)); },
        [scope, links](const AgedData& data, LoadedBody::Reload) -> QWidget* {
            // The AgedBody is made once per reading and kept inside the switch's callback, so a
            // change of width lays out the same figures without reading them again.
            return new banks::PhoneSwitch([shown = AgedBody(scope, links, data)](bool phone) { return shown.build(phone); });
        });
    // The export button sits beside the loaded body, not in it, so a new reading does not replace
    // it.
    banks::holdPage(this, new AccountingPage(
        scope, {.title = ToveraLanguage::tr(QStringLiteral("Aged payables"), QStringLiteral("أعمار مستحقات الموردين")),
                .subtitle = ToveraLanguage::tr(QStringLiteral("Days past each bill's due date (bill date + the supplier's terms). Every bill "
                                                              "counts, from receipts or added by hand."),
                                               QStringLiteral("الأيام بعد تاريخ استحقاق كل فاتورة (تاريخ الفاتورة + شروط المورد). كل "
                                                              "الفواتير تُحسب، من الاستلام أو المضافة يدويًا.")),
                .titleKey = QStringLiteral("aged-title"),
                .children = {exporter, body}}));
}

}  // namespace tovera
