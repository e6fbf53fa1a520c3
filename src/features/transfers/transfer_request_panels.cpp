/*
 * Draws the page where a person asks for a transfer between branches: the route, the search for
 * medicines, the lines so far and the confirmation. The widgets are built from what the controller
 * and the screen's page state hold at that moment, and a change is written to one of these before
 * the screen renders again. A line takes a search, then a chosen product, then a unit, batch and
 * quantity, and only after that can the controller add it. Searching, selecting and creating are
 * coroutines that outlast the click, so those that go on to use the screen first check that it
 * still exists.
 */
#include "features/transfers/transfer_request_panels.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "features/auth/user_account_parts.h"
#include "features/transfers/transfer_management_controller.h"
#include "features/transfers/transfer_management_screen.h"
#include "features/transfers/transfer_words.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/text.h"
#include "transport/human_cloud_client.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/controls/content_width_combo_box.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/quantity_words.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr std::string_view kLogTag = "transfer_management_screen";
// Central results come in pages of this size. A page that is full is taken to mean another may
// follow, since no total is read here.
constexpr std::int64_t kPage = 50;
// Upper end of the clamp that paging() puts on the offset of the previous page.
constexpr std::int64_t kMostOffset = 1'000'000;
// Joins the parts of a label, and lineCard() also looks for the last one to split the unit off a
// line's label. Changing it here alone would leave that split without a match in labels joined by
// the old mark.
const QString kDot = QStringLiteral(" · ");

// Strings are held as UTF-8 outside the widgets, and QString::fromStdString reads them as such, so
// Arabic names survive the trip.
QString text(const std::string& value) { return QString::fromStdString(value); }

std::string trimmed(const QLineEdit* field) { return std::string(trimWhiteSpace(field->text().toStdString())); }

// The box is made without a parent, so the caller has to place it in a layout or field that takes
// it over. The key becomes the object name by which the box can be found.
ContentWidthComboBox* dropDown(const QString& key) {
    auto* box = new ContentWidthComboBox;
    box->setObjectName(key);
    box->setMinimumHeight(44);
    // As wide as its longest entry, within the width its field is held to, so a name shows whole.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// Sets the current entry to the one holding `value`, none when no entry does.
void choose(QComboBox* box, const std::optional<std::string>& value) {
    box->setCurrentIndex(value ? box->findData(text(*value)) : -1);
}

// Empty entry data reads as no choice, which is how "Any batch" in lineFields() turns into none.
// An index of -1 gives the same result, because itemData then returns an invalid value whose
// string is empty.
std::optional<std::string> valueAt(QComboBox* box, int index) {
    const QString value = box->itemData(index).toString();
    return value.isEmpty() ? std::nullopt : std::optional(value.toStdString());
}

// The button is its own connection context, so the click handler goes away with it. A handler that
// returns a task, such as the one calling select(), has that task dropped here; a QCoro task
// starts at once and runs on without its holder.
TvButton* textButton(const QString& label, const QString& key, bool enabled, bool red, std::function<void()> onClick) {
    TvButtonStyle style = transferAction(TvButtonKind::ghost);
    if (red) style.foreground = &ToveraColors::red;
    auto* button = new TvButton(style, label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    return button;
}

// The field taking the room with the button beside it from 420 wide, else the button under it.
QWidget* pair(QWidget* field, QWidget* button, int width) {
    auto* holder = new QWidget;
    // Both arms are cast to QBoxLayout so that the lines below can fill a row or a column alike.
    // At 420 the two share a row; at 419 the button goes underneath.
    QBoxLayout* layout = width >= 420 ? static_cast<QBoxLayout*>(new QHBoxLayout(holder))
                                      : static_cast<QBoxLayout*>(new QVBoxLayout(holder));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(field, 1);
    layout->addWidget(width >= 420 ? besideField(button) : button, 0, Qt::AlignBottom);
    return holder;
}

QWidget* progressLine() {
    auto* track = new QWidget;
    track->setFixedHeight(2);
    return new BusyBar(track, true);
}

}  // namespace

// Looks the id up in the controller's present branches and gives a dash both when nothing is
// chosen and when the id is not among them. The confirmation therefore never shows a bare id.
QString TransferRequestPanels::branchName(const std::optional<std::string>& id) const {
    if (id) {
        for (const OwnerBranch& branch : screen_.controller_.branches()) {
            if (branch.id() == *id) return text(branch.name());
        }
    }
    return QStringLiteral("—");
}

// Builds the two branch boxes, the request number and the navigation buttons in a wrapping bar.
// The chosen ids live in the page state, not in the boxes, so a newly built row shows the same
// route.
QWidget* TransferRequestPanels::routeRow() {
    TransferManagementController& controller = screen_.controller_;
    TransferPageState& state = screen_.state_;
    const bool editable = controller.canEdit();
    const std::vector<OwnerBranch> branches = controller.branches();

    auto* source = dropDown(QStringLiteral("transfer-source"));
    auto* destination = dropDown(QStringLiteral("transfer-destination"));
    for (const OwnerBranch& branch : branches) {
        const QString label = text(branch.name()) + kDot + text(branch.code());
        source->addItem(label, text(branch.id()));
        // The source is left out of the destinations, so a branch cannot be picked as both ends.
        // With branches A, B and C and source A, the second box lists only B and C.
        if (state.source != branch.id()) destination->addItem(label, text(branch.id()));
    }
    // Has to follow the filling of both boxes, as the entry is found by the id stored with it.
    choose(source, state.source);
    choose(destination, state.destination);
    // The boxes keep one width whatever is chosen, so a choice never moves the fields beside them; a long
    // name shows whole in the list and in the tooltip.
    for (ContentWidthComboBox* box : {source, destination}) box->giveWay(28);
    source->setEnabled(editable);
    destination->setEnabled(editable);
    // QComboBox emits activated only for a choice the person makes, so setting the current entry
    // in choose() does not come back through this handler.
    QObject::connect(source, &QComboBox::activated, &screen_, [this, source](int index) {
        TransferPageState& kept = screen_.state_;
        kept.source = valueAt(source, index);
        // Keeps the two ends different when the source changes. With A to B chosen, picking B as
        // the source clears the destination, and the person has to choose it again.
        if (kept.destination == kept.source) kept.destination.reset();
        // The render waits for the event loop so that the box can finish its own signal first.
        // With the screen as context, the call is dropped if the screen is destroyed before then.
        QTimer::singleShot(0, &screen_, &TransferManagementScreen::render);
    });
    QObject::connect(destination, &QComboBox::activated, &screen_, [this, destination](int index) {
        // The source needs no such check here, because its branch was not offered in this box.
        screen_.state_.destination = valueAt(destination, index);
        QTimer::singleShot(0, &screen_, &TransferManagementScreen::render);
    });

    auto* bar = new QWidget;
    auto* wrap = new WrapLayout(bar, 12);
    // Holds each field between 200 and 300 wide, so the wrapping bar can move whole fields to the
    // next line instead of squeezing them.
    const auto capped = [](QWidget* widget) {
        widget->setMaximumWidth(300);
        widget->setMinimumWidth(200);
        return widget;
    };
    wrap->addWidget(capped(labeledField(L::tr(QStringLiteral("Source branch"), QStringLiteral("فرع المصدر")), source)));
    wrap->addWidget(capped(labeledField(L::tr(QStringLiteral("Destination branch"), QStringLiteral("فرع الوجهة")), destination)));
    // The edit belongs to the page state and is not made here; create() later reads the number
    // from that same edit.
    wrap->addWidget(capped(transferField(state.requestNumberText, L::tr(QStringLiteral("Request number"), QStringLiteral("رقم الطلب")),
                                         {.enabled = editable})));
    // Only a screen opened for a warehouse has a list of transfers to return to from this form.
    if (screen_.warehouseId_) {
        auto* back = new TvButton(transferAction(TvButtonKind::secondary),
                                  L::tr(QStringLiteral("Back to transfers"), QStringLiteral("العودة إلى التحويلات")));
        back->setObjectName(QStringLiteral("warehouse-back-to-transfers"));
        QObject::connect(back, &QPushButton::clicked, &screen_, [this] {
            // The flag is cleared before the render, which would otherwise still find the request
            // form asked for.
            screen_.state_.requesting = false;
            screen_.controller_.loadTransfers();
            screen_.render();
        });
        wrap->addWidget(besideField(back));
    }
    auto* activity = new TvButton(transferAction(TvButtonKind::secondary),
                                  L::tr(QStringLiteral("Transfer activity"), QStringLiteral("سجل التحويلات")));
    activity->setObjectName(QStringLiteral("transfer-activity"));
    QObject::connect(activity, &QPushButton::clicked, &screen_, [this] { screen_.onActivity_(); });
    wrap->addWidget(besideField(activity));
    return bar;
}

// Stacks the search, its results, the fields for the chosen product and the lines already added.
// Each part appears only when the state calls for it, so the panel changes as the person moves
// from searching to adding.
QWidget* TransferRequestPanels::addLinePanel(int width) {
    TransferManagementController& controller = screen_.controller_;
    TransferPageState& state = screen_.state_;
    std::vector<QWidget*> children;
    if (controller.branches().empty()) {
        children.push_back(userMuted(L::tr(QStringLiteral("Branch access discovery is unavailable for this account."),
                                           QStringLiteral("اكتشاف صلاحيات الفروع غير متاح لهذا الحساب.")),
                                     QStringLiteral("transfer-branches-unavailable")));
    }
    // The pharmacy search runs outside the controller, so its own flag is tested beside busy().
    // Both the button and the Enter key are held back until the two searches are done.
    const bool searchable = !controller.busy() && !state.pharmacySearching;
    auto* search = new TvButton(transferAction(TvButtonKind::secondary), L::tr(QStringLiteral("Search"), QStringLiteral("بحث")));
    search->setObjectName(QStringLiteral("transfer-search-submit"));
    search->setEnabled(searchable);
    QObject::connect(search, &QPushButton::clicked, &screen_, [this] { searchBoth(); });
    children.push_back(pair(transferField(state.searchText,
                                          L::tr(QStringLiteral("Search medicines by name"), QStringLiteral("ابحث عن الأدوية بالاسم")),
                                          {.enabled = searchable, .submit = [this] { searchBoth(); }}),
                            search, width));
    children.push_back(noteText(L::tr(QStringLiteral("Finds central products and this pharmacy's own medicines."),
                                      QStringLiteral("يبحث في الأصناف المركزية وفي أدوية الصيدلية الخاصة."))));
    // At most one of these messages shows, and the order decides which: a running search hides the
    // failure of an earlier one, and a failure hides "no match", which could not be claimed with
    // half of the search unanswered.
    if (state.pharmacySearching) {
        children.push_back(progressLine());
    } else if (state.pharmacySearchFailed) {
        children.push_back(noteText(L::tr(QStringLiteral("This pharmacy's own medicines could not be loaded. Check the "
                                                         "connection and search again."),
                                          QStringLiteral("تعذر تحميل أدوية الصيدلية الخاصة. تحقق من الاتصال وابحث مجددًا.")),
                                    QStringLiteral("transfer-pharmacy-search-failed")));
    } else if (state.pharmacySearched && state.pharmacyResults.empty() && controller.results().empty()) {
        children.push_back(noteText(L::tr(QStringLiteral("No medicine matches this name."), QStringLiteral("لا يوجد دواء بهذا الاسم.")),
                                    QStringLiteral("transfer-search-empty")));
    }
    // Stands apart from the messages above, so central results still show when the pharmacy's own
    // search has failed or is running.
    if (!controller.results().empty() || !state.pharmacyResults.empty()) children.push_back(searchResults());
    // The offset test keeps the buttons on a later page that is short or empty. With 50 matches in
    // all, the second page has offset 50 and no results, and "Previous page" must still be there
    // to leave it.
    if (state.searchOffset > 0 || controller.results().size() >= kPage) children.push_back(paging());
    if (const std::optional<TransferCatalogProduct>& product = controller.product()) {
        children.push_back(thinDivider(4));
        children.push_back(subheading(text(product->nameIn(L::isArabic()))));
        // An inactive product gets a warning only; the fields below are still drawn.
        if (product->status() != "ACTIVE") {
            children.push_back(new TextView(L::tr(QStringLiteral("This product is inactive."), QStringLiteral("هذا الصنف غير نشط.")),
                                            TvTextStyle{.size = 14, .color = &ToveraColors::red}));
        }
        children.push_back(lineFields(width));
        // Shown inside the product's part, so a refusal is seen only while a product is chosen.
        // add() sets it, and a successful add or a new selection clears it.
        if (state.localFailure) {
            auto* refused = new TextView(*state.localFailure, TvTextStyle{.size = 14, .color = &ToveraColors::red});
            refused->setObjectName(QStringLiteral("transfer-line-failure"));
            children.push_back(refused);
        }
    }
    children.push_back(thinDivider(4));
    children.push_back(subheading(L::tr(QStringLiteral("Lines in this request"), QStringLiteral("سطور هذا الطلب"))));
    if (controller.lines().empty()) {
        children.push_back(userMuted(L::tr(QStringLiteral("No lines yet."), QStringLiteral("لا توجد سطور بعد.")),
                                     QStringLiteral("transfer-lines-empty")));
    }
    // Cards are built by position, because the line's data, label and batch are looked up by the
    // same index in lineCard().
    for (std::size_t index = 0; index < controller.lines().size(); ++index) children.push_back(lineCard(index));
    auto* panel = new UserPanel({.title = L::tr(QStringLiteral("Add line"), QStringLiteral("إضافة سطر")),
                                 .subtitle = L::tr(QStringLiteral("Stock availability is checked by the source. Draft edits "
                                                                  "do not reserve stock."),
                                                   QStringLiteral("يتحقق المصدر من توفر المخزون. تعديل المسودة لا يحجز المخزون.")),
                                 .children = std::move(children)});
    panel->setObjectName(QStringLiteral("transfer-add-line-panel"));
    return panel;
}

// Puts the two searches into one table, central products first. The test of kind lets each source
// supply only its own sort of product, so a pharmacy product among the controller's results is not
// listed from there.
QWidget* TransferRequestPanels::searchResults() {
    TransferManagementController& controller = screen_.controller_;
    // Points into the result lists without copying them, so it is good only while those lists stay
    // unchanged, here until the rows are built.
    std::vector<const TransferCatalogProduct*> shown;
    for (const TransferCatalogProduct& product : controller.results()) {
        if (product.kind() == "CENTRAL") shown.push_back(&product);
    }
    for (const TransferCatalogProduct& product : screen_.state_.pharmacyResults) {
        if (product.kind() == "PHARMACY") shown.push_back(&product);
    }
    std::vector<TvTableRow> rows;
    for (const TransferCatalogProduct* product : shown) {
        const QString scope = product->kind() == "CENTRAL"
                                  ? L::tr(QStringLiteral("Central catalogue"), QStringLiteral("الدليل المركزي"))
                                  : L::tr(QStringLiteral("This pharmacy's own"), QStringLiteral("خاص بالصيدلية"));
        // Copied for the click handler, which runs long after the loop and may find the result
        // lists replaced.
        const std::string kind = product->kind();
        const std::string id = product->id();
        auto* chosen = textButton(L::tr(QStringLiteral("Choose"), QStringLiteral("اختيار")),
                                  QStringLiteral("transfer-choose-") + text(id), !controller.busy(), false,
                                  [this, kind, id] { select(kind, id); });
        // The stretch before the button pushes it to the far end of its cell.
        auto* end = new QWidget;
        auto* endRow = new QHBoxLayout(end);
        endRow->setContentsMargins(0, 0, 0, 0);
        endRow->addStretch(1);
        endRow->addWidget(chosen);
        rows.push_back({.key = QStringLiteral("transfer-result-") + text(id),
                        .cells = {new TwoLine(text(product->nameIn(L::isArabic())), scope), end}});
    }
    auto* table = new TvTable({{L::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), 4}, {QString(), 2, true}},
                              std::move(rows), 56);
    table->setObjectName(QStringLiteral("transfer-search-results"));
    return table;
}

// Moves through the central results only; the pharmacy's own products are fetched without an
// offset and stay as they are.
QWidget* TransferRequestPanels::paging() {
    TransferManagementController& controller = screen_.controller_;
    // Captured when the buttons are drawn, so each click counts from the page on show. From offset
    // 50, "Previous page" asks for 0 and "Next page" for 100.
    const std::int64_t offset = screen_.state_.searchOffset;
    auto* previous = textButton(L::tr(QStringLiteral("Previous page"), QStringLiteral("الصفحة السابقة")),
                                QStringLiteral("transfer-search-previous"), !controller.busy() && offset != 0, false,
                                [this, offset] { page(std::clamp<std::int64_t>(offset - kPage, 0, kMostOffset)); });
    auto* next = textButton(L::tr(QStringLiteral("Next page"), QStringLiteral("الصفحة التالية")),
                            QStringLiteral("transfer-search-next"),
                            !controller.busy() && controller.results().size() >= kPage, false,
                            [this, offset] { page(offset + kPage); });
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(previous);
    layout->addStretch(1);
    layout->addWidget(next);
    return holder;
}

// The offset is stored before the search so that a render during it already draws the buttons for
// the new page. The query is the field's text at the time of the click.
void TransferRequestPanels::page(std::int64_t offset) {
    screen_.state_.searchOffset = offset;
    screen_.controller_.search(trimmed(screen_.state_.searchText), offset);
}

// Gives the unit to preselect and to add with, so lineFields() and add() agree even when the
// person never touched the box. A stored choice counts only while the product still has that unit;
// otherwise the unit with the largest factor is used, and none if there are no units.
std::optional<std::string> TransferRequestPanels::chosenUnit() const {
    const std::vector<TransferCatalogUnit>& units = screen_.controller_.packagingUnits();
    const std::optional<std::string>& choice = screen_.state_.unitChoice;
    if (choice && std::any_of(units.begin(), units.end(), [&](const TransferCatalogUnit& unit) { return unit.id() == *choice; })) {
        return choice;
    }
    const TransferCatalogUnit* largest = nullptr;
    for (const TransferCatalogUnit& unit : units) {
        // The strict comparison keeps the first of equal units. Factors 1, 10 and 100 give the
        // unit of 100.
        if (!largest || unit.factor().units() > largest->factor().units()) largest = &unit;
    }
    return largest ? std::optional(largest->id()) : std::nullopt;
}

// Builds the unit, batch and quantity fields for the chosen product, in a row or a column by the
// width given. The choices go to the page state, from where add() takes them.
QWidget* TransferRequestPanels::lineFields(int width) {
    TransferManagementController& controller = screen_.controller_;
    TransferPageState& state = screen_.state_;
    const bool editable = controller.canEdit();

    auto* unit = dropDown(QStringLiteral("transfer-unit"));
    for (const TransferCatalogUnit& choice : controller.packagingUnits()) {
        const std::string factor = choice.factor().toWire();
        // Compared through units(), the number behind a Quantity, so "1" and "1.000000" count as
        // the same factor.
        const bool single = choice.factor().units() == Quantity("1").units();
        const QString word = unitWord(L::isArabic(), text(choice.code()), text(choice.name()));
        // A unit of factor 1 shows its word alone, since a factor would tell nothing; a unit of 10
        // shows the word, the dot and the factor.
        unit->addItem(single ? word : word + kDot + displayDecimal(text(factor), 0), text(choice.id()));
    }
    choose(unit, chosenUnit());
    unit->setEnabled(editable);
    // Only stored, with no render, as nothing else on the page is drawn from the unit.
    QObject::connect(unit, &QComboBox::activated, &screen_, [this, unit](int index) {
        screen_.state_.unitChoice = valueAt(unit, index);
    });

    auto* batch = dropDown(QStringLiteral("transfer-batch"));
    // Carries an empty id, which valueAt() reads as no batch chosen. It is added first so that
    // index 0 is the entry for any batch.
    batch->addItem(L::tr(QStringLiteral("Any batch · earliest expiry first"), QStringLiteral("أي تشغيلة · الأقرب انتهاءً أولًا")),
                   QString());
    for (const TransferCatalogBatch& choice : controller.batches()) {
        // Batches that are not active are left out of the list, so they cannot be requested from
        // here.
        if (choice.status() != "ACTIVE") continue;
        batch->addItem(choice.number() ? text(*choice.number()) : L::tr(QStringLiteral("No batch"), QStringLiteral("بدون تشغيلة")),
                       text(choice.id()));
    }
    batch->setCurrentIndex(state.batchChoice ? std::max(0, batch->findData(text(*state.batchChoice))) : 0);
    batch->setEnabled(editable);
    QObject::connect(batch, &QComboBox::activated, &screen_, [this, batch](int index) {
        screen_.state_.batchChoice = valueAt(batch, index);
    });

    auto* addButton = new TvButton(transferAction(TvButtonKind::primary), L::tr(QStringLiteral("Add line"), QStringLiteral("إضافة سطر")));
    addButton->setObjectName(QStringLiteral("transfer-add-line"));
    addButton->setEnabled(editable);
    QObject::connect(addButton, &QPushButton::clicked, &screen_, [this] { add(); });

    std::vector<QWidget*> fields{
        labeledField(L::tr(QStringLiteral("Packaging unit"), QStringLiteral("وحدة التعبئة")), unit),
        labeledField(L::tr(QStringLiteral("Requested batch"), QStringLiteral("التشغيلة المطلوبة")), batch),
        transferField(state.quantityText, L::tr(QStringLiteral("Quantity in selected unit"), QStringLiteral("الكمية بالوحدة المختارة")),
                      {.enabled = editable, .numeric = true, .submit = [this] { add(); }})};
    auto* holder = new QWidget;
    // In one row only where each field keeps its whole width: the batch box its first entry, the quantity its
    // label on one line.
    constexpr int kGap = 12;
    // Three fields and the button have three gaps between them, hence one gap for each field. With
    // fields of 200, 220 and 180 and a button of 100, this comes to 100 + 36 + 600 = 736.
    int needed = addButton->sizeHint().width() + kGap * static_cast<int>(fields.size());
    for (QWidget* field : fields) needed += field->sizeHint().width();
    // 640 is the least width for a row even when the fields would need less. In the case of 736, a
    // width of 700 still gives a column.
    const bool inRow = width >= std::max(640, needed);
    QBoxLayout* layout = inRow ? static_cast<QBoxLayout*>(new QHBoxLayout(holder)) : static_cast<QBoxLayout*>(new QVBoxLayout(holder));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kGap);
    for (QWidget* field : fields) {
        // Without this the layout could shrink a field below the width just counted for it.
        if (inRow) field->setMinimumWidth(field->sizeHint().width());
        layout->addWidget(field, inRow ? 1 : 0);
    }
    // In a column the empty alignment lets the button fill the width; in a row it sits at the
    // bottom, level with the boxes under their labels.
    layout->addWidget(inRow ? besideField(addButton) : addButton, 0, inRow ? Qt::AlignBottom : Qt::Alignment());
    return holder;
}

// Draws one line of the request from three lists of the controller that run in parallel: lines,
// labels and batches. They must stay equally long and in the same order, since at() throws for an
// index that one of them lacks.
QWidget* TransferRequestPanels::lineCard(std::size_t index) {
    TransferManagementController& controller = screen_.controller_;
    // Kept in a local because the reference on the next line points into it for the rest of the
    // method.
    const std::vector<Json> lines = controller.lines();
    const Json& line = lines.at(index);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("transfer-line-") + QString::number(index));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names this card's object, so the border is not inherited by the texts and the
    // button inside it.
    card->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                            .arg(card->objectName(), ToveraColors::of().line.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    // The label ends in the unit's name as the catalogue holds it: shown as the unit's word.
    QString label = text(controller.lineLabels().at(index));
    // The last dot is used because the product's name may hold one too. In "Item A · Box" it is
    // found at 6, the first 9 characters are kept, and "Box" is put through unitWord(). A label
    // without a dot is shown unchanged.
    if (const qsizetype unitAt = label.lastIndexOf(kDot); unitAt >= 0) {
        label = label.left(unitAt + kDot.size()) + unitWord(L::isArabic(), label.mid(unitAt + kDot.size()));
    }
    column->addWidget(new TextView(label, TvTextStyle{.size = 15, .weight = QFont::DemiBold}));
    if (const std::optional<std::string>& number = controller.lineBatches().at(index)) {
        // The isolate keeps the batch number's own reading direction from disturbing the Arabic or
        // English word before it.
        column->addWidget(noteText(L::tr(QStringLiteral("Batch"), QStringLiteral("التشغيلة")) + QStringLiteral(" ") +
                                   firstStrongIsolate(text(*number))));
    }
    // Shows the quantity as entered and, after the arrow, what it comes to in base units, so a
    // wrongly chosen unit can be noticed before the request is confirmed.
    auto* quantities = isolatedText(transfer_words::units(transfer_words::member(line, "requested_quantity")) +
                                   QStringLiteral(" → ") +
                                   transfer_words::units(transfer_words::member(line, "requested_base_quantity")) +
                                   QStringLiteral(" ") + transfer_words::baseUnits(),
                               TvTextStyle{.size = 13, .color = &ToveraColors::mutedText});
    column->addWidget(quantities);
    auto* remove = textButton(L::tr(QStringLiteral("Remove line"), QStringLiteral("إزالة السطر")),
                              QStringLiteral("transfer-remove-line-") + QString::number(index), controller.canEdit(), true,
                              [this, index] { screen_.controller_.removeLine(index); });
    auto* end = new QHBoxLayout;
    end->addWidget(remove);
    end->addStretch(1);
    column->addLayout(end);
    return card;
}

// Sums up the request and offers exactly one of two actions: creating it or, while an earlier
// creation is in doubt, recovering that one.
QWidget* TransferRequestPanels::confirmPanel() {
    TransferManagementController& controller = screen_.controller_;
    TransferPageState& state = screen_.state_;
    std::vector<QWidget*> children;
    children.push_back(new KeyValueRows({{L::tr(QStringLiteral("Lines"), QStringLiteral("السطور")),
                                          new TextView(QString::number(controller.lines().size()), {})},
                                         {L::tr(QStringLiteral("Source"), QStringLiteral("المصدر")),
                                          new TextView(branchName(state.source), {})},
                                         {L::tr(QStringLiteral("Destination"), QStringLiteral("الوجهة")),
                                          new TextView(branchName(state.destination), {})}},
                                        120, 260));
    // While a creation is pending, no confirm button exists, so a second request cannot be started
    // from this panel before the first is settled.
    if (!controller.pendingCreation()) {
        // The button is drawn in either case but receives an empty action when the controller does
        // not allow a creation.
        auto* confirm = new BusyButton(L::tr(QStringLiteral("Confirm request"), QStringLiteral("تأكيد الطلب")), TvButtonKind::primary,
                                       controller.canCreate() ? BusyButton::Action([this] { return create(); })
                                                              : BusyButton::Action());
        confirm->setButtonKey(QStringLiteral("transfer-create"));
        confirm->setButtonStyle(transferAction(TvButtonKind::primary, 52));
        children.push_back(confirm);
    } else {
        auto* warning = new NoticeBanner(TvTone::warn,
                                         L::tr(QStringLiteral("It is not known whether the last request was created. "
                                                              "Recover it before making a new one."),
                                               QStringLiteral("لا يُعرف إن كان الطلب الأخير قد أُنشئ. استرجعه قبل إنشاء طلب "
                                                              "جديد.")));
        warning->setObjectName(QStringLiteral("transfer-creation-in-doubt"));
        children.push_back(warning);
        auto* recover = new BusyButton(
            L::tr(QStringLiteral("Recover original request"), QStringLiteral("استرجاع الطلب الأصلي")), TvButtonKind::primary,
            controller.busy() ? BusyButton::Action()
                              : BusyButton::Action([this]() -> QCoro::Task<void> {
                                    // Nothing of the screen is used after the wait, so unlike in
                                    // create() no check for its existence follows.
                                    QCoro::Task<void> recovering = screen_.controller_.recoverCreation();
                                    co_await std::move(recovering);
                                }));
        recover->setButtonKey(QStringLiteral("transfer-recover-create"));
        recover->setButtonStyle(transferAction(TvButtonKind::primary, 52));
        children.push_back(recover);
    }
    children.push_back(noteText(L::tr(QStringLiteral("The request is saved on this computer before it is sent. A lost "
                                                     "answer is recovered, never re-sent as a new request."),
                                      QStringLiteral("يُحفظ الطلب على هذا الجهاز قبل إرساله. الرد المفقود يُسترجع ولا "
                                                     "يُعاد إرساله كطلب جديد أبدًا."))));
    auto* panel = new UserPanel({.title = L::tr(QStringLiteral("Confirm request"), QStringLiteral("تأكيد الطلب")),
                                 .children = std::move(children)});
    panel->setObjectName(QStringLiteral("transfer-confirm-panel"));
    return panel;
}

// Runs for both the button and Enter in the quantity field. It refuses in two stages: the typed
// text is judged here first, then the controller judges the whole line and throws if it will not
// take it.
void TransferRequestPanels::add() {
    TransferPageState& state = screen_.state_;
    // A quantity typed wrong is the person's to mend: said in words, nothing failed.
    if (std::optional<QString> words = quantityRefusal(QString::fromStdString(trimmed(state.quantityText)))) {
        // This path returns before the controller is asked and writes nothing to the log.
        state.localFailure = *words;
        screen_.render();
        return;
    }
    try {
        // A missing unit is passed as an empty string, which leaves the refusal to the controller.
        screen_.controller_.addLine(state.batchChoice, trimmed(state.quantityText), chosenUnit().value_or(std::string()));
        // Reached only if addLine() did not throw, so an old message stays until a line is really
        // added or replaced by a newer one.
        state.localFailure.reset();
    } catch (...) {
        // The cause goes to the log, while the person gets one general message for whatever was
        // thrown.
        logFailure(kLogTag, std::current_exception());
        state.localFailure = L::tr(QStringLiteral("Choose an active item and unit, then enter a quantity that converts "
                                                  "exactly to six decimals."),
                                   QStringLiteral("اختر صنفًا ووحدة نشطين، وأدخل كمية يمكن تحويلها بدقة إلى ست خانات "
                                                  "عشرية."));
    }
    screen_.render();
}

// Takes its strings by value, because the coroutine may go on after the click handler that passed
// them is gone.
QCoro::Task<void> TransferRequestPanels::select(std::string scope, std::string productId) {
    // A QPointer turns null when the screen is destroyed, which can happen during the wait below.
    // Until it has been tested, nothing of the screen may be touched.
    const QPointer<TransferManagementScreen> shown(&screen_);
    QCoro::Task<void> selecting =
        screen_.controller_.selectProduct(std::move(scope), std::string(trimWhiteSpace(productId)));
    co_await std::move(selecting);
    if (!shown) co_return;
    TransferPageState& state = screen_.state_;
    // Unit and batch ids belong to one product. Cleared, they let chosenUnit() fall back to the
    // new product's largest unit and the batch to any.
    state.unitChoice.reset();
    state.batchChoice.reset();
    state.localFailure.reset();
    screen_.render();
}

// Starts a new search from the first page. The central and the pharmacy search run side by side,
// and neither waits for the other or fails with it.
void TransferRequestPanels::searchBoth() {
    screen_.state_.searchOffset = 0;
    screen_.controller_.search(trimmed(screen_.state_.searchText), 0);
    searchLocal();
}

// Fetches the pharmacy's own medicines through the client directly, so progress, failure and
// results are kept in the page state and not in the controller.
QCoro::Task<void> TransferRequestPanels::searchLocal() {
    TransferPageState& state = screen_.state_;
    const std::string query = trimmed(state.searchText);
    // One search runs at a time; a call made meanwhile is dropped, not queued. An empty query
    // leaves the earlier results alone.
    if (query.empty() || state.pharmacySearching) co_return;
    const QPointer<TransferManagementScreen> shown(&screen_);
    // Set before the first wait, so a second call arriving during it is turned away above. The
    // render that follows shows the progress line and disables the search.
    state.pharmacySearching = true;
    state.pharmacySearchFailed = false;
    screen_.render();
    TransferManagementController& controller = screen_.controller_;
    // Stays none only if the search threw, which keeps a failure apart from an answer with no
    // medicines.
    std::optional<std::vector<TransferCatalogProduct>> found;
    try {
        QCoro::Task<std::vector<TransferCatalogProduct>> searching =
            controller.client().searchLocalProducts(controller.session(), query);
        found = co_await std::move(searching);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    if (!shown) co_return;
    TransferPageState& after = screen_.state_;
    if (found) {
        // Results are replaced only on success; after a failure the earlier ones remain, together
        // with the failure message.
        after.pharmacyResults = std::move(*found);
        after.pharmacySearched = true;
    } else {
        after.pharmacySearchFailed = true;
    }
    // Cleared on both outcomes and before the render, or the page would go on showing the progress
    // line.
    after.pharmacySearching = false;
    screen_.render();
}

// Sends the request through the controller and, once it is plainly created, clears the form and
// selects the new transfer. The confirm button in confirmPanel() runs it.
QCoro::Task<void> TransferRequestPanels::create() {
    const QPointer<TransferManagementScreen> shown(&screen_);
    TransferPageState& state = screen_.state_;
    // A branch not chosen is passed as an empty string, so the controller is the one to judge an
    // incomplete route.
    QCoro::Task<void> creating = screen_.controller_.create(state.destination.value_or(std::string()),
                                                            state.requestNumberText->text().toStdString(),
                                                            state.source.value_or(std::string()));
    co_await std::move(creating);
    if (!shown) co_return;
    TransferManagementController& controller = screen_.controller_;
    // Creation counts as done only with a transfer loaded, nothing pending and no lines left. If
    // the answer was lost, pendingCreation() is true and the method stops here, keeping the number
    // typed while confirmPanel() offers the recovery.
    if (!controller.detail() || controller.pendingCreation() || !controller.lines().empty()) co_return;
    TransferPageState& after = screen_.state_;
    after.requestNumberText->clear();
    after.localFailure.reset();
    // The id is stored in lower case, so whatever compares it with another id has to use the same
    // form.
    after.selectedTransferId = QString::fromStdString(controller.detail()->id()).toLower().toStdString();
    // The warehouse goes back from the form to its list, which is loaded again so that it can
    // include the new transfer.
    if (screen_.warehouseId_) {
        after.requesting = false;
        controller.loadTransfers();
    }
    screen_.render();
}

}  // namespace tovera
