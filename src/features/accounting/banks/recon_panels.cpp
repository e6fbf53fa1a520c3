/*
 * Builds three parts of the reconciliation page from one ReconState: the statement's lines with
 * their actions, the book lines still free, and the bank lines kept open. The panels read the
 * state's data and hold no copy of it, so the state must outlive them. A press in the lines table
 * comes back as a part key, which is looked up among the actions stored while the rows were built.
 * Those actions send a request through the state, select a line or navigate; none of them edits a
 * row directly. The other two panels are plain widget trees, built once per call.
 */
#include "features/accounting/banks/recon_panels.h"

#include <QVBoxLayout>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/recon_data.h"
#include "features/accounting/banks/recon_state.h"
#include "features/accounting/banks/recon_words.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

// Decodes the data's std::string as UTF-8, so Arabic descriptions and notes come through whole.
QString text(const std::string& value) { return QString::fromStdString(value); }

constexpr std::size_t kBooksShown = 30;
constexpr int kRowHeight = 92;
// A phone row stacks up to three lines in its single cell: day and description with the amount,
// the detail, then the status with its actions. All of them share this one height.
constexpr int kPhoneRowHeight = 112;

TvTextStyle muted() { return {.size = 13, .color = &ToveraColors::mutedText}; }

// "value <day>" when the value day differs, and "ref <reference>", joined; empty with neither.
QString detailLine(const StatementLine& line) {
    // A line whose value day equals its posting day and whose reference is 118 gives just "ref
    // 118". With no reference either, the result is an empty string, which rows() tests so as to
    // add no detail line.
    QStringList parts;
    if (line.valueOn && *line.valueOn != line.postedOn) {
        const QString valueDay = accounting::shortDay(text(*line.valueOn));
        parts << ToveraLanguage::tr(QStringLiteral("value %1").arg(valueDay), QStringLiteral("قيمة %1").arg(valueDay));
    }
    // A reference that is present but empty counts as none, so no bare "ref" is shown.
    if (line.reference && !line.reference->empty()) {
        const QString reference = text(*line.reference);
        parts << ToveraLanguage::tr(QStringLiteral("ref %1").arg(reference), QStringLiteral("مرجع %1").arg(reference));
    }
    return parts.join(QStringLiteral(" · "));
}

// The amount as a table part; amountText gives the same text, size and weight as a widget for the
// cards. A change to one needs the other, or amounts will look different between the panels.
TvCellPart amountPart(const AccountingScope& scope, const std::string& amount) {
    return TvCellPart::fittedOf(accounting::money(scope, text(amount)), {.size = 14, .weight = QFont::DemiBold}, moneyDirection());
}

// The key is what the table hands back when the button is pressed. It has to be the same string
// the action is stored under in rows(), or press() finds nothing to run.
TvCellPart actionPart(const QString& key, const QString& label) {
    return TvCellPart::buttonOf(key, label, actionStyle(TvButtonKind::ghost, 36, 14));
}

QWidget* amountText(const AccountingScope& scope, const std::string& amount) {
    auto* shown = new TextView(accounting::money(scope, text(amount)), {.size = 14, .weight = QFont::DemiBold});
    shown->setTextDirection(moneyDirection());
    return shown;
}

// Stacks the widgets in the order given. The layout makes them children of the holder, which
// itself has no parent until the caller places it. An empty list gives an empty holder, not null.
QWidget* column(const std::vector<QWidget*>& children, int spacing = 8) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) layout->addWidget(child);
    return holder;
}

}  // namespace

// With no lines there is no table: table_ stays null, table() returns null and a short note takes
// its place. The two counts in the subtitle are taken here once; showSelection() rebuilds the rows
// but not the title.
ReconLinesPanel::ReconLinesPanel(ReconState& state, AccountingLinks links, bool phone, QWidget* parent)
    : QWidget(parent), state_(state), links_(std::move(links)), phone_(phone) {
    const ReconData& data = state_.data();
    const auto count = static_cast<qsizetype>(data.lines().size());
    const auto need = static_cast<qsizetype>(data.unmatched().size());
    QWidget* body = nullptr;
    if (data.lines().empty()) {
        body = new TextView(ToveraLanguage::tr(QStringLiteral("No line imported yet."), QStringLiteral("لم يُستورد أي سطر بعد.")),
                            muted());
    } else {
        // Phone rows of one height: a statement of thousands of lines is laid out without measuring each. Wide rows
        // grow where their actions wrap, measured as they come into sight.
        table_ = phone_ ? new TvRowsTable({{QString(), 1}}, kPhoneRowHeight, true)
                        : new TvRowsTable({{ToveraLanguage::tr(QStringLiteral("Date"), QStringLiteral("التاريخ")), 80},
                                           {ToveraLanguage::tr(QStringLiteral("Bank says"), QStringLiteral("يقول البنك")), 180},
                                           {ToveraLanguage::tr(QStringLiteral("Amount"), QStringLiteral("المبلغ")), 160, true},
                                           {QString(), 320, true}},
                                          kRowHeight);
        // The phone table has one column without a heading and the wide one has four. rows()
        // builds its cells by the same phone_ flag, so a column added here needs its cell there.
        table_->setObjectName(QStringLiteral("recon-lines"));
        if (phone_) table_->setCards({.padding = {0, 10, 0, 10}, .gap = 0, .radius = 0});
        table_->setRows(rows());
        connect(table_, &TvRowsTable::partPressed, this, [this](const QString&, const QString& partKey) { press(partKey); });
        body = table_;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TitledPanel(
        {.title = ToveraLanguage::tr(QStringLiteral("Bank statement"), QStringLiteral("كشف البنك")),
         .subtitle = ToveraLanguage::tr(QStringLiteral("%1 lines · %2 need you").arg(count).arg(need),
                                        QStringLiteral("%1 سطر · %2 تحتاجك").arg(count).arg(need)),
         .child = body,
         .flush = !phone_ && table_ != nullptr,
         .phone = phone_}));
}

// The selection is a flag inside each row's data, so all rows are built again to move it. That
// also refills actions_ under the same keys. Without a table there is nothing to mark.
void ReconLinesPanel::showSelection() {
    if (table_) table_->setRows(rows());
}

// Builds each row together with the actions of its buttons, so the two can't drift apart. The
// status is worked out first, as chip plus buttons, and then placed by the phone or the wide
// layout.
std::vector<TvRowData> ReconLinesPanel::rows() {
    const ReconData& data = state_.data();
    const AccountingScope& scope = state_.scope();
    const bool act = state_.canAct();
    const QString statementId = text(data.statement().id);
    // Emptied before refilling, so no action stays behind for a button the new rows no longer
    // show.
    auto& actions = actions_;
    actions.clear();
    ReconState* state = &state_;
    std::vector<TvRowData> rows;
    rows.reserve(data.lines().size());
    for (const StatementLine& line : data.lines()) {
        const QString id = text(line.id);
        TvCellLine status{.parts = {}, .spacing = 6, .wrap = true};
        // The order of the tests decides the status: a live match wins over a kept item, and a
        // line with neither is unmatched. When the page may not act, the chip still shows but no
        // button or action is added.
        if (const Match* match = data.matchOf(line.id)) {
            status.parts.push_back(TvCellPart::chipOf(matchWords(*match), TvTone::ok));
            if (act) {
                // The action name and the line id together make the key unique in the table. An
                // unmatched line L7 with money in gets "line-find-L7" and "line-card-L7".
                const QString key = QStringLiteral("line-undo-") + id;
                status.parts.push_back(actionPart(key, ToveraLanguage::tr(QStringLiteral("Undo"), QStringLiteral("إلغاء"))));
                // The id is copied because the action runs long after this loop, when the match
                // pointer should not be relied on.
                const std::string matchId = match->id;
                const bool card = match->kind == "CARD_SETTLEMENT";
                actions.insert(key, [state, matchId, card] {
                    const QString done = card ? ToveraLanguage::tr(QStringLiteral("Match undone: its sales days wait in Payments in transit again."),
                                                                   QStringLiteral("أُلغيت المطابقة: تعود أيام مبيعاتها للانتظار في مدفوعات في الطريق."))
                                              : ToveraLanguage::tr(QStringLiteral("Match undone."), QStringLiteral("أُلغيت المطابقة."));
                    // The task is dropped on purpose: a QCoro task starts at once and runs on
                    // without its handle. The outcome reaches the page through the state, as a
                    // message, a refusal or a new reading.
                    static_cast<void>(state->send(
                        [matchId](const CloudBanksApi& api, const std::string& statementId) { return api.undoMatch(statementId, matchId); },
                        done));
                });
            }
        } else if (const OpenItem* kept = data.keptOf(line.id)) {
            // The note follows the chip's words after a dot, and is left out when it is missing or
            // empty.
            const QString note = kept->note && !kept->note->empty() ? QStringLiteral(" · ") + text(*kept->note) : QString();
            status.parts.push_back(TvCellPart::chipOf(
                ToveraLanguage::tr(QStringLiteral("Kept as open item"), QStringLiteral("محتفظ به كبند مفتوح")) + note, TvTone::warn));
            if (act) {
                const QString key = QStringLiteral("line-unkeep-") + id;
                status.parts.push_back(actionPart(key, ToveraLanguage::tr(QStringLiteral("Stop keeping"), QStringLiteral("إيقاف الاحتفاظ"))));
                const std::string lineId = line.id;
                actions.insert(key, [state, lineId] {
                    // No closing message is passed here, so the reading that follows shows none;
                    // the line's changed status is the only sign.
                    static_cast<void>(state->send(
                        [lineId](const CloudBanksApi& api, const std::string& statementId) { return api.stopKeepingOpen(statementId, lineId); }));
                });
            }
        } else {
            status.parts.push_back(TvCellPart::chipOf(
                ToveraLanguage::tr(QStringLiteral("Not matched yet"), QStringLiteral("غير مطابق بعد")), TvTone::accent));
            if (act) {
                const QString find = QStringLiteral("line-find-") + id;
                status.parts.push_back(actionPart(find, ToveraLanguage::tr(QStringLiteral("Find match"), QStringLiteral("ابحث عن مطابقة"))));
                actions.insert(find, [state, lineId = line.id] { state->select(lineId); });
                // Card sales are offered only for money coming in; a line of money going out gets
                // Find match alone.
                if (line.moneyIn()) {
                    const QString card = QStringLiteral("line-card-") + id;
                    status.parts.push_back(actionPart(card, ToveraLanguage::tr(QStringLiteral("Card sales"), QStringLiteral("مبيعات البطاقة"))));
                    // Statement S1 and line L7 give "/accounting/banks/statements/S1/card/L7". The
                    // route is built now and copied into the action together with the navigate
                    // function.
                    const QString route = QStringLiteral("/accounting/banks/statements/%1/card/%2").arg(statementId, id);
                    actions.insert(card, [navigate = links_.navigate, route] { navigate(route); });
                }
            }
        }
        const QString day = accounting::shortDay(text(line.postedOn));
        const QString detail = detailLine(line);
        // With nothing selected the optional compares unequal to every id, so no row is marked.
        TvRowData row{.key = QStringLiteral("line-") + id, .cells = {}, .selected = state_.selectedId() == line.id};
        if (phone_) {
            TvRowCell cell;
            cell.lines.push_back({.parts = {TvCellPart::textOf(day + QStringLiteral(" · ") + text(line.description), {.size = 14}, 1),
                                            amountPart(scope, line.amount)}});
            // The description is held to one line and takes the stretch, with the amount after it.
            cell.lines.back().parts.front().stretch = true;
            if (!detail.isEmpty()) cell.lines.push_back({.parts = {TvCellPart::textOf(detail, muted())}});
            // An empty stretching part goes before the chip. It is added only in this branch,
            // since the wide layout below relies on the chip being the first part.
            status.parts.insert(status.parts.begin(), TvCellPart::textOf(QString(), muted()));
            status.parts.front().stretch = true;
            cell.lines.push_back(std::move(status));
            row.cells.push_back(std::move(cell));
        } else {
            TvRowCell described;
            // A bank's descriptions run long: a squeezed column wraps them to as many lines as they need.
            TvCellPart says = TvCellPart::textOf(text(line.description), {.size = 14}, 0);
            says.key = QStringLiteral("recon-line-says-") + id;
            described.lines.push_back({.parts = {std::move(says)}});
            if (!detail.isEmpty()) described.lines.push_back({.parts = {TvCellPart::textOf(detail, muted())}});
            // The state over its actions, which go one a line where they do not fit side by side.
            TvRowCell state{.lines = {{.parts = {status.parts.front()}}}, .trailing = true};
            // Three parts, such as the chip, Find match and Card sales, become the chip on one
            // line and the two buttons on the next. A chip alone adds no second line, so no empty
            // one is left under it.
            if (status.parts.size() > 1)
                state.lines.push_back({.parts = {status.parts.begin() + 1, status.parts.end()}, .spacing = status.spacing, .wrap = true});
            // The cells follow the order of the column headings set in the constructor: date,
            // bank's words, amount, status.
            row.cells = {TvRowCell{.lines = {{.parts = {TvCellPart::fittedOf(day, {.size = 14})}}}},
                         std::move(described),
                         TvRowCell{.lines = {{.parts = {amountPart(scope, line.amount)}}}, .trailing = true},
                         std::move(state)};
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void ReconLinesPanel::press(const QString& partKey) {
    // A key without a stored action is ignored.
    if (const auto found = actions_.find(partKey); found != actions_.end()) {
        // The action is copied out before it runs. Selecting a line can lead back to
        // showSelection(), and rows() then clears actions_, which would destroy the function while
        // it is still running.
        const std::function<void()> action = found.value();
        action();
    }
}

// Takes the state as const: the cards only inform and carry no buttons.
QWidget* reconBooksPanel(const ReconState& state) {
    const AccountingScope& scope = state.scope();
    const std::vector<const BookLine*>& free = state.data().freeBook();
    std::vector<QWidget*> children;
    // Stops at whichever comes first, the end of the list or the limit, and keeps the order of
    // freeBook().
    for (std::size_t at = 0; at < free.size() && at < kBooksShown; ++at) {
        const BookLine& line = *free[at];
        const QString expected = accounting::shortDay(text(line.expectedOn));
        const QString detail = bookReference(line) + QStringLiteral(" · ") + accounting::shortDay(text(line.entryDate)) +
                               QStringLiteral(" · ") +
                               ToveraLanguage::tr(QStringLiteral("expected %1").arg(expected), QStringLiteral("متوقع %1").arg(expected));
        auto* card = new ListItemCard(bookTitle(line), detail, amountText(scope, line.amount));
        card->setObjectName(QStringLiteral("book-") + text(line.journalLineId));
        children.push_back(card);
    }
    // 34 free lines give 30 cards and "and 4 more"; exactly 30 give no such note.
    if (free.size() > kBooksShown) {
        const auto more = static_cast<qsizetype>(free.size() - kBooksShown);
        children.push_back(noteText(ToveraLanguage::tr(QStringLiteral("and %1 more").arg(more), QStringLiteral("و%1 أخرى").arg(more)),
                                    QStringLiteral("books-more")));
    }
    if (free.empty()) {
        children.push_back(noteText(ToveraLanguage::tr(QStringLiteral("Nothing: every book line is matched."),
                                                       QStringLiteral("لا شيء: كل سطور الدفاتر مطابقة."))));
    }
    auto* panel = new TitledPanel(
        {.title = ToveraLanguage::tr(QStringLiteral("In the books, not on this statement"), QStringLiteral("في الدفاتر، وليس في هذا الكشف")),
         .subtitle = ToveraLanguage::tr(QStringLiteral("Carried forward to the next statement"), QStringLiteral("تُرحّل إلى الكشف التالي")),
         .child = column(children)});
    panel->setObjectName(QStringLiteral("recon-books"));
    return panel;
}

// Lists the items carried in first, then those kept on this statement. With neither, the panel
// still appears, with its title and subtitle over an empty column.
QWidget* reconOpenItemsPanel(ReconState& state) {
    const ReconData& data = state.data();
    const AccountingScope& scope = state.scope();
    // Copies the list of pointers, not the items, so appending leaves the state's own list as it
    // was. The items themselves stay owned by the state's data.
    std::vector<const OpenItem*> items = data.carriedIn();
    items.insert(items.end(), data.keptHere().begin(), data.keptHere().end());
    std::vector<QWidget*> children;
    for (const OpenItem* item : items) {
        // True for an item kept on another statement. Only such an item names its statement's days
        // and gets a Find match button; one kept here has its own row in the lines panel, with
        // Stop keeping.
        const bool elsewhere = item->statementId != data.statement().id;
        QStringList second;
        if (elsewhere) {
            const QString range = dayRange(text(item->statementStartsOn), text(item->statementEndsOn));
            second << ToveraLanguage::tr(QStringLiteral("from the statement %1").arg(range), QStringLiteral("من كشف %1").arg(range));
        }
        if (item->note && !item->note->empty()) second << text(*item->note);
        if (!item->basis.empty()) second << accounting::readableIsoDates(text(item->basis));
        auto* trailing = new QWidget;
        auto* end = new QHBoxLayout(trailing);
        end->setContentsMargins(0, 0, 0, 0);
        end->setSpacing(8);
        end->addWidget(amountText(scope, item->line.amount));
        if (state.canAct() && elsewhere) {
            // The button holds the state by reference and the line id by value, since the item
            // pointer belongs to this loop. select() accepts the id of a carried item, as
            // selectedLine() also looks among those.
            end->addWidget(rowAction(ToveraLanguage::tr(QStringLiteral("Find match"), QStringLiteral("ابحث عن مطابقة")),
                                     [&state, lineId = item->line.id] { state.select(lineId); },
                                     QStringLiteral("open-find-") + text(item->line.id)));
        }
        auto* card = new ListItemCard(accounting::shortDay(text(item->line.postedOn)) + QStringLiteral(" · ") + text(item->line.description),
                                      second.join(QStringLiteral(" · ")), trailing);
        card->setObjectName(QStringLiteral("open-item-") + text(item->line.id));
        children.push_back(card);
    }
    auto* panel = new TitledPanel(
        {.title = ToveraLanguage::tr(QStringLiteral("Open items carried"), QStringLiteral("بنود مفتوحة مرحّلة")),
         .subtitle = ToveraLanguage::tr(
             QStringLiteral("Bank lines kept to match later: listed in Needs attention, carried to the next statement, and they do not stop the month lock"),
             QStringLiteral("سطور بنك محتفظ بها للمطابقة لاحقًا: تظهر في يحتاج انتباهك، وتُرحّل للكشف التالي، ولا توقف إقفال الشهر")),
         .child = column(children)});
    panel->setObjectName(QStringLiteral("recon-open-items"));
    return panel;
}

}  // namespace tovera::banks
