/*
 * Builds the panel for items that were still open when a bank's first statement began. One form
 * adds a cheque or deposit dated before the statement; a second part, present only when there are
 * fitting book lines, marks them as cleared earlier. Each change to the direction, date, amount or
 * ticks ends in refresh(), which sets the chips and decides whether the two buttons can be
 * pressed. body() and the ticked ids are read when a button's action asks for its request.
 */
#include "features/accounting/banks/recon_opening_items.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/recon_data.h"
#include "features/accounting/banks/recon_state.h"
#include "features/accounting/banks/recon_words.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/submit_button.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Grouping commas are dropped, so "1,250.50" is checked and sent as "1250.50".
QString typedAmount(const QLineEdit* field) { return trimmedText(field->text()).remove(u','); }

QLineEdit* textField(const QString& key) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setMinimumHeight(44);
    return field;
}

}  // namespace

ReconOpeningItems::ReconOpeningItems(ReconState& state, bool phone, QWidget* parent)
    : QWidget(parent), state_(state), date_(new TvDateField(QStringLiteral("opening-date"))),
      amount_(textField(QStringLiteral("opening-amount"))), reference_(textField(QStringLiteral("opening-ref"))) {
    const ReconData& data = state_.data();
    // The parts are collected first and given a parent when the column takes them below; their
    // order here is their order on screen.
    std::vector<QWidget*> children;
    for (const Match& match : data.matches()) {
        // Lists the opening items already recorded; matches of another kind, or no longer live,
        // are passed over.
        if (!match.live() || match.kind != "OPENING_ITEM") continue;
        const QString entry = match.entry ? text(match.entry->number) : QString();
        children.push_back(noteText(text(match.basis) + QStringLiteral(" · ") + entry, QStringLiteral("opening-item-") + text(match.id)));
    }
    auto* chips = new QWidget;
    QBoxLayout* chipRow = phone ? static_cast<QBoxLayout*>(new QVBoxLayout(chips)) : new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    const std::vector<std::pair<std::string, Words>> directions{
        {"CHEQUE", {QStringLiteral("Cheque not cashed yet"), QStringLiteral("شيك لم يُصرف بعد")}},
        {"DEPOSIT", {QStringLiteral("Deposit not credited yet"), QStringLiteral("إيداع لم يُضف بعد")}}};
    // The callback copies the direction, because this list is gone once the constructor returns
    // while the chips stay.
    for (const auto& [direction, words] : directions) {
        ToggleButton* chip = toggleButton(direction == direction_, QStringLiteral("opening-") + text(direction), ToveraLanguage::tr(words),
                            [this, direction] {
                                direction_ = direction;
                                refresh();
                            },
                            220);
        directions_.push_back(chip);
        chipRow->addWidget(chip);
    }
    // Takes up the spare width, so the chips keep together at the start of the row.
    if (!phone) chipRow->addStretch(1);
    children.push_back(chips);

    auto* fields = new QWidget;
    QLayout* fieldRow = nullptr;
    if (phone) {
        auto* column = new QVBoxLayout(fields);
        column->setSpacing(12);
        fieldRow = column;
    } else {
        // Side by side where the panel has the width, else the next goes under.
        fieldRow = new WrapLayout(fields, 12);
        // Wide enough for its "YYYY-MM-DD" hint beside the calendar button, in either language's font.
        date_->setFixedWidth(std::max(150, date_->sizeHint().width()));
        amount_->setFixedWidth(150);
        reference_->setFixedWidth(180);
    }
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Date"), QStringLiteral("التاريخ")), date_));
    fieldRow->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Amount"), QStringLiteral("المبلغ")), amount_));
    fieldRow->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Cheque or reference"), QStringLiteral("الشيك أو المرجع")), reference_));
    children.push_back(fields);
    const QString first = accounting::day(text(data.statement().startsOn));
    children.push_back(noteText(ToveraLanguage::tr(QStringLiteral("Dated before %1, the start of this statement.").arg(first),
                                                   QStringLiteral("بتاريخ قبل %1، بداية هذا الكشف.").arg(first))));
    add_ = new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Add opening item"), QStringLiteral("أضف بندًا افتتاحيًا")),
                             .action = state_.action([this]() -> ReconState::Request {
                                 // The body is built when the request is made and stored in it, so
                                 // typing during the sending does not change what is sent.
                                 return [sent = body()](const CloudBanksApi& api, const std::string& statementId) {
                                     return api.openingItem(statementId, sent);
                                 };
                             }),
                             .list = thisStatementWords(),
                             .kind = TvButtonKind::secondary,
                             .key = QStringLiteral("opening-add")});
    children.push_back(add_);
    // A null part means that no book line qualifies, and the panel then ends with the add button.
    if (QWidget* cleared = clearedPart()) children.push_back(cleared);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (QWidget* child : children) column->addWidget(child);
    auto* panel = new TitledPanel(
        {.title = ToveraLanguage::tr(QStringLiteral("Opening items"), QStringLiteral("البنود الافتتاحية")),
         .subtitle = ToveraLanguage::tr(
             QStringLiteral("First statement of this bank: cheques and transfers not cleared at the start, each matched later when the bank clears it"),
             QStringLiteral("أول كشف لهذا البنك: شيكات وتحويلات لم تُصرف عند البداية، تُطابق كل منها لاحقًا عند صرفها")),
         .child = content,
         .phone = phone});
    panel->setObjectName(QStringLiteral("recon-opening-items"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // The reference field is not connected, as it is optional and has no say in whether the item
    // can be added.
    connect(date_, &TvDateField::changed, this, [this] { refresh(); });
    connect(amount_, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Has to come after add_ and the cleared part are built, since it sets the state of both
    // buttons.
    refresh();
}

// Offers the book lines that no live match has taken and that are dated before the statement
// starts. Returns null when there are none, which also leaves cleared_ null.
QWidget* ReconOpeningItems::clearedPart() {
    const ReconData& data = state_.data();
    const AccountingScope& scope = state_.scope();
    std::vector<const BookLine*> candidates;
    for (const BookLine* line : data.freeBook()) {
        // Dates are compared as text, which gives calendar order because year, month and day stand
        // in that order with fixed widths. A line dated on the start day itself is left out.
        if (line->entryDate < data.statement().startsOn) candidates.push_back(line);
    }
    if (candidates.empty()) return nullptr;
    auto* part = new QWidget;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(thinDivider(4));
    column->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Cleared before this statement"), QStringLiteral("صُرفت قبل هذا الكشف")),
                                   {.size = 14, .weight = QFont::DemiBold}));
    column->addWidget(noteText(ToveraLanguage::tr(
        QStringLiteral("Book lines dated before the statement that the bank had already cleared: tick them so they are not carried."),
        QStringLiteral("سطور دفاتر بتاريخ قبل الكشف صرفها البنك بالفعل: حددها حتى لا تُرحّل."))));
    for (const BookLine* line : candidates) {
        // The tile keeps a copy of the id, not the line pointer, which points into the reading and
        // would tie the tile to its lifetime.
        const std::string id = line->journalLineId;
        column->addWidget(tickTile(QStringLiteral("cleared-") + text(id),
                                   [this, id](bool on) {
                                       // Erased before it is added, so an id is in the list at
                                       // most once.
                                       std::erase(ticked_, id);
                                       if (on) ticked_.push_back(id);
                                       refresh();
                                   },
                                   bookTitle(*line) + QStringLiteral("  ") + accounting::money(scope, text(line->amount)), false,
                                   bookReference(*line) + QStringLiteral(" · ") + accounting::shortDay(text(line->entryDate))));
    }
    cleared_ = new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Mark as cleared before"), QStringLiteral("علّمها كمصروفة من قبل")),
                                 .action = state_.action([this]() -> ReconState::Request {
                                     // Copies the ticked ids into the request, so later ticks do
                                     // not alter one already made.
                                     return [ids = ticked_](const CloudBanksApi& api, const std::string& statementId) {
                                         return api.clearedBefore(statementId, ids);
                                     };
                                 }),
                                 .list = thisStatementWords(),
                                 .kind = TvButtonKind::secondary,
                                 .key = QStringLiteral("cleared-save")});
    column->addWidget(cleared_);
    return part;
}

// True when the user may post, the date is well formed and before the statement's first day, and
// the amount is valid. The form of the date is tested before the comparison, because comparing
// text gives calendar order only for well-formed dates. The start day itself is refused.
bool ReconOpeningItems::addable() const {
    const QString date = trimmedText(date_->text());
    return state_.scope().workspace().can("post") && isIsoDate(date) && date < text(state_.data().statement().startsOn) &&
           accounting::validAmount(typedAmount(amount_));
}

// Turns the typed form into what the service is sent. It does not check the input itself: the add
// button is enabled only while addable() holds, and that is what vouches for the date and amount.
Json ReconOpeningItems::body() const {
    // The amount goes through exact units and back to text, so the service gets one uniform
    // spelling whatever grouping was typed: "1,250.5" becomes 12,505,000 units first.
    Json sent = {{"direction", direction_},
                 {"date", trimmedText(date_->text()).toStdString()},
                 {"amount", moneyText(accounting::units(typedAmount(amount_)))}};
    const QString reference = trimmedText(reference_->text());
    // An empty reference is left out of the body altogether instead of being sent as an empty
    // text.
    if (!reference.isEmpty()) sent["reference"] = reference.toStdString();
    return sent;
}

// Brings the chips and both buttons in line with the current state; it changes no input, so it can
// be called at any time once add_ exists.
void ReconOpeningItems::refresh() {
    // Chips are recognised by object name, so the "opening-" prefix here must stay the same as the
    // one they are created with. With direction_ at CHEQUE only "opening-CHEQUE" is selected.
    for (ToggleButton* chip : directions_) chip->setSelected(chip->objectName() == QStringLiteral("opening-") + text(direction_));
    add_->button()->setEnabled(addable());
    // cleared_ is null when no book line qualified. Otherwise the button needs the right to post
    // and at least one tick.
    if (cleared_) cleared_->button()->setEnabled(state_.scope().workspace().can("post") && !ticked_.empty());
}

}  // namespace tovera::banks
