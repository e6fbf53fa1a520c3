/*
 * Shows a page that sends bought stock back to its supplier: a search lists batches, picking one
 * opens a form, and confirming it records the return and prints a slip. Slow actions pass through
 * run, which admits one at a time and turns a thrown refusal into a message. The methods change
 * shared state such as returning_, done_ and lines_, and rebuild then draws a new page from it,
 * with returning_ taking precedence over done_. Typing only goes through refreshFigures, so the
 * fields stay in place. Coroutines hold a QPointer to the page and check it after waiting, because
 * the page can be closed meanwhile.
 */
#include "features/supplier_returns/supplier_returns_page.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "features/auth/user_account_parts.h"
#include "features/printing/receipt_printer.h"
#include "features/printing/supplier_return_slip.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/notice_banner.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "supplier_returns_page";
constexpr std::size_t kHistoryShown = 30;

QString bilingual(const char* english, const char* arabic) {
    return ToveraLanguage::tr(QString::fromUtf8(english), QString::fromUtf8(arabic));
}
QString text(const std::string& value) { return QString::fromStdString(value); }

bool aboveZero(const Quantity& quantity) { return quantity.units() > 0; }

// Names a batch in the batch picker of an added line. A missing number becomes a dash and a
// missing expiry is left out, so a batch with only an expiry of 2027-01-31 reads "— · 2027-01-31".
QString batchWords(const ReturnableBatch& batch) {
    QString shown = batch.batchNumber() ? text(*batch.batchNumber()) : QStringLiteral("—");
    if (batch.expiryDate()) shown += QStringLiteral(" · ") + text(*batch.expiryDate());
    return shown;
}

// The trailing stretch takes the spare width, so the parts keep to the leading edge instead of
// spreading out.
QWidget* row(std::initializer_list<QWidget*> parts, int spacing = 12) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget* part : parts) line->addWidget(part);
    line->addStretch(1);
    return holder;
}

// Fields side by side, sharing the width.
QWidget* fieldRow(std::initializer_list<QWidget*> fields) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Equal stretch factors share the width, and the top alignment keeps labels level when one
    // field is taller than its neighbour.
    for (QWidget* field : fields) line->addWidget(field, 1, Qt::AlignTop);
    return holder;
}

QWidget* column(const std::vector<QWidget*>& parts, int spacing = 8) {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    for (QWidget* part : parts) stack->addWidget(part);
    return holder;
}

TextView* keyedText(const QString& shown, const TvTextStyle& style, const QString& key) {
    auto* view = new TextView(shown, style);
    view->setObjectName(key);
    return view;
}

}  // namespace

// One editable line of the form.
struct SupplierReturnsPage::Line {
    // Empty until a batch is picked. An added line starts without one, and choosing another
    // product clears it again.
    std::optional<ReturnableBatch> batch;
    // The product name as the backend gives it, not the shown name. It can be set while batch is
    // still empty, between the two choices in the pickers.
    std::optional<std::string> product;
    // The place the stock leaves from: quarantine when true, available stock when false. The room
    // shown and the limit on the quantity follow it.
    bool fromQuarantine = false;
    std::vector<ReturnUnit> units;
    // Index into units, not a unit itself, so it has to be replaced together with that list.
    std::optional<std::size_t> unit;
    // Owned here although it is shown inside the built page, which keeps typed text across
    // rebuilds. Since a Qt parent deletes its children, rebuild must move the field out before the
    // old page goes, or it would be deleted twice.
    std::unique_ptr<QLineEdit> quantity;

    std::optional<ReturnUnit> chosenUnit() const {
        // An unset index and one past the end of the list both count as no unit chosen, which in
        // turn leaves the line without a draft.
        if (!unit || *unit >= units.size()) return std::nullopt;
        return units[*unit];
    }
    // Gives nothing until both a batch and a unit are chosen. The quantity is passed on as typed,
    // so a draft can exist while its text is empty or too large; callers look at pieces() to learn
    // whether the line can be returned. The batch test comes before quantity is touched.
    std::optional<SupplierReturnDraftLine> draft() const {
        const std::optional<ReturnUnit> chosen = chosenUnit();
        if (!batch || !chosen) return std::nullopt;
        return SupplierReturnDraftLine(*batch, fromQuarantine, *chosen, quantity->text().toStdString());
    }
};

// The texts of the form that follow each typed quantity.
struct SupplierReturnsPage::Figures {
    struct LineFigures {
        // These pointers do not own their widgets, which belong to the built page. They stay null
        // for a line without a batch, because lineCard fills them only once there is one.
        QLineEdit* cost = nullptr;
        QWidget* costField = nullptr;
        TextView* total = nullptr;
        TextView* room = nullptr;
    };
    std::vector<LineFigures> lines;
    // Set by formView alone. While the search or the slip is showing, both this and confirm are
    // null, and refreshFigures uses that to leave early.
    TextView* total = nullptr;
    BusyButton* confirm = nullptr;
};

SupplierReturnsPage::SupplierReturnsPage(SupplierReturnsInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), layout_(new QVBoxLayout(this)), query_(new QLineEdit(this)),
      notes_(new QLineEdit(this)), header_{QStringLiteral("Tovera"), std::nullopt, std::nullopt, 1} {
    setObjectName(QStringLiteral("supplier-returns-page"));
    layout_->setContentsMargins(0, 0, 0, 0);
    query_->setObjectName(QStringLiteral("supplier-return-query"));
    query_->setMinimumHeight(44);
    wordsDirection(query_);
    // Enter uses the same key as the Search button, so that button shows the running state however
    // the search was started.
    connect(query_, &QLineEdit::returnPressed, this, [this] { run(QStringLiteral("supplier-return-search-go"), [this] { return search(); }); });
    notes_->setObjectName(QStringLiteral("supplier-return-notes"));
    notes_->setMinimumHeight(44);
    notes_->setMaxLength(2000);
    wordsDirection(notes_);
    // Both fields live as long as the page and are hidden until a view takes them in; searchView
    // shows the query and formView the notes.
    query_->hide();
    notes_->hide();
    // Texts and styles are chosen while the widgets are being built, so a changed look needs a
    // full rebuild and not just a repaint.
    onLookChanged(this, [this] { rebuild(); });
    rebuild();
    query_->setFocus();
    // Starts at once and carries on by itself after the constructor returns. It comes after the
    // first rebuild, so the page is already there while the history is being read, and it rebuilds
    // when the reading ends.
    loadHistory();
}

// Defined here, where Line and Figures are complete types, because the unique_ptr members need the
// full types to delete them.
SupplierReturnsPage::~SupplierReturnsPage() = default;

void SupplierReturnsPage::setCurrencyCode(const QString& code) {
    // An unchanged code returns early, which spares the form a rebuild that would take the focus
    // from the field being typed in.
    if (code == inputs_.currencyCode) return;
    inputs_.currencyCode = code;
    rebuild();
}

QString SupplierReturnsPage::when(const QString& value, const std::optional<MainPharmacyClock>& clock) {
    try {
        return pharmacyDateTime(clock, ProtocolInstant::parseResponse(value.toStdString()))
            .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    } catch (const std::exception&) {
        // A time that cannot be parsed is shown as it came, so one odd value does not stop the
        // slip from being built.
        return value;
    }
}

QString SupplierReturnsPage::slipTime(const SupplierReturnRecord& record) const {
    return when(text(record.at()), inputs_.pharmacyClock ? inputs_.pharmacyClock() : std::nullopt);
}

// Converts a stock quantity into the chosen unit by dividing it by the unit's factor. Without a
// unit the plain number is shown with no unit word.
QString SupplierReturnsPage::inUnit(const Quantity& quantity, const std::optional<ReturnUnit>& unit) {
    if (!unit) return displayDecimal(text(quantity.toWire()), 0);
    // Both operands carry the same scale, which the division cancels, so the product restores it
    // for fromUnits. Multiplying first keeps the fraction: 30000000 units over a factor of
    // 12000000 give 2500000, while dividing first would give 2 and lose the half. The factor must
    // not be zero.
    const BigInteger shown = quantity.units() * 1000000 / unit->factor().units();
    return countedUnit(displayDecimal(text(Quantity::fromUnits(shown).toWire()), 0), ToveraLanguage::isArabic(),
                       text(unit->name()));
}

// Turns a refusal code into words for the user. An absent code equals none of the strings compared
// here and so falls through to the general message, which running relies on for failures that are
// not refusals.
Words SupplierReturnsPage::words(const std::optional<std::string>& code) {
    if (code == "SUPPLIER_RETURN_NOT_ENOUGH_STOCK" || code == "NOT_ENOUGH_STOCK") {
        return {QStringLiteral("A line asks for more than its place holds now. Search again and lower it."),
                QStringLiteral("يطلب سطر أكثر مما في مكانه الآن. ابحث مجددًا وقلل الكمية.")};
    }
    if (code == "STOCK_CHANGED") {
        return {QStringLiteral("The stock changed since the search. Search again."), QStringLiteral("تغير المخزون منذ البحث. ابحث مجددًا.")};
    }
    if (code == "SUPPLIER_RETURN_NOT_FROM_SUPPLIER") {
        return {QStringLiteral("Only stock bought from this supplier can be returned to it."),
                QStringLiteral("لا يُرجع للمورد إلا ما اشتُري منه.")};
    }
    return {QStringLiteral("The return could not be recorded. Nothing left stock. Try again."),
            QStringLiteral("تعذر تسجيل المرتجع. لم يخرج شيء من المخزون. حاول مجددًا.")};
}

QString SupplierReturnsPage::money(const Money& amount) const {
    return displayMoney(inputs_.currencyCode, roundedMoney(text(amount.toWire())), ToveraLanguage::isArabic());
}

// All or nothing: an empty form, or a single line without a usable quantity, yields nullopt. With
// two good lines and a third left blank there are no drafts at all, so Confirm has no action and
// the total stays at zero.
std::optional<std::vector<SupplierReturnDraftLine>> SupplierReturnsPage::draftLines() const {
    if (lines_.empty()) return std::nullopt;
    std::vector<SupplierReturnDraftLine> drafts;
    for (const auto& line : lines_) {
        std::optional<SupplierReturnDraftLine> draft = line->draft();
        // A draft without pieces() has a batch and a unit but no quantity that can be returned, so
        // it holds back the whole list.
        if (!draft || !draft->pieces()) return std::nullopt;
        drafts.push_back(std::move(*draft));
    }
    return drafts;
}

// Replaces the whole page with one built from the current state. The order matters: the kept
// fields are rescued first, then figures_ drops its pointers into the old widgets, and only then
// is the new page built and swapped in.
void SupplierReturnsPage::rebuild() {
    // The kept fields leave the old build before it goes.
    for (QWidget* kept : std::initializer_list<QWidget*>{query_, notes_}) {
        kept->hide();
        kept->setParent(this);
    }
    // Lines own their quantity fields, but Qt would delete those fields along with the old page if
    // they were still its children.
    for (const auto& line : lines_) {
        line->quantity->hide();
        line->quantity->setParent(this);
    }
    // From here until the new form is built there are no figures, so a refresh in between finds
    // nothing to write to instead of reaching widgets about to be deleted.
    figures_.reset();
    PageBody* next = body();
    QWidget* held = shown_;
    rebuildPage(layout_, held, next);
    shown_ = held;
    page_ = next;
    refreshFigures();
    applyBusy();
}

PageBody* SupplierReturnsPage::body() {
    std::vector<QWidget*> notices;
    // A refused return is said under its Confirm, in the form; a refused search or pick above the page.
    if (problem_ && !returning_) notices.push_back(userFailure(*problem_, QStringLiteral("supplier-return-problem")));
    if (done_) {
        const QString number = text(done_->number());
        auto* recorded = new NoticeBanner(
            TvTone::ok,
            ToveraLanguage::tr(QStringLiteral("Return ") + number + QStringLiteral(" recorded. The stock is out."),
                               QStringLiteral("تم تسجيل المرتجع ") + number + QStringLiteral(". خرج المخزون.")),
            inputs_.recordedNote ? ToveraLanguage::tr(*inputs_.recordedNote) : QString());
        recorded->setObjectName(QStringLiteral("supplier-return-done"));
        notices.push_back(recorded);
        // The print note sits inside the done_ branch because it speaks of the slip of the return
        // on show.
        if (printNote_) {
            auto* printed = new NoticeBanner(TvTone::warn, ToveraLanguage::tr(*printNote_));
            printed->setObjectName(QStringLiteral("supplier-return-print-note"));
            notices.push_back(printed);
        }
    }
    PageBodySetup setup{
        .title = bilingual("Supplier returns", "مرتجعات الموردين"),
        .subtitle = bilingual("Send stock back to the supplier it was bought from. It leaves stock at once; no approval.",
                       "أرجِع المخزون إلى المورد الذي اشتُري منه. يخرج من المخزون فورًا بدون موافقة."),
        .titleKey = QStringLiteral("supplier-returns-title"),
        .notices = std::move(notices),
        .busy = busy_ || historyLoading_};
    // Builds the panels for the size it is given. The registries are emptied first, since the
    // panel builders append to them, and figures_ has to exist before formView writes into it.
    setup.content = [this](PageContentSize size) {
        gated_.clear();
        busyButtons_.clear();
        figures_ = std::make_unique<Figures>();
        // The history's share keeps a return's number on one line beside its amount at a desk window.
        QWidget* built = panelColumns({{640, workPanel()}, {440, historyPanel()}}, size.wide, 0);
        // New buttons start out in their idle state, so a build made while an action runs has to
        // have the busy state applied again. This also fills the figures, which the form creates
        // empty.
        applyBusy();
        return built;
    };
    return new PageBody(std::move(setup));
}

QWidget* SupplierReturnsPage::workPanel() {
    // An open form wins over a finished return, and the search is what remains when neither is
    // set. start clears done_, while cancel, openRecord and confirm clear returning_.
    if (returning_) return formView();
    if (!done_) return searchView();
    return doneView();
}

QWidget* SupplierReturnsPage::searchView() {
    auto* go = new BusyButton(bilingual("Search", "بحث"), TvButtonKind::primary,
                              [this]() -> QCoro::Task<void> {
                                  run(QStringLiteral("supplier-return-search-go"), [this] { return search(); });
                                  co_return;
                              });
    go->setButtonKey(QStringLiteral("supplier-return-search-go"));
    gated_.push_back(go);
    busyButtons_.push_back(go);
    query_->show();
    auto* field = labeledField(bilingual("Search product name or batch", "ابحث باسم المنتج أو رقم التشغيلة"), query_);
    auto* searchLine = new QWidget;
    auto* line = new QHBoxLayout(searchLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(field, 1);
    line->addWidget(besideField(go));

    UserPanelSetup panel{.title = bilingual("Batches bought from a supplier", "تشغيلات مشتراة من مورد"),
                         .subtitle = bilingual("One row per batch and supplier · starting stock and transfers in are not listed",
                                        "سطر لكل تشغيلة ومورد · لا يظهر المخزون الافتتاحي ولا التحويلات الواردة")};
    // searched_ turns true when a search has come back, so the message does not appear before the
    // user has searched at all.
    if (searched_ && results_.empty()) {
        panel.children.push_back(userMuted(bilingual("No stock bought from a supplier matches. Starting stock and transfers in "
                                              "cannot be returned to a supplier.",
                                              "لا يوجد مخزون مشترى من مورد يطابق البحث. لا يُرجع المخزون الافتتاحي ولا "
                                              "التحويلات الواردة لمورد."),
                                           QStringLiteral("supplier-return-none")));
    }
    for (std::size_t i = 0; i < results_.size(); ++i) {
        // Dividers go between rows, so the first row has none above it.
        if (i > 0) panel.flushChildren.push_back(thinDivider());
        panel.flushChildren.push_back(batchRow(results_[i]));
    }
    return column({searchLine, new UserPanel(std::move(panel))}, 20);
}

QWidget* SupplierReturnsPage::batchRow(const ReturnableBatch& batch) {
    const bool arabic = ToveraLanguage::isArabic();
    const QString key = text(batch.key());
    QStringList detail;
    if (batch.batchNumber()) detail << bilingual("Batch", "التشغيلة") + u' ' + text(*batch.batchNumber());
    if (batch.expiryDate()) detail << text(*batch.expiryDate());
    detail << text(batch.supplierName());
    const QString quantities = bilingual("Available", "المتاح") + u' ' + displayDecimal(text(batch.available().toWire()), 0) +
                               QStringLiteral(" · ") + bilingual("Quarantine", "الحجر") + u' ' +
                               displayDecimal(text(batch.quarantine().toWire()), 0);
    auto* pick = new BusyButton(bilingual("Return", "إرجاع"), TvButtonKind::secondary,
                                [this, batch, key]() -> QCoro::Task<void> {
                                    run(QStringLiteral("supplier-return-pick-") + key, [this, batch] { return start(batch); });
                                    co_return;
                                });
    pick->setButtonKey(QStringLiteral("supplier-return-pick-") + key);
    gated_.push_back(pick);
    busyButtons_.push_back(pick);
    auto* texts = column({new TextView(text(batch.shownName(arabic)), {.size = 15, .weight = QFont::DemiBold}),
                          new TextView(detail.join(QStringLiteral(" · ")), {.size = 13, .color = &ToveraColors::mutedText}),
                          new TextView(quantities, {.size = 13})},
                         4);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("supplier-return-row-") + key);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(20, 12, 20, 12);
    line->setSpacing(12);
    line->addWidget(texts, 1);
    line->addWidget(pick, 0, Qt::AlignVCenter);
    return holder;
}

QWidget* SupplierReturnsPage::formView() {
    UserPanelSetup panel{.title = bilingual("Return to supplier", "إرجاع للمورد"),
                         .subtitle = bilingual("Quantities cannot go beyond what the chosen place holds",
                                        "لا يمكن أن تتجاوز الكميات ما في المكان المختار")};
    auto* supplier = new QLineEdit(text(returning_->supplierName()));
    supplier->setObjectName(QStringLiteral("supplier-return-supplier"));
    supplier->setReadOnly(true);
    supplier->setMinimumHeight(44);
    panel.children.push_back(labeledField(bilingual("Supplier", "المورد"), supplier));
    // Sized before the cards are built, because lineCard writes to its own slot by position.
    // Growing the vector later would also invalidate the reference lineCard takes.
    figures_->lines.resize(lines_.size());
    // Above the lines: a line added comes under the button, which stays where it was pressed.
    auto* add = new TvButton(tvButton(TvButtonKind::secondary), bilingual("+  Add line", "+  إضافة سطر"));
    add->setObjectName(QStringLiteral("supplier-return-add-line"));
    connect(add, &QPushButton::clicked, this, [this] { addLine(); });
    gated_.push_back(add);
    panel.children.push_back(row({add}));
    for (std::size_t i = 0; i < lines_.size(); ++i) panel.children.push_back(lineCard(i));
    notes_->show();
    panel.children.push_back(labeledField(bilingual("Notes (optional)", "ملاحظات (اختياري)"), notes_));

    figures_->total = keyedText({}, {.size = 24, .weight = QFont::DemiBold}, QStringLiteral("supplier-return-total"));
    figures_->total->setTextDirection(moneyDirection());
    panel.children.push_back(column({new TextView(bilingual("Total cost", "إجمالي التكلفة"), fieldLabelStyle()), figures_->total}, 4));

    // Created without an action and kept out of gated_: refreshFigures alone decides whether it
    // can be pressed, from the lines as well as from busy_.
    figures_->confirm = new BusyButton(bilingual("Confirm return", "تأكيد الإرجاع"), TvButtonKind::primary);
    figures_->confirm->setButtonKey(QStringLiteral("supplier-return-confirm"));
    busyButtons_.push_back(figures_->confirm);
    auto* cancelButton = new TvButton(tvButton(TvButtonKind::ghost), cancelWords());
    cancelButton->setObjectName(QStringLiteral("supplier-return-cancel"));
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    gated_.push_back(cancelButton);
    panel.children.push_back(row({figures_->confirm, cancelButton}));
    // Says here what body leaves out while a form is open, next to the button that caused it. The
    // lines and notes are still in place for another try.
    if (problem_) panel.children.push_back(userFailure(*problem_, QStringLiteral("supplier-return-problem")));
    return new UserPanel(std::move(panel));
}

// Builds the card of one line. The first line came from the search, so its product and batch are
// plain text, while later lines choose theirs from supplierBatches_. Quantity, unit and figures
// appear only once a batch is known. Handlers keep the position and not a reference, as lines can
// be added or removed.
QWidget* SupplierReturnsPage::lineCard(std::size_t position) {
    Line& line = *lines_[position];
    const QString at = QString::number(position);
    const bool arabic = ToveraLanguage::isArabic();
    std::vector<QWidget*> parts;
    if (position == 0) {
        const QString name = line.batch ? text(line.batch->shownName(arabic)) : QString();
        parts.push_back(new TextView(bilingual("Line", "السطر") + u' ' + QString::number(position + 1) + QStringLiteral(" · ") +
                                         firstStrongIsolate(name),
                                     {.size = 15, .weight = QFont::DemiBold}));
        QString batchLine = bilingual("Batch", "التشغيلة") + u' ' +
                            (line.batch && line.batch->batchNumber() ? firstStrongIsolate(text(*line.batch->batchNumber()))
                                                                     : QStringLiteral("—"));
        if (line.batch && line.batch->expiryDate()) batchLine += QStringLiteral(" · ") + ltrIsolate(text(*line.batch->expiryDate()));
        parts.push_back(new TextView(batchLine, {.size = 13, .color = &ToveraColors::mutedText}));
    } else {
        // Each product once, by its shown name.
        std::map<QString, std::string> products;
        // emplace keeps the first entry for a repeated name, so a product with three batches is
        // listed once. The map also puts the names in order.
        for (const ReturnableBatch& batch : supplierBatches_) products.emplace(text(batch.shownName(arabic)), batch.productName());
        auto* product = new QComboBox;
        product->setObjectName(QStringLiteral("supplier-return-product-") + at);
        product->setMinimumHeight(44);
        product->addItem(QString());
        for (const auto& [shown, name] : products) {
            // The product name travels as item data because the shown name depends on the
            // language, while batches are matched by productName().
            product->addItem(shown, text(name));
            if (line.product == name) product->setCurrentIndex(product->count() - 1);
        }
        connect(product, &QComboBox::activated, this, [this, position, product](int index) {
            Line& chosen = *lines_[position];
            // Index 0 is the blank entry and means no product.
            chosen.product = index > 0 ? std::optional<std::string>(product->itemData(index).toString().toStdString()) : std::nullopt;
            // The batch and its units belonged to the previous product and go together. The typed
            // quantity stays, since it has its own field.
            chosen.batch.reset();
            chosen.units.clear();
            chosen.unit.reset();
            // Waits for the next turn of the event loop, so the combo box is not replaced while it
            // is still inside its own signal.
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        auto* batchChoice = new QComboBox;
        batchChoice->setObjectName(QStringLiteral("supplier-return-batch-") + at);
        batchChoice->setMinimumHeight(44);
        batchChoice->addItem(QString());
        // Holds the batches in the same order as the combo entries. The handler gets its own copy,
        // so a choice still maps to what was listed even if supplierBatches_ changes.
        std::vector<ReturnableBatch> offered;
        for (const ReturnableBatch& batch : supplierBatches_) {
            if (!line.product || batch.productName() != *line.product) continue;
            offered.push_back(batch);
            batchChoice->addItem(batchWords(batch));
            // Setting the index from code does not emit activated, which fires on a user's choice,
            // so restoring the selection does not load the batch again.
            if (line.batch && line.batch->key() == batch.key()) batchChoice->setCurrentIndex(batchChoice->count() - 1);
        }
        connect(batchChoice, &QComboBox::activated, this, [this, position, offered](int index) {
            if (index <= 0) return;
            // The blank entry shifts the list by one: index 2 in the combo is offered[1].
            chooseBatch(position, offered[static_cast<std::size_t>(index - 1)]);
        });
        parts.push_back(fieldRow({labeledField(bilingual("Product", "المنتج"), product), labeledField(bilingual("Batch", "التشغيلة"), batchChoice)}));
    }
    // Remove is offered from two lines up, so the form cannot be emptied this way.
    if (lines_.size() >= 2) {
        auto* remove = new TvButton(tvButton(TvButtonKind::secondary), bilingual("Remove", "إزالة"));
        remove->setObjectName(QStringLiteral("supplier-return-remove-") + at);
        connect(remove, &QPushButton::clicked, this, [this, position] { removeLine(position); });
        parts.push_back(row({remove}));
    }
    if (line.batch) {
        std::vector<QWidget*> toggles{new TextView(bilingual("From", "من"), fieldLabelStyle())};
        for (const bool quarantine : {false, true}) {
            // A place with nothing in it is not offered. A batch with stock only in quarantine
            // gets that one button, which fill has already chosen for it.
            if (!aboveZero(line.batch->room(quarantine))) continue;
            const bool chosen = line.fromQuarantine == quarantine;
            const QString label = quarantine ? bilingual("Quarantine", "الحجر") : bilingual("Available stock", "المخزون المتاح");
            auto* toggle = new TvButton(tvButton(chosen ? TvButtonKind::primary : TvButtonKind::secondary),
                                        chosen ? QStringLiteral("✓  ") + label : label);
            toggle->setObjectName(QStringLiteral("supplier-return-from-") +
                                  (quarantine ? QStringLiteral("quarantine-") : QStringLiteral("available-")) + at);
            toggle->setCheckable(true);
            toggle->setChecked(chosen);
            connect(toggle, &QPushButton::clicked, this, [this, position, quarantine] {
                lines_[position]->fromQuarantine = quarantine;
                QTimer::singleShot(0, this, [this] { rebuild(); });
            });
            toggles.push_back(toggle);
        }
        auto* fromRow = new QWidget;
        auto* fromLine = new QHBoxLayout(fromRow);
        fromLine->setContentsMargins(0, 0, 0, 0);
        fromLine->setSpacing(8);
        for (QWidget* toggle : toggles) fromLine->addWidget(toggle);
        fromLine->addStretch(1);
        parts.push_back(fromRow);

        line.quantity->setObjectName(QStringLiteral("supplier-return-quantity-") + at);
        line.quantity->show();
        auto* unit = new QComboBox;
        unit->setObjectName(QStringLiteral("supplier-return-unit-") + at);
        unit->setMinimumHeight(44);
        for (const ReturnUnit& choice : line.units) unit->addItem(unitWord(ToveraLanguage::isArabic(), text(choice.name())));
        if (line.unit) unit->setCurrentIndex(static_cast<int>(*line.unit));
        connect(unit, &QComboBox::activated, this, [this, position](int index) {
            // The entries were added in the order of units, so the combo index is the unit index.
            // Only numbers change here, and refreshing the figures is enough.
            lines_[position]->unit = static_cast<std::size_t>(index);
            refreshFigures();
        });
        parts.push_back(fieldRow({labeledField(bilingual("Quantity", "الكمية"), line.quantity.get()), labeledField(bilingual("Unit", "الوحدة"), unit)}));

        // Storing the widgets here is what lets refreshFigures update this card without a rebuild.
        // Their texts are still empty at this point.
        Figures::LineFigures& figures = figures_->lines[position];
        figures.cost = new QLineEdit;
        figures.cost->setObjectName(QStringLiteral("supplier-return-cost-") + at);
        figures.cost->setReadOnly(true);
        figures.cost->setMinimumHeight(44);
        figures.costField = labeledField(bilingual("Cost bought at", "تكلفة الشراء"), figures.cost);
        figures.total = keyedText({}, {.size = 15, .weight = QFont::DemiBold}, QStringLiteral("supplier-return-line-total-") + at);
        figures.total->setTextDirection(moneyDirection());
        figures.room = keyedText({}, {.size = 13}, QStringLiteral("supplier-return-room-") + at);
        parts.push_back(fieldRow({figures.costField, besideField(figures.total)}));
        parts.push_back(figures.room);
    }
    QWidget* card = column(parts, 10);
    card->setObjectName(QStringLiteral("supplier-return-line-") + at);
    card->setContentsMargins(0, 8, 0, 8);
    return card;
}

QWidget* SupplierReturnsPage::doneView() {
    UserPanelSetup panel{.title = bilingual("Return slip", "إيصال المرتجع"), .subtitle = text(done_->supplierName())};
    auto* preview = supplierReturnSlip(*done_, ToveraLanguage::isArabic(), header_, slipTime(*done_), 384);
    preview->setObjectName(QStringLiteral("supplier-return-slip"));
    preview->setFixedWidth(384);
    panel.children.push_back(preview);
    auto* again = new BusyButton(bilingual("Print again", "طباعة مرة أخرى"), TvButtonKind::primary,
                                 [this, record = *done_]() -> QCoro::Task<void> {
                                     QPointer<SupplierReturnsPage> self(this);
                                     co_await printSlip(record);
                                     if (self) rebuild();
                                 });
    again->setButtonKey(QStringLiteral("supplier-return-print"));
    auto* fresh = new TvButton(tvButton(TvButtonKind::secondary), bilingual("New return", "مرتجع جديد"));
    fresh->setObjectName(QStringLiteral("supplier-return-new"));
    connect(fresh, &QPushButton::clicked, this, [this] { newReturn(); });
    panel.children.push_back(row({again, fresh}));
    // Queued so that it runs after this view has been built. The slip first shows the header
    // already held, and loadHeader rebuilds if the one it reads differs.
    QTimer::singleShot(0, this, [this] { loadHeader(); });
    return new UserPanel(std::move(panel));
}

QWidget* SupplierReturnsPage::historyPanel() {
    UserPanelSetup panel{.title = bilingual("Returns made", "المرتجعات المسجلة")};
    if (history_.empty()) panel.children.push_back(userMuted(bilingual("None yet.", "لا يوجد بعد.")));
    const bool arabic = ToveraLanguage::isArabic();
    // Shows at most the first 30 records, in the order the backend gave them; 45 records show 30
    // and 4 show 4.
    for (std::size_t i = 0; i < std::min(history_.size(), kHistoryShown); ++i) {
        const SupplierReturnRecord& record = history_[i];
        QStringList detail{firstStrongIsolate(text(record.supplierName()))};
        detail << linesCount(static_cast<std::int64_t>(record.lines().size()));
        // A sync state other than these three adds no words to the card.
        if (record.syncState() == "pending") detail << bilingual("Waiting to upload", "في انتظار الرفع");
        if (record.syncState() == "applied") detail << bilingual("Uploaded", "تم الرفع");
        if (record.syncState() == "refused") detail << bilingual("Refused by the server", "رفضه الخادم");
        auto* amount = new TextView(money(record.totalCost()), {.size = 14, .weight = QFont::DemiBold});
        amount->setTextDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        auto* card = new ListItemCard(text(record.number()), detail.join(QStringLiteral(" · ")), amount);
        card->setObjectName(QStringLiteral("supplier-return-history-") + text(record.id()));
        // The record is copied into the handler because loadHistory can replace history_ while
        // this card is still showing.
        card->setOnTap([this, record] { openRecord(record); });
        panel.children.push_back(card);
    }
    return new UserPanel(std::move(panel));
}

// Brings the existing widgets in line with busy_ without building anything. The lists hold
// QPointers, so a widget deleted since it was listed reads as null and is skipped.
void SupplierReturnsPage::applyBusy() {
    if (page_) page_->setBusy(busy_ || historyLoading_);
    for (const QPointer<QWidget>& gated : gated_)
        if (gated) gated->setEnabled(!busy_);
    for (const QPointer<BusyButton>& button : busyButtons_) {
        if (!button) continue;
        // Compares the inner button's object name with runningKey_, so a key passed to run has to
        // be the string given to setButtonKey; otherwise the action runs with no button showing
        // it.
        button->setBusy(busy_ && button->button()->objectName() == runningKey_);
    }
    refreshFigures();
}

// Recomputes the total, the line figures and the Confirm action from the lines as they stand. It
// runs on each edit of a quantity, and so changes widgets in place: a rebuild would hide the field
// and take the cursor away.
void SupplierReturnsPage::refreshFigures() {
    if (!figures_ || !figures_->total || !figures_->confirm) return;
    BigInteger sum = 0;
    const std::optional<std::vector<SupplierReturnDraftLine>> drafts = draftLines();
    // With any line unfinished there are no drafts and the sum stays at zero, so the total does
    // not show a part of the return as if it were the whole.
    if (drafts)
        for (const SupplierReturnDraftLine& draft : *drafts) sum += draft.total().units();
    figures_->total->setText(money(Money::fromUnits(sum)));
    // The two lists can differ for a moment, because addLine and removeLine change lines_ at once
    // but rebuild later. After a third line is added the figures still count two, so the loop
    // stops at the shorter list.
    for (std::size_t i = 0; i < figures_->lines.size() && i < lines_.size(); ++i) {
        const Figures::LineFigures& figures = figures_->lines[i];
        // No label means the card was built without a batch and has no figures to fill.
        if (!figures.room) continue;
        const Line& line = *lines_[i];
        const std::optional<SupplierReturnDraftLine> draft = line.draft();
        // The cost needs a batch and a unit but no quantity, so it appears before the line total,
        // which waits for pieces().
        figures.costField->setVisible(draft.has_value());
        if (draft) figures.cost->setText(money(draft->unitCost()));
        const bool covered = draft && draft->pieces();
        figures.total->setVisible(covered);
        if (covered) figures.total->setText(money(draft->total()));
        const QString place = line.fromQuarantine ? bilingual("In quarantine", "في الحجر") : bilingual("Available", "المتاح");
        figures.room->setText(place + QStringLiteral(": ") + inUnit(line.batch->room(line.fromQuarantine), line.chosenUnit()));
        // Red is for a quantity that was understood but is not covered. Text that gives no base(),
        // such as a half-typed entry, keeps the normal colour.
        const bool tooMuch = draft && draft->base() && !covered;
        figures.room->setTextStyle({.size = 13, .color = tooMuch ? TvColor(&ToveraColors::red) : TvColor(&ToveraColors::text)});
    }
    const bool canConfirm = !busy_ && drafts.has_value();
    // An empty action is how Confirm is switched off. It is set again on each refresh, so the
    // button follows the lines as they become complete or incomplete.
    figures_->confirm->setOnPressed(canConfirm ? BusyButton::Action{[this]() -> QCoro::Task<void> {
        run(QStringLiteral("supplier-return-confirm"), [this] { return confirm(); });
        co_return;
    }}
                                               : BusyButton::Action{});
    figures_->confirm->setBusy(busy_ && runningKey_ == QStringLiteral("supplier-return-confirm"));
}

void SupplierReturnsPage::run(QString key, std::function<QCoro::Task<void>()> action) {
    // A press while something is running is dropped, not queued. running sets busy_ before its
    // first wait, so a second press right after the first already stops here.
    if (busy_) return;
    running(std::move(key), std::move(action));
}

// Wraps one action: marks it busy, waits for it, turns what it throws into problem_ and rebuilds.
// Actions can therefore just change state and throw; search and start depend on the rebuild at the
// end. Taking key and action by value keeps them alive across the wait.
QCoro::Task<void> SupplierReturnsPage::running(QString key, std::function<QCoro::Task<void>()> action) {
    QPointer<SupplierReturnsPage> self(this);
    busy_ = true;
    runningKey_ = std::move(key);
    const bool hadProblem = problem_.has_value();
    problem_.reset();
    // A message already on screen has to go at once, which needs a rebuild. Otherwise the lighter
    // update leaves the fields and the focus alone.
    if (hadProblem) rebuild();
    else applyBusy();
    std::optional<Words> failure;
    try {
        QCoro::Task<void> work = action();
        co_await std::move(work);
    } catch (const ProblemFailure& refused) {
        failure = words(refused.problem().refusal());
    } catch (const SupplierReturnRefused& refused) {
        failure = words(refused.code());
    } catch (const std::exception& error) {
        // Refusals with a code are expected answers and are only shown; other exceptions are also
        // logged, as the general message says nothing of their cause.
        logFailure(kLogTag, error);
        failure = words(std::nullopt);
    }
    if (!self) co_return;
    busy_ = false;
    runningKey_.clear();
    if (failure) problem_ = ToveraLanguage::tr(*failure);
    rebuild();
}

QCoro::Task<void> SupplierReturnsPage::search() {
    QPointer<SupplierReturnsPage> self(this);
    QCoro::Task<std::vector<ReturnableBatch>> finding = inputs_.backend->search(query_->text().toStdString(), std::nullopt);
    std::vector<ReturnableBatch> found = co_await std::move(finding);
    if (!self) co_return;
    // Replaced only after the search succeeded, so a failed one leaves the earlier results on the
    // page.
    results_ = std::move(found);
    searched_ = true;
}

// Opens the form for a picked batch. Everything that can fail comes first and goes into locals;
// the page state changes only after both waits, so a failure leaves the search view and its
// results as they were.
QCoro::Task<void> SupplierReturnsPage::start(ReturnableBatch batch) {
    QPointer<SupplierReturnsPage> self(this);
    // Asks by supplier and not by the typed words, because added lines may use other batches of
    // the same supplier.
    QCoro::Task<std::vector<ReturnableBatch>> finding = inputs_.backend->search(std::string(), batch.supplierId());
    std::vector<ReturnableBatch> supplierBatches = co_await std::move(finding);
    if (!self) co_return;
    std::unique_ptr<Line> first = newLine();
    QCoro::Task<void> filling = fill(*first, batch);
    co_await std::move(filling);
    if (!self) co_return;
    returning_ = batch;
    supplierBatches_ = std::move(supplierBatches);
    lines_.clear();
    lines_.push_back(std::move(first));
    notes_->clear();
    // One id per form, made here and not at the press of Confirm, so repeated attempts at the same
    // return carry the same id.
    requestId_ = inputs_.newId();
    done_.reset();
}

// Loads the units of a batch and sets up the line around it. After the wait it uses only its
// parameters and not the page, so it needs no check that the page is alive; the caller must keep
// the line alive until it finishes.
QCoro::Task<void> SupplierReturnsPage::fill(Line& line, ReturnableBatch batch) {
    QCoro::Task<std::vector<ReturnUnit>> asking = inputs_.backend->units(batch);
    std::vector<ReturnUnit> units = co_await std::move(asking);
    // Starts in available stock unless there is none. With 0 available and 5 in quarantine the
    // line begins in quarantine.
    line.fromQuarantine = !aboveZero(batch.available());
    line.product = batch.productName();
    line.units = std::move(units);
    // The first unit is preselected. With no units at all the line has no draft and cannot be
    // confirmed.
    line.unit = line.units.empty() ? std::nullopt : std::optional<std::size_t>(0);
    // Moved last, since the lines above still read from batch.
    line.batch = std::move(batch);
}

QCoro::Task<void> SupplierReturnsPage::chooseBatch(std::size_t position, ReturnableBatch batch) {
    QPointer<SupplierReturnsPage> self(this);
    // Filled into a copy, so a line removed meanwhile is left alone.
    Line filled;
    QCoro::Task<void> filling = fill(filled, batch);
    QCoro::Task<void> spinning = withSpinner(this, std::move(filling));
    co_await std::move(spinning);
    if (!self || position >= lines_.size()) co_return;
    Line& line = *lines_[position];
    // Moved member by member, because filled has no quantity field. Assigning the whole struct
    // would replace the field on the page, and the typed text with it, by a null pointer.
    line.batch = std::move(filled.batch);
    line.product = std::move(filled.product);
    line.fromQuarantine = filled.fromQuarantine;
    line.units = std::move(filled.units);
    line.unit = filled.unit;
    // This does not go through run, so it has to redraw the page itself.
    rebuild();
}

// Submits the form and then shows, lists and prints the recorded return. If submit throws, nothing
// below it has run, so the lines, notes and request id remain and Confirm can be pressed again.
QCoro::Task<void> SupplierReturnsPage::confirm() {
    // Read again at the moment of submitting, so what is sent is what the fields hold now.
    const std::optional<std::vector<SupplierReturnDraftLine>> drafts = draftLines();
    if (!drafts || !returning_) co_return;
    QPointer<SupplierReturnsPage> self(this);
    if (!requestId_) requestId_ = inputs_.newId();
    SupplierReturnDraft draft(returning_->supplierId(), returning_->supplierName(), *drafts, notes_->text().toStdString());
    QCoro::Task<SupplierReturnRecord> submitting = inputs_.backend->submit(*requestId_, std::move(draft));
    SupplierReturnRecord record = co_await std::move(submitting);
    if (!self) co_return;
    done_ = record;
    returning_.reset();
    lines_.clear();
    // The listed quantities date from before this return, so they are dropped.
    results_.clear();
    // Shows the recorded return right away, before the slower steps. loadHistory and printSlip
    // catch their own exceptions, so trouble there does not reach running and appear as a return
    // that was not recorded.
    rebuild();
    QCoro::Task<void> reading = loadHistory();
    co_await std::move(reading);
    if (!self) co_return;
    QCoro::Task<void> printing = printSlip(std::move(record));
    co_await std::move(printing);
}

QCoro::Task<void> SupplierReturnsPage::loadHistory() {
    QPointer<SupplierReturnsPage> self(this);
    // The optional tells a failed read from an empty list: after a failure the history already
    // shown stays, while an empty answer replaces it.
    std::optional<std::vector<SupplierReturnRecord>> records;
    try {
        QCoro::Task<std::vector<SupplierReturnRecord>> reading = inputs_.backend->history();
        records = co_await std::move(reading);
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
    }
    if (!self) co_return;
    if (records) history_ = std::move(*records);
    historyLoading_ = false;
    rebuild();
}

// Gives the printer's own answer, or nullopt when there is no printer or the page closed before
// one was found. Once the header has been requested the page is no longer used, so a page closed
// after that does not stop the slip.
QCoro::Task<std::optional<bool>> SupplierReturnsPage::print(SupplierReturnRecord record) {
    QPointer<SupplierReturnsPage> self(this);
    // Worked out before any wait: the page may be gone by the time the header is read, the slip is printed still.
    const QString at = slipTime(record);
    ReceiptPrinter* printer = nullptr;
    if (inputs_.printer) {
        QCoro::Task<ReceiptPrinter*> finding = inputs_.printer();
        printer = co_await std::move(finding);
    }
    if (printer == nullptr || !self) co_return std::nullopt;
    const bool arabic = ToveraLanguage::isArabic();
    QCoro::Task<ReceiptHeader> loading = inputs_.header();
    const ReceiptHeader header = co_await std::move(loading);
    QCoro::Task<bool> printing = printer->printWidget(
        [record, arabic, header, at](double width) { return supplierReturnSlip(record, arabic, header, at, width); });
    const bool printed = co_await std::move(printing);
    co_return printed;
}

// Prints and leaves a note when that did not work. It does not rebuild, so the caller has to; an
// exception ends as a note and does not reach the caller.
QCoro::Task<void> SupplierReturnsPage::printSlip(SupplierReturnRecord record) {
    QPointer<SupplierReturnsPage> self(this);
    std::optional<Words> note;
    try {
        QCoro::Task<std::optional<bool>> printing = print(std::move(record));
        const std::optional<bool> printed = co_await std::move(printing);
        // True alone counts as printed; nullopt and false lead to the same note. After success the
        // note stays empty and the assignment below clears an older one.
        if (printed != true) {
            note = Words{QStringLiteral("No receipt printer is set up on this device: the slip was not printed."),
                         QStringLiteral("لا توجد طابعة إيصالات مضبوطة على هذا الجهاز: لم يُطبع الإيصال.")};
        }
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
        note = Words{QStringLiteral("The slip could not be printed. The return is recorded; use Print again."),
                     QStringLiteral("تعذرت طباعة الإيصال. المرتجع مسجل؛ استخدم طباعة مرة أخرى.")};
    }
    if (!self) co_return;
    printNote_ = std::move(note);
}

QCoro::Task<void> SupplierReturnsPage::loadHeader() {
    if (!inputs_.header) co_return;
    QPointer<SupplierReturnsPage> self(this);
    ReceiptHeader header{QStringLiteral("Tovera"), std::nullopt, std::nullopt, 1};
    try {
        QCoro::Task<ReceiptHeader> loading = inputs_.header();
        header = co_await std::move(loading);
    } catch (const std::exception&) {
        // The slip keeps the default header; printing says what failed.
    }
    if (!self) co_return;
    const bool changed = header.pharmacyName != header_.pharmacyName || header.branchName != header_.branchName ||
                         header.branchCount != header_.branchCount;
    header_ = std::move(header);
    // doneView queues this method each time it is built, so the rebuild must depend on a change.
    // Rebuilding regardless would go on without end: build, load, build again.
    if (changed && done_) rebuild();
}

// Drops the form and its lines and goes back to the search, where results_ still holds the last
// list.
void SupplierReturnsPage::cancel() {
    returning_.reset();
    lines_.clear();
    done_.reset();
    rebuild();
}

void SupplierReturnsPage::newReturn() {
    // Leaves returning_ alone, as the button for this appears only in the slip view, where it is
    // already empty.
    done_.reset();
    printNote_.reset();
    rebuild();
}

// Shows an earlier return in the slip view and closes an open form. The record may live inside the
// tapped card's own handler, so it is copied first and the rebuild waits until that handler has
// returned.
void SupplierReturnsPage::openRecord(const SupplierReturnRecord& record) {
    done_ = record;
    returning_.reset();
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

std::unique_ptr<SupplierReturnsPage::Line> SupplierReturnsPage::newLine() {
    auto line = std::make_unique<Line>();
    // Made without a parent, so the line is the only owner until lineCard places the field in the
    // page.
    line->quantity = std::make_unique<QLineEdit>();
    line->quantity->setLayoutDirection(Qt::LeftToRight);
    line->quantity->setMinimumHeight(44);
    line->quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    line->quantity->hide();
    // Connected once here and not in lineCard, because the field outlives many builds and would
    // otherwise gain another connection with each of them.
    connect(line->quantity.get(), &QLineEdit::textChanged, this, [this] { refreshFigures(); });
    return line;
}

void SupplierReturnsPage::addLine() {
    // The line starts blank, so Confirm goes off until a batch, a unit and a quantity are in.
    lines_.push_back(newLine());
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

void SupplierReturnsPage::removeLine(std::size_t position) {
    // The position was fixed when the card was built, and a queued rebuild may not have run yet,
    // so it can lie past the end by now.
    if (position >= lines_.size()) return;
    // Erasing the line deletes its quantity field too, which takes itself out of the page still on
    // screen. Later lines move up by one, and the rebuild gives their cards new positions.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(position));
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

}  // namespace tovera
