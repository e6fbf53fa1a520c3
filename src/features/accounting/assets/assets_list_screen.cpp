/*
 * Reads the fixed-asset register from the service and lays it out as a screen, with one tab for
 * assets in the books and one for disposed ones. AssetsListScreen holds the picked filters and
 * hands them to readList, whose result is passed to a ListBody that draws it as tables or, on a
 * phone, as cards. Picking a filter writes back into the screen and calls reload, which brings a
 * fresh reading and a new ListBody. Changing tab goes through navigation to another route instead,
 * so the tab is fixed for the screen's life.
 */
#include "features/accounting/assets/assets_list_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/suppliers/supplier_tiles.h"
#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/branch_choices.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/reports/report_filters.h"
#include "features/accounting/reports/reports_api.h"
#include "protocol/core/business_days.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"
#include "ui/counted_words.h"

namespace tovera {

namespace assets {
namespace {

constexpr std::string_view kLogTag = "assets_list_screen";
// Marks the rows that open an asset page. rowKey puts it on and rowsTable takes it off, so a key
// such as "assets-total", which does not begin with it, leads nowhere when tapped.
const QString kRowPrefix = QStringLiteral("asset-row-");

using expenses::say;
QString qtext(const std::string& text) { return QString::fromStdString(text); }

// An asset whose type has no label gives an empty string here, not a placeholder word.
QString typeWords(const FixedAsset& asset) { return qtext(asset.typeLabel(ToveraLanguage::isArabic()).value_or("")); }

QString addAssetWords() { return say(u"Add asset", u"إضافة أصل"); }
QString noAssetWords() {
    return say(u"No asset in this view. Add one, or change the filters.", u"لا توجد أصول في هذا العرض. أضف أصلًا أو غيّر التصفية.");
}
QString noDisposedWords() { return say(u"No asset was disposed of in this view.", u"لا توجد أصول مستبعدة في هذا العرض."); }

// The first word of the month's name with its year: "Dec" or "ديسمبر".
QString monthWord(const std::string& month) {
    // The service month has no day, so the first is added to make a full date: "2025-12" is
    // formatted as "2025-12-01", and the text before the first space is kept.
    return formatMonthYear(qtext(month + "-01"), ToveraLanguage::isArabic()).section(QLatin1Char(' '), 0, 0);
}

// With end set, the text is treated as an amount: it sits at the trailing edge and takes the money
// direction, so digits, sign and currency keep their order inside an Arabic layout.
TvRowCell cellText(const QString& text, bool end = false) {
    TvCellPart part = TvCellPart::textOf(text, {14, QFont::Normal, &ToveraColors::text}, 0);
    if (end) {
        part.direction = moneyDirection();
        part.alignment = Qt::AlignTrailing;
    }
    return {.lines = {{.parts = {std::move(part)}}}};
}

// Stacks the parts one per line. The vector is taken by value because its parts are moved out into
// the cell.
TvRowCell lines(std::vector<TvCellPart> parts, int spacing = 2) {
    TvRowCell cell{.spacing = spacing};
    for (TvCellPart& part : parts) cell.lines.push_back({.parts = {std::move(part)}});
    return cell;
}

expenses::StatusLine assetStatus(const FixedAsset& asset) { return {assetChipText(asset), assetStatusTone(asset.status)}; }

// The result of a disposal in the service's words, toned by its sign.
expenses::StatusLine disposalResult(const FixedAsset& asset) {
    // Without a disposal record the status is empty, with no words and no tone chosen from a sign.
    if (!asset.disposal) return {};
    // Comparing whole units keeps the sign test exact, with no floating-point rounding. A result
    // of "-250.00" is below zero and gets warn, "250.00" gets ok, and a zero result gets neutral.
    // The words beside it come from the service, not from this sign.
    const BigInteger result = accounting::units(qtext(asset.disposal->gainOrLoss));
    return {serverText(qtext(asset.disposal->gainOrLossBasis)), result < 0 ? TvTone::warn : result > 0 ? TvTone::ok : TvTone::neutral};
}

// The tables pass a key built from the asset's id so that one chip can be told from another. The
// cards leave it empty.
TvCellPart chipOf(const expenses::StatusLine& status, const QString& key = {}) {
    TvCellPart chip = TvCellPart::chipOf(status.text, status.tone);
    chip.key = key;
    return chip;
}

TvCellPart bookValuePart(const QString& text) {
    TvCellPart value = TvCellPart::textOf(text, {15, QFont::Bold, &ToveraColors::text});
    value.direction = moneyDirection();
    value.alignment = Qt::AlignTrailing;
    return value;
}

// One reading of the register laid out for the tab and the layout in force.
class ListBody : public QWidget {
public:
    // Builds the whole layout once. Nothing here updates in place, so a new reading or a change of
    // layout needs a new ListBody.
    ListBody(const AccountingScope& scope, const AccountingLinks& links, const AssetsListData& data, bool disposed,
             AssetsListFilters filters, bool phone)
        : scope_(scope), links_(links), data_(data), disposed_(disposed), filters_(std::move(filters)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The full-page panel is for a register that is empty without any filter. When a filter is
        // what emptied the list, the normal layout stays, so on a wide window the pickers remain
        // there to change it back.
        if (data_.list.rows.empty() && !filters_.any()) {
            layout->addWidget(emptyPanel());
            return;
        }
        std::vector<QWidget*> parts;
        // The phone layout has no filter row or tiles: one line of text sums up the list, and the
        // add button comes last. On a wide window that button sits inside the filter row.
        if (phone) {
            parts.push_back(noteText(phoneLine(), QStringLiteral("assets-phone-line")));
            parts.push_back(disposed_ ? disposedCards() : assetCards());
            parts.push_back(addButton());
        } else {
            parts.push_back(filterRow());
            if (!disposed_) parts.push_back(kpis());
            parts.push_back(disposed_ ? disposedTable() : assetsTable());
        }
        layout->addWidget(column(parts, 24));
    }

private:
    // For amounts that stand alone, formatted with the scope. The dense detail lines of the cards
    // use accountingAmount, which takes the number alone.
    QString money(const std::string& amount) const { return accounting::money(scope_, qtext(amount)); }

    // Makes a new button at each call, since the widget belongs to whichever layout receives it.
    TvButton* addButton() const {
        auto* button = new TvButton(actionStyle(TvButtonKind::primary, 46), addAssetWords());
        button->setObjectName(QStringLiteral("assets-add"));
        // Without the "post" permission the button still shows but cannot be pressed. The
        // permission is read when the button is built, not when it is clicked.
        button->setEnabled(scope_.workspace().can("post"));
        // The handler holds its own copy of navigate and not this ListBody, and the connection
        // ends with the button. The same pattern is used for the report button and for row taps.
        QObject::connect(button, &QPushButton::clicked, button,
                         [navigate = links_.navigate] { navigate(QStringLiteral("/accounting/fixed-assets/new")); });
        return button;
    }

    // On the disposed tab this panel offers no add action, although the filter row and the phone
    // layout show the button on both tabs.
    QWidget* emptyPanel() const {
        std::vector<QWidget*> actions;
        if (!disposed_) actions.push_back(addButton());
        return new AccountingStatePanel(
            {.key = QStringLiteral("assets-empty"),
             .icon = QStringLiteral("info"),
             .title = disposed_ ? say(u"No disposed assets yet", u"لا توجد أصول مستبعدة بعد") : say(u"No fixed assets yet", u"لا توجد أصول ثابتة بعد"),
             .text = disposed_ ? say(u"Assets you sell, trade in, donate or scrap show here with their gain or loss.",
                                     u"الأصول التي تبيعها أو تستبدلها أو تتبرع بها أو تكهّنها تظهر هنا مع ربحها أو خسارتها.")
                               : say(u"Add the shelves, fridges, computers and vehicles the pharmacy owns. Each one depreciates and posts its own entry.",
                                     u"أضف الأرفف والثلاجات والأجهزة والمركبات التي تملكها الصيدلية. كل أصل يُهلك ويُسجل قيده الخاص."),
             .actions = std::move(actions),
             .tone = TvTone::info});
    }

    // The active count covers listed rows whose status is exactly "ACTIVE": of five rows with
    // three in that status, the line says 3. The book value beside it is the list's own total, not
    // a sum over those three.
    QString phoneLine() const {
        const auto& rows = data_.list.rows;
        if (disposed_) return say(u"%1 disposed", u"%1 مستبعدة").arg(rows.size());
        const auto active = std::ranges::count(rows, std::string("ACTIVE"), &FixedAsset::status);
        return say(u"%1 active · book value %2", u"%1 قائمة · القيمة الدفترية %2").arg(active).arg(money(data_.list.bookValue));
    }

    // The first choice of the type and status pickers is nullopt, which means no filter. Each
    // picker gets a setter from the screen, so a choice ends in a reload that replaces this very
    // row.
    QWidget* filterRow() const {
        PickField<std::optional<std::string>>::Choices types{{std::nullopt, say(u"All types", u"كل الأنواع")}};
        for (const AssetType& type : data_.types) types.emplace_back(type.id, qtext(type.label(ToveraLanguage::isArabic())));
        std::vector<QComboBox*> pickers{
            new PickField<std::optional<std::string>>(filters_.typeId, std::move(types), filters_.setType, QStringLiteral("assets-type"))};
        const AccountingSession& session = scope_.workspace().session();
        // The branch choices depend on who is signed in. The blank state below applies when the
        // user is not the owner, has branches, and has not picked one yet; a picked branch is
        // shown as usual.
        auto* branch = new PickField<std::optional<std::string>>(filters_.branchId, branchChoices(session), filters_.setBranch,
                                                                 QStringLiteral("assets-branch"));
        // Without "All branches" on offer no branch shows until one is picked.
        if (!signedInOwner(session) && !session.branches().empty() && !filters_.branchId) branch->setCurrentIndex(-1);
        pickers.push_back(branch);
        // The disposed tab is already pinned to one status by its query, so a status picker would
        // have nothing to choose between.
        if (!disposed_) {
            PickField<std::optional<std::string>>::Choices statuses{{std::nullopt, say(u"Every status", u"كل الحالات")}};
            // DISPOSED is left out because those assets have a tab of their own. The service code
            // is what the filter carries; the translated label is only shown.
            for (const auto& [code, label] : assetStatusWords()) {
                if (code != "DISPOSED") statuses.emplace_back(code, ToveraLanguage::tr(label.en, label.ar));
            }
            pickers.push_back(new PickField<std::optional<std::string>>(filters_.status, std::move(statuses), filters_.setStatus,
                                                                        QStringLiteral("assets-status")));
        }
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        for (QComboBox* picker : pickers) {
            widenToChoices(*picker, 200);
            layout->addWidget(picker);
        }
        // The stretch takes the spare width, which keeps the pickers at the leading edge and the
        // buttons at the trailing one.
        layout->addStretch(1);
        if (!disposed_) {
            auto* report = new TvButton(actionStyle(TvButtonKind::secondary, 46), say(u"Register report", u"تقرير سجل الأصول"));
            report->setObjectName(QStringLiteral("assets-register"));
            QObject::connect(report, &QPushButton::clicked, report,
                             [navigate = links_.navigate] { navigate(QStringLiteral("/accounting/reports/fixed-asset-register")); });
            layout->addWidget(report);
        }
        layout->addWidget(addButton());
        return line;
    }

    // The three totals come ready from the service. The book value is not worked out here from
    // cost and accumulated, even though its caption states the formula.
    QWidget* kpis() const {
        const AssetList& list = data_.list;
        std::vector<QWidget*> tiles{
            accounting::supplierKpi(say(u"Cost of assets in the books", u"تكلفة الأصول في الدفاتر"), money(list.cost), {},
                               QStringLiteral("assets-cost")),
            accounting::supplierKpi(say(u"Accumulated depreciation", u"مجمع الإهلاك"), money(list.accumulated), {},
                               QStringLiteral("assets-accumulated")),
            accounting::supplierKpi(say(u"Book value = cost − accumulated", u"القيمة الدفترية = التكلفة − المجمع"), money(list.bookValue), {},
                               QStringLiteral("assets-book-value"))};
        // The fourth tile depends on a separate report, so it is missing when that reading failed
        // or had no total. The remaining three then share the full width.
        if (const auto& last = data_.lastMonth) {
            tiles.push_back(accounting::supplierKpi(say(u"Depreciation posted in %1", u"الإهلاك المسجل في %1").arg(monthWord(last->month)),
                                               money(last->total), serverText(qtext(last->basis)), QStringLiteral("assets-last-month")));
        }
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(20);
        for (QWidget* tile : tiles) line->addWidget(tile, 1);
        return holder;
    }

    // Gives one segment per account, joined by dots: two accounts make "code amount = ledger
    // amount · code amount = ledger amount". No accounts give an empty string, which assetsTable
    // turns into no subtitle at all.
    QString accountsLine() const {
        QStringList parts;
        for (const RegisterAccountTotal& account : data_.list.accounts) {
            // Passing the three values in one arg call fills the places in a single pass, so a
            // percent sign with a digit inside a value is not taken for another placeholder.
            parts.push_back(say(u"%1 %2 = ledger %3", u"%1 %2 = الأستاذ %3")
                                .arg(qtext(account.code), accountingAmount(qtext(account.registerAmount)),
                                     accountingAmount(qtext(account.ledger))));
        }
        return parts.join(QStringLiteral(" · "));
    }

    // The rows drawn from a model, a tap on an asset's opening its page: a register of thousands costs no widget each.
    TvRowsTable* rowsTable(std::vector<TvColumn> columns, std::vector<TvRowData> rows, std::optional<TvRowCards> cards) const {
        // The cards setting is optional: the wide tables pass nullopt and stay tables, while the
        // phone lists pass kTvListCards.
        auto* table = new TvRowsTable(std::move(columns), 64);
        if (cards) table->setCards(*cards);
        table->setRows(std::move(rows));
        // The asset's id is what remains after the prefix: "asset-row-42" opens the page of asset
        // "42". A key without the prefix is ignored.
        QObject::connect(table, &TvRowsTable::rowTapped, table, [navigate = links_.navigate](const QString& key) {
            if (key.startsWith(kRowPrefix)) navigate(assetPagePath(key.mid(kRowPrefix.size()).toStdString()));
        });
        return table;
    }

    // Must stay the exact reverse of what the tap handler in rowsTable strips, or taps would open
    // a wrong path.
    static QString rowKey(const FixedAsset& asset) { return kRowPrefix + qtext(asset.id); }

    QWidget* assetsTable() const {
        const AssetList& list = data_.list;
        std::vector<TvRowData> rows;
        // One more than the assets, for the total row added after the loop.
        rows.reserve(list.rows.size() + 1);
        for (const FixedAsset& asset : list.rows) {
            rows.push_back({.key = rowKey(asset),
                            .cells = {tvTwoLineCell(qtext(asset.name), accounting::dotted({qtext(asset.number), typeWords(asset)})),
                                      cellText(qtext(asset.branchName)),
                                      cellText(formatBusinessDate(qtext(asset.purchaseDate), ToveraLanguage::isArabic())),
                                      cellText(money(asset.cost), true), cellText(money(asset.accumulated), true),
                                      cellText(money(asset.bookValue), true),
                                      lines({chipOf(assetStatus(asset), QStringLiteral("asset-status-") + qtext(asset.id))})},
                            .tappable = true});
        }
        // The totals are the service's figures, not a sum of the rows above, and the basis note
        // under the panel tells what they cover. The row is not marked tappable, and it has six
        // cells for seven columns, so the status column stays blank.
        rows.push_back({.key = QStringLiteral("assets-total"),
                        .cells = {tvTwoLineCell(say(u"Total", u"الإجمالي"), say(u"assets in the books", u"الأصول في الدفاتر")), {},
                                  {}, cellText(money(list.cost), true), cellText(money(list.accumulated), true),
                                  cellText(money(list.bookValue), true)}});
        // At a 1280 px window a branch's name and an amount keep one line: the status chip gives way first.
        auto* table = rowsTable({{say(u"Asset", u"الأصل"), 170},
                                 {say(u"Branch", u"الفرع"), 150},
                                 {say(u"Bought", u"تاريخ الشراء"), 125},
                                 {say(u"Cost", u"التكلفة"), 185, true},
                                 {say(u"Accumulated", u"المجمع"), 165, true},
                                 {say(u"Book value", u"القيمة الدفترية"), 185, true},
                                 {say(u"Status", u"الحالة"), 250, true}},
                                std::move(rows), std::nullopt);
        // The table is kept even with no assets: its headings and total row still show, with the
        // empty message beneath them.
        std::vector<QWidget*> parts{table};
        if (list.rows.empty()) parts.push_back(emptyView(noAssetWords()));
        const QString subtitle = accountsLine();
        // The noun changes with the number in Arabic, hence five forms against two in English: 3
        // goes with أصول, 11 with أصلًا and 100 with أصل.
        auto* panel = new TitledPanel({.title = counted(std::ssize(list.rows), {QStringLiteral("1 asset"), QStringLiteral("%1 assets")},
                                                       {QStringLiteral("أصل واحد"), QStringLiteral("أصلان"), QStringLiteral("%1 أصول"),
                                                        QStringLiteral("%1 أصلًا"), QStringLiteral("%1 أصل")}),
                                       .subtitle = subtitle.isEmpty() ? std::nullopt : std::optional(subtitle),
                                       .child = column(parts, 0),
                                       .flush = true});
        panel->setObjectName(QStringLiteral("assets-rows"));
        return column({panel, noteText(serverText(qtext(list.totalsBasis)), QStringLiteral("assets-totals-basis"))}, 12);
    }

    // There is no total row here, so the rows match the assets one to one. An asset that comes
    // without a disposal record still gets a row, with a dash for the date, no method and an empty
    // result chip.
    QWidget* disposedTable() const {
        std::vector<TvRowData> rows;
        rows.reserve(data_.list.rows.size());
        for (const FixedAsset& asset : data_.list.rows) {
            const auto& disposal = asset.disposal;
            // Nothing received arrives as an empty amount, and that or a missing record shows as a
            // plain "0". An amount of "500" goes through money like the other columns.
            const QString received = disposal && !disposal->amount.empty() ? money(disposal->amount) : QStringLiteral("0");
            rows.push_back(
                {.key = rowKey(asset),
                 .cells = {tvTwoLineCell(qtext(asset.name),
                                         accounting::dotted({qtext(asset.number), typeWords(asset), qtext(asset.branchName)})),
                           cellText(disposal ? formatBusinessDate(qtext(disposal->date), ToveraLanguage::isArabic()) : QStringLiteral("—")),
                           cellText(disposal ? words(disposalKindWords(), disposal->method) : QString()),
                           cellText(money(asset.cost), true), cellText(money(asset.accumulated), true),
                           cellText(money(asset.bookValue), true), cellText(received, true),
                           lines({chipOf(disposalResult(asset), QStringLiteral("asset-result-") + qtext(asset.id))})},
                 .tappable = true});
        }
        auto* table = rowsTable({{say(u"Asset", u"الأصل"), 260},
                                 {say(u"Disposed", u"الاستبعاد"), 110},
                                 {say(u"How", u"الطريقة"), 90},
                                 {say(u"Cost", u"التكلفة"), 120, true},
                                 {say(u"Accumulated", u"المجمع"), 120, true},
                                 {say(u"Book value", u"القيمة الدفترية"), 120, true},
                                 {say(u"Received", u"المستلم"), 120, true},
                                 {say(u"Result", u"النتيجة"), 290, true}},
                                std::move(rows), std::nullopt);
        std::vector<QWidget*> parts{table};
        if (data_.list.rows.empty()) parts.push_back(emptyView(noDisposedWords()));
        auto* panel = new TitledPanel({.title = counted(std::ssize(data_.list.rows),
                                               {QStringLiteral("1 disposed asset"), QStringLiteral("%1 disposed assets")},
                                               {QStringLiteral("أصل مستبعد واحد"), QStringLiteral("أصلان مستبعدان"),
                                                QStringLiteral("%1 أصول مستبعدة"), QStringLiteral("%1 أصلًا مستبعدًا"),
                                                QStringLiteral("%1 أصل مستبعد")}),
                                       .subtitle = say(u"Gain or loss = amount received − book value on the disposal date",
                                                       u"الربح أو الخسارة = المبلغ المستلم − القيمة الدفترية في تاريخ الاستبعاد"),
                                       .child = column(parts, 0),
                                       .flush = true});
        panel->setObjectName(QStringLiteral("assets-rows"));
        return panel;
    }

    // One object name serves both tabs and both layouts, as a body shows at most one such message.
    static QWidget* emptyView(const QString& text) {
        auto* none = new TextView(text, {15, QFont::Normal, &ToveraColors::mutedText});
        none->setObjectName(QStringLiteral("assets-none"));
        none->setContentsMargins(24, 24, 24, 24);
        return none;
    }

    // Unlike the wide table, no table is built for an empty list, but the panel with the total
    // book value is added either way.
    QWidget* assetCards() const {
        std::vector<QWidget*> parts;
        std::vector<TvRowData> cards;
        cards.reserve(data_.list.rows.size());
        for (const FixedAsset& asset : data_.list.rows) {
            // Branch names are free text, so all four values go into one arg call; a name
            // containing "%3" would otherwise be filled in by a later call.
            const QString detail = say(u"%1 · %2 · cost %3 · accumulated %4", u"%1 · %2 · التكلفة %3 · المجمع %4")
                                       .arg(qtext(asset.number), qtext(asset.branchName), accountingAmount(qtext(asset.cost)),
                                            accountingAmount(qtext(asset.accumulated)));
            cards.push_back({.key = rowKey(asset),
                             .cells = {tvTwoLineCell(qtext(asset.name), detail),
                                       lines({bookValuePart(money(asset.bookValue)), chipOf(assetStatus(asset))}, 4)},
                             .tappable = true});
        }
        if (!cards.empty()) parts.push_back(rowsTable({{QString(), 5}, {QString(), 3, true}}, std::move(cards), kTvListCards));
        if (data_.list.rows.empty()) parts.push_back(emptyView(noAssetWords()));
        auto* total = new TextView(money(data_.list.bookValue), {15, QFont::Bold, &ToveraColors::text});
        // The total is a plain text widget, not a table cell, so it needs the money direction set
        // by hand.
        total->setTextDirection(moneyDirection());
        auto* panel = new TitledPanel({.title = say(u"Total book value", u"إجمالي القيمة الدفترية"),
                                       .child = column({total, noteText(serverText(qtext(data_.list.totalsBasis)),
                                                                        QStringLiteral("assets-totals-basis"))},
                                                       6),
                                       .phone = true});
        parts.push_back(panel);
        return column(parts, 8);
    }

    // Follows the same fallbacks as disposedTable: without a disposal record the method and day
    // are blank, the received amount is "0" and the chip is empty. There is no total panel on this
    // tab.
    QWidget* disposedCards() const {
        std::vector<QWidget*> parts;
        std::vector<TvRowData> cards;
        cards.reserve(data_.list.rows.size());
        for (const FixedAsset& asset : data_.list.rows) {
            const auto& disposal = asset.disposal;
            const QString received = disposal && !disposal->amount.empty() ? accountingAmount(qtext(disposal->amount)) : QStringLiteral("0");
            const QString detail = say(u"%1 · %2 %3 · book value %4 · received %5", u"%1 · %2 %3 · القيمة الدفترية %4 · المستلم %5")
                                       .arg(qtext(asset.number), disposal ? words(disposalKindWords(), disposal->method) : QString(),
                                            disposal ? accounting::shortDay(qtext(disposal->date)) : QString(),
                                            accountingAmount(qtext(asset.bookValue)), received);
            // The result's words are long: the chip takes the card's width under the two lines.
            TvRowCell text = tvTwoLineCell(qtext(asset.name), detail);
            // The chip joins the name and detail as a third line of the same cell, which is why
            // these cards have a single column while assetCards has two.
            text.lines.push_back({.parts = {chipOf(disposalResult(asset))}});
            cards.push_back({.key = rowKey(asset), .cells = {std::move(text)}, .tappable = true});
        }
        if (!cards.empty()) parts.push_back(rowsTable({{QString(), 1}}, std::move(cards), kTvListCards));
        if (data_.list.rows.empty()) parts.push_back(emptyView(noDisposedWords()));
        return column(parts, 8);
    }

    // Scope, links and data are copies, because the constructor's references need not outlive the
    // call that built the widget.
    AccountingScope scope_;
    AccountingLinks links_;
    AssetsListData data_;
    bool disposed_;
    AssetsListFilters filters_;
};

// Reads the depreciation report for the calendar month before today. The parameters are values,
// not references, because the coroutine may resume after its caller's variables are gone.
QCoro::Task<std::optional<LastMonthDepreciation>> readLastMonth(accounting::CloudReportsApi reports, std::optional<std::string> branchId) {
    const accounting::ReportPeriod last = accounting::ReportPeriod::lastMonth(qtext(todayIso()));
    AccountingQuery query{{"from", last.from.toStdString()}, {"to", last.to.toStdString()}};
    // The branch filter is the one filter that reaches this report, so the tile does not change
    // with the type or the status picked.
    if (branchId) query.emplace_back("branchId", *branchId);
    try {
        QCoro::Task<Json> reading = reports.read("depreciation", std::move(query));
        const DepreciationReport report = DepreciationReport::fromJson(co_await std::move(reading));
        // A report without a total counts as nothing to show, so the tile is dropped and not drawn
        // blank.
        if (report.total.empty()) co_return std::nullopt;
        // The first seven characters of the start date are the month: "2025-03-01" gives
        // "2025-03", the form to which monthWord adds the day again.
        co_return LastMonthDepreciation{last.from.left(7).toStdString(), report.total, report.totalBasis};
    } catch (const std::exception& error) {
        // A failure ends here as a log entry and an empty result, so the register still opens
        // without its extra tile.
        logFailure(kLogTag, error);
    }
    co_return std::nullopt;
}

// The readings run one after another. An error from the assets or the types leaves this function
// and fails the whole load, while one from last month's report is absorbed in readLastMonth.
QCoro::Task<AssetsListData> readList(CloudFixedAssetsApi api, accounting::CloudReportsApi reports, bool disposed, AssetFilter filter) {
    AssetsListData data;
    QCoro::Task<AssetList> listing = api.assets(filter);
    data.list = co_await std::move(listing);
    // Done before the types are read, so the rows are remembered even if a later reading fails.
    rememberAssets(data.list.rows);
    QCoro::Task<std::vector<AssetType>> typing = api.types();
    data.types = co_await std::move(typing);
    // The disposed tab draws no tiles, so it is spared the extra request.
    if (!disposed) {
        QCoro::Task<std::optional<LastMonthDepreciation>> last = readLastMonth(reports, filter.branchId);
        data.lastMonth = co_await std::move(last);
    }
    co_return data;
}

}  // namespace

// Lets code outside the unnamed namespace build a ListBody. The widget is returned without a
// parent, so the caller must place it in a layout or own it.
QWidget* assetsListBody(const AccountingScope& scope, const AccountingLinks& links, const AssetsListData& data, bool disposed,
                        AssetsListFilters filters, bool phone) {
    return new ListBody(scope, links, data, disposed, std::move(filters), phone);
}

}  // namespace assets

AssetsListScreen::AssetsListScreen(const AccountingScope& scope, const AccountingLinks& links, bool disposed,
                                   std::optional<QString> notice, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links), disposed_(disposed) {
    using expenses::say;
    // The callbacks below may run after the screen has been destroyed. This pointer turns null at
    // that moment, which a plain this would not.
    const QPointer<AssetsListScreen> self(this);
    body_ = accounting::loaded<assets::AssetsListData>(
        [self]() -> QCoro::Task<assets::AssetsListData> {
            // The filter members are read when the load starts, not when the screen is built, so a
            // reload picks up the latest choices. The disposed tab asks for "DISPOSED" and the
            // other leaves the tab unset.
            return assets::readList(fixedAssetsApiOf(self->scope_), accounting::reportsApiOf(self->scope_), self->disposed_,
                                    {.tab = self->disposed_ ? std::optional<std::string>("DISPOSED") : std::nullopt,
                                     .status = self->status_,
                                     .branchId = self->branchId_,
                                     .typeId = self->typeId_});
        },
        [self](const assets::AssetsListData& data, accounting::LoadedBody::Reload) -> QWidget* {
            // Makes the setter for any of the three filter members from a pointer to that member.
            // Picking type "t1" stores it in typeId_ and reloads, and the next body is built with
            // "t1" selected.
            const auto setter = [self](std::optional<std::string> AssetsListScreen::* field) {
                return [self, field](std::optional<std::string> value) {
                    if (!self) return;
                    // QPointer has no operator for a pointer to member, so the raw pointer is
                    // taken first. The value must be stored before reload, which starts a reading
                    // with it.
                    self.data()->*field = std::move(value);
                    self->reload();
                };
            };
            // A snapshot for one reading: the values show what is picked, and the setters lead
            // back to the screen.
            assets::AssetsListFilters filters{.typeId = self->typeId_,
                                              .branchId = self->branchId_,
                                              .status = self->status_,
                                              .setType = setter(&AssetsListScreen::typeId_),
                                              .setBranch = setter(&AssetsListScreen::branchId_),
                                              .setStatus = setter(&AssetsListScreen::status_)};
            // The data and filters are captured by value, as the switch can build its child after
            // this callback has returned. Going between the phone and wide layouts therefore
            // reuses the same reading without asking the service again.
            return new banks::PhoneSwitch([self, data, filters](bool phone) -> QWidget* {
                return self ? assets::assetsListBody(self->scope_, self->links_, data, self->disposed_, filters, phone) : new QWidget;
            });
        });
    std::vector<QWidget*> children;
    // The notice goes in front of the tabs and outside body_, so a reload does not remove it.
    if (notice) children.push_back(banks::errorLine(*notice, QStringLiteral("assets-notice")));
    // The tabs stand outside body_, so they stay usable while a reading runs or after it fails.
    QWidget* tabs = new banks::PhoneSwitch([disposed, navigate = links_.navigate](bool phone) -> QWidget* {
        const auto tab = [&](bool toDisposed) {
            const QString key = QStringLiteral("assets-tab-") + (toDisposed ? QLatin1Char('1') : QLatin1Char('0'));
            const QString label = toDisposed ? say(u"Disposed", u"المستبعدة") : say(u"Assets", u"الأصول");
            const QString route = toDisposed ? QStringLiteral("/accounting/fixed-assets/disposed") : QStringLiteral("/accounting/fixed-assets");
            // The button for the tab in force shows as chosen. Its click handler copies navigate
            // and route, because the local route is gone by the time of the click.
            ToggleButton* button = assets::choiceButton(disposed == toDisposed, key, label, [navigate, route] { navigate(route); }, phone ? 38 : 44);
            if (!phone) button->setMinimumWidth(150);
            return button;
        };
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // On a phone the two share the row in equal halves.
        const int stretch = phone ? 1 : 0;
        line->addWidget(tab(false), stretch);
        line->addWidget(tab(true), stretch);
        if (!phone) line->addStretch(1);
        return holder;
    });
    children.push_back(column({tabs, body_}, 20));
    auto* page = new AccountingPage(
        scope_, {.title = say(u"Fixed assets", u"الأصول الثابتة"),
                 .permissions = {"post"},
                 .subtitle = disposed ? say(u"Assets sold, traded in, donated or scrapped, with the gain or loss each one posted",
                                            u"الأصول المباعة أو المستبدلة أو المتبرع بها أو المُكهّنة، مع الربح أو الخسارة التي سجلها كل منها")
                                      : say(u"Shelves, fridges, computers, vehicles: each one depreciates and posts its own entry",
                                            u"الأرفف والثلاجات والأجهزة والمركبات: كل أصل يُهلك ويُسجل قيده الخاص"),
                 .titleKey = QStringLiteral("assets-title"),
                 .children = std::move(children)});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

// The key goes up by one at each call, so it differs from the one before, and that difference is
// what asks body_ for a new reading.
void AssetsListScreen::reload() { body_->setReloadKey(QString::number(++key_)); }

}  // namespace tovera
