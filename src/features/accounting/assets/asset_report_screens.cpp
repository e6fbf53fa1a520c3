/*
 * Builds two report pages on fixed assets, the register on a day and the depreciation of a period,
 * and the table of keys that creates them. Each screen hands its key and title to start; filters
 * turns the picked values into a query, content lays the parsed report out as table rows, and slip
 * makes a shorter list from the same record. Amounts, totals and ledger differences are shown as
 * the report gives them; the number of charges per asset is the one figure counted here. The
 * register also reads the chart of accounts and the asset types, and a failure of the types, or of
 * the chart while online, does not stop the report.
 */
#include "features/accounting/assets/asset_report_screens.h"

#include <QPointer>

#include <algorithm>

#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/journal/journal_parts.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/reports/reports_api.h"
#include "protocol/core/failure_log.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::assets {

namespace {

using accounting::RRow;
using accounting::ReportTable;
// A constant pointer to reportWords: the English text goes first and the Arabic second in the
// calls below.
constexpr auto bilingual = accounting::reportWords;
constexpr std::string_view kLogTag = "asset_reports";

QString totalWords() { return bilingual("Total", "الإجمالي"); }
QString numberAndName(const std::string& number, const std::string& name) {
    return accounting::text(number) + u' ' + accounting::text(name);
}
// The path is built now and both captures are copies, so the returned function does not depend on
// the links or the row it was made from. With no navigate function set, a tap does nothing.
std::function<void()> opener(const AccountingLinks& links, const std::string& id) {
    return [navigate = links.navigate, path = assetPagePath(id)] {
        if (navigate) navigate(path);
    };
}
QString businessDay(const std::string& day) { return formatBusinessDate(accounting::text(day), ToveraLanguage::isArabic()); }

// The words of an entry's kind as the journal names it; a kind it does not know as sent.
QString entryKindWords(const std::string& kind) {
    // Brings the kind to the form of the journal's codes, upper case with underscores: "opening
    // balance" becomes "OPENING_BALANCE". Only the lookup uses this form; an unknown kind is shown
    // with its own spelling.
    std::string code = QString::fromStdString(kind).toUpper().toStdString();
    std::ranges::replace(code, ' ', '_');
    // Must stay a reference. The test below compares addresses, and a copy would have an address
    // of its own, so an unknown kind would no longer be recognised as one.
    const SourceKind& known = sourceKindOf(code);
    // The journal's fallback is one shared record.
    if (&known == &sourceKindOf(std::string())) return accounting::text(kind);
    return ToveraLanguage::tr(known.label);
}

}  // namespace

AssetRegisterScreen::AssetRegisterScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    // The load function can outlive the page, since it waits on the network. The QPointer turns
    // null when the page is destroyed, which a captured "this" could not show.
    const QPointer<AssetRegisterScreen> self(this);
    start({.reportKey = QStringLiteral("fixed-asset-register"),
           .title = bilingual("Fixed asset register", "سجل الأصول الثابتة"),
           .load = [self](accounting::CloudReportsApi api) -> QCoro::Task<std::any> {
               const CloudFixedAssetsApi assets = fixedAssetsApiOf(self->scope());
               // Copied before the first wait, so the report is read with the filters that were
               // set when this load began, even if the user picks others while the chart is on its
               // way.
               const AccountingQuery query = self->query_;
               if (!self->chartAsked_) {
                   // Set before the wait, not after it: a second load that starts meanwhile skips
                   // the chart instead of asking again. It also means one attempt per screen,
                   // whether that attempt succeeds or fails.
                   self->chartAsked_ = true;
                   try {
                       QCoro::Task<std::vector<AccountNode>> reading = assets.accounts();
                       std::vector<AccountNode> chart = co_await std::move(reading);
                       if (self) self->chart_ = std::move(chart);
                   } catch (const AccountingFailure& failure) {
                       // Offline, the register's own read would fail too: the report says so instead.
                       if (failure.kind() == AccountingFailure::Kind::offline) throw;
                       // The chart only improves the account texts, so any other failure is logged
                       // and the register is still read below.
                       logFailure(kLogTag, failure);
                   } catch (const std::exception& error) {
                       logFailure(kLogTag, error);
                   }
               }
               QCoro::Task<Json> reading = api.read("fixed-asset-register", query);
               // The any holds a RegisterReport, the record type this screen gives to
               // RecordReport; another type here would not match what content and slip take.
               co_return std::any(RegisterReport::fromJson(co_await std::move(reading)));
           }});
}

// Fills the type picker's list in the background. A failed read leaves the list empty and clears
// the reading flag, so the next typePicker call tries again.
QCoro::Task<void> AssetRegisterScreen::readTypes() {
    const QPointer<AssetRegisterScreen> self(this);
    readingTypes_ = true;
    std::vector<AssetType> types;
    try {
        QCoro::Task<std::vector<AssetType>> reading = fixedAssetsApiOf(scope_).types();
        types = co_await std::move(reading);
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
    }
    // The page may have been closed during the wait, so no member may be touched before this test.
    if (!self) co_return;
    readingTypes_ = false;
    types_ = std::move(types);
    // Refilters only when there is something new to offer. With an empty answer a rebuild of the
    // picker would find types_ empty, start another read and could go on like that without end.
    if (!types_.empty() && body_ != nullptr) refilter();
}

QWidget* AssetRegisterScreen::typePicker() {
    // The first call starts the read and goes on with what types_ holds, so the picker at first
    // offers "All types" alone. The task is dropped on purpose of the flow here: a QCoro task runs
    // on without its handle, and readTypes catches its own standard exceptions.
    if (types_.empty() && !readingTypes_) static_cast<void>(readTypes());
    std::vector<std::pair<QString, QString>> choices{{QString(), bilingual("All types", "كل الأنواع")}};
    for (const AssetType& type : types_) choices.emplace_back(accounting::text(type.id), accounting::text(type.label(ToveraLanguage::isArabic())));
    return accounting::sized(accounting::choicePick(accounting::text(typeId_.value_or("")), std::move(choices),
                                                    [this](const QString& chosen) {
                                                        // "All types" has an empty id, which is stored as no
                                                        // value, so the query gets no type rather than an
                                                        // empty one.
                                                        typeId_ = chosen.isEmpty() ? std::nullopt : std::optional(chosen.toStdString());
                                                        refilter();
                                                    },
                                                    QStringLiteral("report-type")),
                             200);
}

// Besides describing the page's filters this has a side effect: it refreshes query_, which the
// load function copies. The pickers' callbacks therefore store the new value first and call
// refilter after it; the other way round the old value would be used.
accounting::ReportFilters AssetRegisterScreen::filters() {
    QWidget* asOf = accounting::sized(accounting::asOfPick(scope_, today_, asOf_,
                                                           [this](const QString& day) {
                                                               asOf_ = day;
                                                               refilter();
                                                           }),
                                      220);
    query_ = accounting::cleanQuery({{"on", asOf_.toStdString()}, {"branchId", branchId_}, {"typeId", typeId_}});
    return {.pickers = {asOf, branchPicker(), typePicker()},
            .query = query_,
            .subtitle = bilingual("Cost, accumulated depreciation and book value on a date", "التكلفة ومجمع الإهلاك والقيمة الدفترية في تاريخ"),
            .fileName = accounting::reportFileName(QStringLiteral("Fixed asset register"), asOf_)};
}

// Puts three kinds of rows in one table: the assets, then one row per account, then the total. All
// have six cells to match the six columns, with empty texts where a column does not apply.
QWidget* AssetRegisterScreen::content(const RegisterReport& report) {
    const bool arabic = ToveraLanguage::isArabic();
    std::vector<RRow> rows;
    for (const RegisterRow& row : report.rows) {
        // The Arabic name is used only in Arabic and only when it is not empty; otherwise the
        // plain type name, or nothing. The two branches differ, one a stored string and one a
        // temporary, so the result is a temporary that the const reference keeps alive for this
        // pass.
        const std::string& typeName = arabic && row.typeNameAr && !row.typeNameAr->empty() ? *row.typeNameAr : row.typeName.value_or("");
        rows.push_back({.cells = {numberAndName(row.number, row.name), accounting::text(typeName), businessDay(row.purchaseDate),
                                  cash(row.cost), cash(row.accumulated), cash(row.bookValue)},
                        .key = QStringLiteral("register-row-") + accounting::text(row.id),
                        .onTap = opener(links_, row.id),
                        .note = serverText(accounting::text(row.accumulatedBasis))});
    }
    for (const RegisterAccountTotal& account : report.accounts) {
        // The ledger balance stands in the Cost column, while the register's own amount and the
        // difference go to the note. For a ledger of 1,000 and a register of 900 the cell reads
        // 1,000 and the note carries the 900 with the difference the report sent.
        rows.push_back({.cells = {accountText(chart_, account.code, account.name), bilingual("ledger balance", "رصيد الأستاذ"), QString(),
                                  cash(account.ledger), QString(), QString()},
                        .note = bilingual("Register %1 · difference %2", "السجل %1 · الفرق %2")
                                    .arg(accountingAmount(accounting::text(account.registerAmount)),
                                         accountingAmount(accounting::text(account.difference)))});
    }
    rows.push_back({.cells = {totalWords(), QString(), QString(), cash(report.cost), cash(report.accumulated), cash(report.bookValue)},
                    .key = QStringLiteral("register-total"),
                    .total = true,
                    .note = serverText(accounting::text(report.totalsBasis))});
    auto* table = new ReportTable({.columns = {{bilingual("Asset", "الأصل"), 340},
                                               {bilingual("Type", "النوع"), 190},
                                               {bilingual("Bought", "تاريخ الشراء"), 120},
                                               {bilingual("Cost", "التكلفة"), 150, true},
                                               {bilingual("Accumulated", "المجمع"), 150, true},
                                               {bilingual("Book value", "القيمة الدفترية"), 150, true}},
                                   .rows = std::move(rows),
                                   .emptyText = bilingual("No asset was in the books on this date.", "لم يكن هناك أصل في الدفاتر في هذا التاريخ."),
                                   .notes = {serverText(accounting::text(report.basis))}});
    table->setObjectName(QStringLiteral("register-table"));
    // The difference comes from the report; it is not worked out from the rows above, so a change
    // to the rows does not change this check.
    std::vector<QWidget*> blocks{table, accounting::booksCheck(scope_, accounting::text(report.ledgerDifference),
                                                               serverText(accounting::text(report.ledgerDifferenceBasis)),
                                                               bilingual("Equals 12xx − 1290 in the ledger", "يساوي 12xx − 1290 في الأستاذ"))};
    // The second table and its gap appear only when there are such entries. It has no date column,
    // so the entry's date goes into the row's note.
    if (!report.ledgerEntries.empty()) {
        std::vector<RRow> entries;
        for (const RegisterLedgerEntry& entry : report.ledgerEntries) {
            entries.push_back({.cells = {accounting::text(entry.entryNumber), entryKindWords(entry.kind),
                                         accountText(chart_, entry.account, entry.accountName), cash(entry.amount)},
                               .note = businessDay(entry.date)});
        }
        blocks.push_back(accounting::blockGap());
        blocks.push_back(new ReportTable({.columns = {{bilingual("Entry", "القيد"), 200},
                                                      {bilingual("Kind", "النوع"), 220},
                                                      {bilingual("Account", "الحساب"), 260},
                                                      {bilingual("Amount", "المبلغ"), 150, true}},
                                          .rows = std::move(entries),
                                          .title = bilingual("Entries no fixed asset posted", "قيود لم يسجلها أصل ثابت")}));
    }
    return accounting::reportColumn(blocks);
}

// Assets with their book values and the total book value; the account rows and the entries without
// an asset are left out.
accounting::ReportBody::SlipRows AssetRegisterScreen::slip(const RegisterReport& report) const {
    accounting::ReportBody::SlipRows rows;
    for (const RegisterRow& row : report.rows) rows.emplace_back(numberAndName(row.number, row.name), cash(row.bookValue));
    rows.emplace_back(bilingual("Book value", "القيمة الدفترية"), cash(report.bookValue));
    return rows;
}

// No load function is given here, unlike in the register: content uses neither the chart of
// accounts nor the type list. The period is set before start because filters reads it. With today
// as 2025-03-14 the period runs from 2025-01-01 to 2025-03-14, which needs a date text that begins
// with a four-digit year.
DepreciationReportScreen::DepreciationReportScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    // From the first of this year to today.
    period_ = {today_.left(4) + QStringLiteral("-01-01"), today_};
    start({.reportKey = QStringLiteral("depreciation"), .title = bilingual("Depreciation", "الإهلاك")});
}

accounting::ReportFilters DepreciationReportScreen::filters() {
    return {.pickers = {periodPicker(), branchPicker()},
            .query = accounting::cleanQuery(
                {{"from", period_.from.toStdString()}, {"to", period_.to.toStdString()}, {"branchId", branchId_}}),
            .subtitle = bilingual("Every charge posted in the period, per asset, with its entries", "كل قسط مسجل في الفترة لكل أصل مع قيوده"),
            .fileName = accounting::reportFileName(QStringLiteral("Depreciation"), period_.from, period_.to)};
}

QWidget* DepreciationReportScreen::content(const DepreciationReport& report) {
    std::vector<RRow> rows;
    for (const DepreciatedAsset& asset : report.assets) {
        // Reversals are listed among the charges but are not counted as charges: five records with
        // one "REVERSAL" show 4 here.
        const auto counted = std::ranges::count_if(asset.charges, [](const DepreciationCharge& charge) { return charge.state != "REVERSAL"; });
        QStringList entries;
        QStringList firstCharges;
        // At most three charges are spelled out, in the order sent and with reversals among them,
        // so this list and the count above can differ. Fewer than three, or none, simply give a
        // shorter list.
        for (std::size_t at = 0; at < std::min<std::size_t>(3, asset.charges.size()); ++at) {
            const DepreciationCharge& charge = asset.charges[at];
            entries.push_back(accounting::text(charge.entryNumber));
            firstCharges.push_back(accounting::text(charge.period) + u' ' + accountingAmount(accounting::text(charge.amount)));
        }
        // Added as an item of its own so that the join below gives "A, B, C, …". The note with
        // periods and amounts stops after three without this mark.
        if (asset.charges.size() > 3) entries.push_back(QStringLiteral("…"));
        rows.push_back({.cells = {numberAndName(asset.number, asset.name), accounting::text(asset.method), QString::number(counted),
                                  entries.join(QStringLiteral(", ")), cash(asset.total)},
                        .key = QStringLiteral("depreciation-row-") + accounting::text(asset.id),
                        .onTap = opener(links_, asset.id),
                        .note = firstCharges.join(QStringLiteral(" · "))});
    }
    // Both the number of charges and the amount are the report's own totals, not sums over the
    // rows above.
    rows.push_back({.cells = {totalWords(), QString(), QString::number(report.chargeCount), QString(), cash(report.total)},
                    .key = QStringLiteral("depreciation-total"),
                    .total = true,
                    .note = serverText(accounting::text(report.totalBasis))});
    auto* table = new ReportTable({.columns = {{bilingual("Asset", "الأصل"), 330},
                                               {bilingual("Method", "الطريقة"), 220},
                                               {bilingual("Charges", "الأقساط"), 100, true},
                                               {bilingual("Entries", "القيود"), 280},
                                               {bilingual("Depreciation", "الإهلاك"), 170, true}},
                                   .rows = std::move(rows),
                                   .emptyText = bilingual("No depreciation posted in these dates.", "لا إهلاك مسجل في هذه التواريخ."),
                                   .notes = {serverText(accounting::text(report.basis))}});
    table->setObjectName(QStringLiteral("depreciation-table"));
    return accounting::reportColumn(
        {table, accounting::booksCheck(scope_, accounting::text(report.ledgerDifference), serverText(accounting::text(report.ledgerDifferenceBasis)),
                                       bilingual("Equals the depreciation accounts in the ledger", "يساوي حسابات الإهلاك في الأستاذ"))});
}

accounting::ReportBody::SlipRows DepreciationReportScreen::slip(const DepreciationReport& report) const {
    accounting::ReportBody::SlipRows rows;
    for (const DepreciatedAsset& asset : report.assets) rows.emplace_back(numberAndName(asset.number, asset.name), cash(asset.total));
    rows.emplace_back(totalWords(), cash(report.total));
    return rows;
}

// The keys are the same texts the screens pass to start as reportKey, so a rename has to be made
// in both places. The screens are created without a parent, which leaves it to the caller to place
// and own them. The optional text is not used by either.
accounting::ReportScreens assetReportScreens() {
    return {{QStringLiteral("fixed-asset-register"),
             [](const AccountingScope& scope, const AccountingLinks& links, std::optional<QString>) -> QWidget* {
                 return new AssetRegisterScreen(scope, links);
             }},
            {QStringLiteral("depreciation"), [](const AccountingScope& scope, const AccountingLinks& links, std::optional<QString>) -> QWidget* {
                 return new DepreciationReportScreen(scope, links);
             }}};
}

}  // namespace tovera::assets
