/*
 * Draws the lines of an order and sends the edit that removes one. render keeps one row per line
 * id, moves rows to the order's sequence, and compares a joined string of what a row should show
 * with what it shows, so unchanged rows are not touched. The Remove button has a string of its own
 * because it changes far more often than the texts. A click on it does not change the rows; it
 * sends the controller a cart without the line, and the row goes when a later render lacks that
 * line.
 */
#include "features/counter/counter_order_lines.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_edits.h"
#include "features/counter/counter_review_panel.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/lot_discount_labels.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/fitted_text.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }

// Lines the "Remove" label up with the detail line under the name.
int removeInset() {
    const ToveraLook& look = ToveraLook::instance();
    const qreal height = look.theme().lineHeight;
    const qreal texts = (look.textScaler().scale(15) + look.textScaler().scale(13)) * height;
    // With unscaled text and a line height of 1.25 the texts take (15 + 13) * 1.25 = 35, so the
    // result is 14 + 4 = 18. Once they take 39 or more it stays at 14, so the margin that render
    // derives by subtracting 14 is never negative.
    return 14 + static_cast<int>(std::max<qreal>(0, 39 - texts));
}

}  // namespace

// Each key joins the kind of note and the line id. It serves as the object name and is part of the
// string render compares, so it must stay the same between renders of the same line.
std::vector<CounterLineNote> counterLineNotes(const CounterOrderLine& line) {
    const QString id = q(line.id());
    std::vector<CounterLineNote> notes;
    if (const auto discount = lineDiscountLabel(line.discountSnapshot()))
        notes.push_back({QStringLiteral("counter-line-discount-") + id, *discount, true});
    if (const auto tax = lineTaxOnTopLabel(line)) notes.push_back({QStringLiteral("counter-line-tax-") + id, *tax});
    if (line.medicineNoDiscount())
        notes.push_back({QStringLiteral("counter-line-medicine-") + id,
                         ToveraLanguage::tr(QStringLiteral("Medicine: no discount, points can't pay"),
                                            QStringLiteral("دواء: بدون خصم ولا يُدفع بالنقاط"))});
    if (const auto& price = line.insurancePrice()) {
        const auto rule = price->find("rule");
        // Anything other than the rule MARKET, including a missing rule or a value that is not an
        // object, is worded as the last batch price. The end check has to come before the iterator
        // is read.
        const bool market = price->is_object() && rule != price->end() && *rule == "MARKET";
        notes.push_back({QStringLiteral("counter-line-insurance-") + id,
                         market ? ToveraLanguage::tr(QStringLiteral("Latest market price"), QStringLiteral("آخر سعر سوق"))
                                : ToveraLanguage::tr(QStringLiteral("Last batch price"), QStringLiteral("سعر آخر تشغيلة")),
                         true});
    }
    return notes;
}

// Holds plain pointers. The widgets belong to their Qt parents, while the Row itself belongs to
// rows_ and is deleted by hand.
struct CounterOrderLines::Row {
    QWidget* widget;
    TextView* name;
    TextView* detail;
    QVBoxLayout* notes;
    FittedText* total;
    TvButton* remove;
    // What the row shows now, and its Remove: a line that shows the same is left alone.
    QString shown;
    // Label, bottom margin and visibility of the Remove button in one string, compared before the
    // button is touched.
    QString removal;
};

CounterOrderLines::CounterOrderLines(CounterScreenState& state, QWidget* parent)
    : QWidget(parent), state_(state), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

CounterOrderLines::~CounterOrderLines() {
    // Frees the Row records alone; the widgets they point to are children of this widget and go
    // with it.
    for (auto& [id, row] : rows_) delete row;
}

// Finds the row of a line or builds an empty one. A new row is not yet in the column and has no
// words; render does both right after the call.
CounterOrderLines::Row& CounterOrderLines::rowFor(const std::string& lineId) {
    if (auto found = rows_.find(lineId); found != rows_.end()) return *found->second;
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("counter-line-") + QString::fromStdString(lineId));
    widget->setMinimumHeight(56);
    auto* grid = new QGridLayout(widget);
    grid->setContentsMargins(24, 10, 24, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new TextView({}, TvTextStyle{15, QFont::Bold});
    auto* detail = new TextView({}, TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText});
    auto* notes = new QVBoxLayout;
    notes->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(detail);
    texts->addLayout(notes);
    texts->addStretch(1);
    // The texts span both grid rows at the leading side, so the total at the top and Remove at the
    // bottom share the other column without pushing the notes down.
    grid->addLayout(texts, 0, 0, 2, 1);
    auto* total = new FittedText({}, TvTextStyle{15, QFont::Bold});
    total->setTextDirection(moneyDirection());
    grid->addWidget(total, 0, 1, Qt::AlignTrailing | Qt::AlignTop);
    TvButtonStyle ghost = tvButton(TvButtonKind::ghost);
    ghost.foreground = &ToveraColors::red;
    ghost.minimumHeight = 48;
    auto* remove = new TvButton(ghost);
    grid->addWidget(remove, 1, 1, Qt::AlignTrailing | Qt::AlignBottom);
    const std::string id = lineId;
    // The id is captured by value, as the reference passed in may be gone by the time of a click.
    // The explicit this-> is needed because the local button named remove hides the method.
    connect(remove, &QPushButton::clicked, this, [this, id] { this->remove(id); });
    // shown and removal start empty, and the strings render compares them with contain separators
    // at least, so a new row is always filled the first time.
    auto* row = new Row{widget, name, detail, notes, total, remove};
    rows_.emplace(lineId, row);
    return *row;
}

void CounterOrderLines::render(const CounterView& view, const CounterOrder& order, bool editable) {
    order_.keep(state_, order);
    const bool arabic = ToveraLanguage::isArabic();
    const QString currency = QString::fromStdString(view.currency);
    // Shown one by one, each Remove would lay all lines, and the page, out again at once: while they
    // change the lines' layout waits, and lays them out once after.
    const bool regroup = isVisible() && !rows_.empty() && editable != removesShown_;
    if (regroup) column_->setEnabled(false);
    removesShown_ = editable;
    std::set<std::string> shown;
    int index = 0;
    // Runs parallel to order.lines(), so index must be used for the lookup before it is raised. An
    // entry can be null; the line then shows no batch or expiry.
    const std::vector<const CounterChoice*> choices = lineChoices_.of(view, order.lines());
    const QDate today = state_.today(view);
    for (const CounterOrderLine& line : order.lines()) {
        const CounterChoice* choice = choices[static_cast<std::size_t>(index)];
        // A line without an id is keyed by its position, so the third line becomes "2".
        const std::string id = line.id().value_or(std::to_string(index));
        shown.insert(id);
        Row& row = rowFor(id);
        // The layout follows the order's own order of lines.
        if (column_->indexOf(row.widget) != index) column_->insertWidget(index, row.widget);
        ++index;
        QStringList detail{quantityLine(line, choice)};
        std::optional<QString> near;
        if (choice != nullptr) {
            if (choice->batch) detail << CounterScreenState::iso(QString::fromStdString(*choice->batch));
            near = CounterScreenState::soon(choice->firstExpiry ? std::optional<QString>(QString::fromStdString(*choice->firstExpiry))
                                                                : std::nullopt,
                                            today);
            if (near) detail << *near;
        }
        // The Remove button comes and goes with every busy step; the texts stay.
        const QString label = ToveraLanguage::tr(QStringLiteral("Remove"), QStringLiteral("حذف"));
        const int inset = editable ? removeInset() - 14 : 10;
        // The margin is part of the string so that a new text size refreshes the row even if label
        // and editable stay the same; a new language does so through the label.
        const QString removal = label + QChar(0x1f) + QString::number(inset) + (editable ? u'e' : u'-');
        if (removal != row.removal) {
            row.removal = removal;
            row.remove->setText(label);
            row.remove->setObjectName(QStringLiteral("counter-remove-") + QString::fromStdString(id));
            row.remove->setVisible(editable);
            // The button's label sits 14 px above its own bottom edge; the rest of the inset is the row's.
            static_cast<QGridLayout*>(row.widget->layout())->setContentsMargins(24, 10, 24, inset);
        }
        const std::vector<CounterLineNote> notes = counterLineNotes(line);
        // Positions 0, 1 and 3 are read again below as name, detail and total, so they must not
        // move. Position 2 is not shown; it makes a change of the expiry colour count as a
        // difference.
        QStringList shownNow{QString::fromStdString(line.shownName(arabic)), detail.join(QStringLiteral(" · ")),
                             near ? QStringLiteral("n") : QString(), CounterScreenState::money(currency, q(line.lineTotal()))};
        for (const CounterLineNote& note : notes) shownNow << note.key << note.text << (note.brand ? QStringLiteral("b") : QString());
        const QString joined = shownNow.join(QChar(0x1f));
        // Comes after the Remove button is handled, so a row with unchanged texts still gets its
        // button updated.
        if (joined == row.shown) continue;
        row.shown = joined;
        row.name->setText(shownNow[0]);
        row.detail->setText(shownNow[1]);
        row.detail->setTextStyle(TvTextStyle{13, QFont::Normal, near ? TvColor(&ToveraColors::accent) : TvColor(&ToveraColors::mutedText)});
        // The notes are rebuilt whole; without this the old ones would stay above the new.
        clearLayout(row.notes);
        for (const CounterLineNote& note : notes) {
            auto* text = new TextView(note.text, TvTextStyle{13, QFont::Normal,
                                                             note.brand ? TvColor(&ToveraColors::brand) : TvColor(&ToveraColors::mutedText)});
            text->setObjectName(note.key);
            row.notes->addWidget(text);
        }
        row.total->setText(shownNow[3]);
    }
    // Drops rows whose line is no longer in the order: with rows a, b and c and an order of a and
    // c, b goes. The widget is deleted before its Row, which holds the pointer to it, and erase
    // supplies the next valid iterator.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (shown.contains(it->first)) {
            ++it;
            continue;
        }
        // A layout that waits hears no widget go: the line leaves it before it is deleted.
        column_->removeWidget(it->second->widget);
        delete it->second->widget;
        delete it->second;
        it = rows_.erase(it);
    }
    if (regroup) {
        column_->setEnabled(true);
        // Enabling a layout does not arrange it by itself; invalidate asks for the one pass that
        // was held back.
        column_->invalidate();
    }
}

void CounterOrderLines::remove(const std::string& lineId) {
    // Checked again at the click, since the state may have stopped being editable after the button
    // was drawn.
    if (!order_ || !state_.editable()) return;
    CounterCart cart;
    try {
        // If the order cannot be turned into a cart, the failure is logged and nothing is sent, so
        // no partial cart reaches the controller.
        cart = CounterEdits::cartOf(*order_);
    } catch (const std::exception& failure) {
        logFailure("counter_screen", failure);
        return;
    }
    // EDIT carries the whole remaining cart, not the difference: removing b from a, b and c sends
    // a and c. The customer goes along unchanged, with the version of the order the user saw.
    std::erase_if(cart, [&](const CounterCartLine& line) { return line.lineId == lineId; });
    runCounterStep(state_.controller().perform(
        {.kind = "EDIT", .customerId = order_->customerId(), .lines = std::move(cart), .reviewedVersion = order_->version()}));
}

}  // namespace tovera
