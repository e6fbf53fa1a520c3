/*
 * Runs the form that enters one row of starting stock: find a product by scan or search, fill in
 * batch, expiry, amounts and prices, then hand the row to addRow_. The input fields are made once
 * and live as long as the widget, while build() throws away the layout around them and makes it
 * again after state changes. The handlers therefore change members such as chosen_, batchChoices_,
 * scanNote_ and entryProblem_ first and call build() last. Notes are kept as functions and not as
 * strings, so that a rebuild words them afresh. add() checks the row against the controller's
 * catalogue before passing it on, and onScan() fills the same fields that a user would type in.
 */
#include "features/main/starting_stock_entry.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

#include "features/main/main_auth_controller.h"
#include "features/main/starting_stock_words.h"
#include "features/scanning/scanned_code.h"
#include "main_runtime/catalogue/unit_amounts.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/two_line.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera {
namespace {

// Fixed width of the scan field in the wide layout; the narrow layout lets it take the full width.
constexpr int kCodeWidth = 320;
constexpr int kPerChoiceWidth = 104;
constexpr int kSuggestionsWidth = 420;
constexpr int kSuggestionsHeight = 280;

QString tr2(const char* english, const char* arabic) { return ToveraLanguage::tr(english, arabic); }
QString text(const std::string& value) { return QString::fromStdString(value); }
std::string trimmed(const QLineEdit* field) { return trimmedText(field->text()).toStdString(); }

bool rightToLeft() { return QGuiApplication::layoutDirection() == Qt::RightToLeft; }

QLineEdit* textField(const QString& key) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    return field;
}

// Left to right with a decimal keyboard, whatever the page's direction.
QLineEdit* numberField(const QString& key) {
    QLineEdit* field = textField(key);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
    field->setLayoutDirection(Qt::LeftToRight);
    return field;
}

// Made empty. refreshPerChoices() fills it with the box at index 0 and the unit at index 1, an
// order that the activated handlers rely on.
QComboBox* perChoice(const QString& key) {
    auto* choice = new QComboBox;
    choice->setObjectName(key);
    // As wide as its words, up to what the field's end allows.
    choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    choice->setMaximumWidth(kPerChoiceWidth);
    return choice;
}

// One product the search offers: its name, and under it its local name when that differs.
class SuggestionRow : public QFrame {
public:
    SuggestionRow(const StartingStockProduct& product, bool highlighted, std::function<void()> onChosen)
        : onChosen_(std::move(onChosen)) {
        setObjectName(QStringLiteral("starting-stock-option-") + text(product.id));
        setCursor(Qt::PointingHandCursor);
        // The local name counts when it is present, not empty and unlike the name, the same rule
        // as in startingStockLabel().
        const bool differs = product.localName && !product.localName->empty() && *product.localName != product.name;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 6, 12, 6);
        layout->addWidget(new TwoLine(text(product.name), differs ? text(*product.localName) : QString()));
        // An ordinary row stays unfilled and shows the list behind it; the highlighted one needs
        // the fill switched on for its tinted Window colour to be painted.
        setAutoFillBackground(highlighted);
        if (highlighted) {
            QPalette tinted = palette();
            tinted.setColor(QPalette::Window, ToveraColors::of().softAccent);
            setPalette(tinted);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // After the event: choosing rebuilds the form this row lies in.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The zero timer runs the choice once control is back in the event loop. With this row
            // as the context object, the call is dropped if the row is deleted first, for example
            // by a refresh of the list.
            QTimer::singleShot(0, this, onChosen_);
        }
    }

private:
    std::function<void()> onChosen_;
};

// Up, Down and Enter in the product search move and take the highlighted suggestion.
class SearchKeys : public QObject {
public:
    SearchKeys(QObject* parent, std::function<bool(int key)> onKey) : QObject(parent), onKey_(std::move(onKey)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        // True keeps the key from the search field; false lets it through, so typing and cursor
        // keys work as usual.
        return onKey_(static_cast<QKeyEvent*>(event)->key());
    }

private:
    std::function<bool(int key)> onKey_;
};

}  // namespace

QString startingStockLabel(const StartingStockProduct& product) {
    if (product.localName && !product.localName->empty() && *product.localName != product.name) {
        return text(product.name) + QStringLiteral(" · ") + text(*product.localName);
    }
    return text(product.name);
}

TextView* colouredNote(const QString& words, ToveraColorRole colour, const QString& key) {
    auto* view = new TextView(words, TvTextStyle{13, QFont::Normal, colour});
    view->setObjectName(key);
    return view;
}

// Falls back to the product's own id when it has no productId, so a caller gets an id either way.
std::string medicalIdOf(const StartingStockProduct& product) { return product.productId.value_or(product.id); }

// A choice between box and unit needs both the unit's code and the box size. With a box of one
// unit the two prices are the same, so there is nothing to choose. Code that gets true here may
// dereference unitCode and boxSize.
bool offersPerUnit(const StartingStockProduct& product) {
    return product.unitCode && product.boxSize && displayDecimal(text(*product.boxSize), 0) != QLatin1String("1");
}

// Gives the typed amount as an amount per box. The conversion runs just when the amount was
// entered per unit, a box size is known and the text normalised to something.
std::string perBoxAmount(const StartingStockProduct& product, const QString& typed, bool perUnitAmount) {
    const std::string normalised = typedDecimal(typed.toStdString());
    if (!perUnitAmount || !product.boxSize || normalised.empty()) return normalised;
    try {
        return perUnit(normalised, "1.000000", *product.boxSize);
    } catch (const std::exception&) {
        // An amount that cannot be converted goes on as typed, normalised, instead of failing
        // here; add() then puts the row through resolveStartingStock().
        return normalised;
    }
}

std::optional<QString> boxSizeWords(const StartingStockProduct& product) {
    if (!product.boxSize) return std::nullopt;
    const QString n = displayDecimal(text(*product.boxSize), 0);
    const QString code = text(product.unitCode.value_or(std::string()));
    // A product without a unit code, or with one that has no word, still gets a sentence: a size
    // shown as 20 then reads "1 box = 20 units".
    const QString english = unitsWord(code, false).value_or(QStringLiteral("units"));
    const QString arabic = unitsWord(code, true).value_or(QStringLiteral("وحدة"));
    return ToveraLanguage::tr(QStringLiteral("1 box = ") + n + u' ' + english,
                              QStringLiteral("العبوة = ") + n + u' ' + arabic);
}

// Creates the lasting fields, connects them once and then builds the first form. Connections made
// here survive the rebuilds because the fields do; widgets made inside build() are wired up again
// there.
StartingStockEntry::StartingStockEntry(MainAuthController& controller, ProductLinkMaker links, AddRow addRow,
                                       QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      links_(std::move(links)),
      addRow_(std::move(addRow)),
      scan_(textField(QStringLiteral("starting-stock-scan"))),
      search_(textField(QStringLiteral("starting-stock-product"))),
      batch_(textField(QStringLiteral("starting-stock-batch"))),
      expiry_(numberField(QStringLiteral("starting-stock-expiry"))),
      boxes_(numberField(QStringLiteral("starting-stock-quantity"))),
      loose_(numberField(QStringLiteral("starting-stock-loose"))),
      cost_(numberField(QStringLiteral("starting-stock-cost"))),
      price_(numberField(QStringLiteral("starting-stock-price"))),
      costPer_(perChoice(QStringLiteral("starting-stock-cost-per"))),
      pricePer_(perChoice(QStringLiteral("starting-stock-price-per"))) {
    // Gives the fields an owner at once, so they are deleted with this widget even when no layout
    // holds them.
    for (QWidget* kept : std::initializer_list<QWidget*>{scan_, search_, batch_, expiry_, boxes_, loose_, cost_, price_,
                                                         costPer_, pricePer_}) {
        kept->setParent(this);
    }
    wordsDirection(search_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Enter in the scan field starts the lookup, and a field holding just blanks is ignored.
    connect(scan_, &QLineEdit::returnPressed, this, [this] {
        if (!isBlankText(scan_->text())) onScan(trimmedText(scan_->text()));
    });
    // textEdited fires for typing but not for setText(), so the texts that choose() and onScan()
    // put in the field do not start a search through this handler.
    connect(search_, &QLineEdit::textEdited, this, [this] {
        highlighted_ = 0;
        refreshSuggestions();
    });
    search_->installEventFilter(new SearchKeys(this, [this](int key) {
        // With no suggestions the arrows and Enter go to the field itself.
        if (suggestions_.empty()) return false;
        const int last = static_cast<int>(suggestions_.size()) - 1;
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // Stops at both ends instead of wrapping: with three suggestions the last index is 2,
            // and Down at 2 stays at 2.
            highlighted_ = std::clamp(highlighted_ + (key == Qt::Key_Down ? 1 : -1), 0, last);
            refreshSuggestions();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Clamped again because the list may have become shorter since highlighted_ was set,
            // for example after the catalogue changed.
            choose(suggestions_[static_cast<std::size_t>(std::clamp(highlighted_, 0, last))]);
            return true;
        }
        return false;
    }));
    // The choice is stored in a member because refreshPerChoices() empties and refills the box.
    // activated fires for the user's choice and not for setCurrentIndex(), so refilling does not
    // write back here.
    connect(costPer_, &QComboBox::activated, this, [this](int index) { costPerUnit_ = index == 1; });
    connect(pricePer_, &QComboBox::activated, this, [this](int index) { pricePerUnit_ = index == 1; });
    connect(&controller_, &MainAuthController::changed, this, [this] { build(); });
    onLookChanged(this, [this] { build(); });
    build();
}

// Returns early when nothing changed, so a caller can repeat its values without causing a rebuild.
void StartingStockEntry::setPlace(bool enabled, bool wide) {
    if (enabled == enabled_ && wide == wide_) return;
    enabled_ = enabled;
    wide_ = wide;
    build();
}

bool StartingStockEntry::editable() const { return enabled_ && !controller_.busy(); }

// Names the unit of the chosen product when it has a word; with no product chosen or no word it
// uses the general label.
QString StartingStockEntry::looseLabel() const {
    const QString code = chosen_ ? text(chosen_->unitCode.value_or(std::string())) : QString();
    const std::optional<QString> english = unitsWord(code, false);
    if (!english) return tr2("Loose units", "وحدات فرط");
    return ToveraLanguage::tr(QStringLiteral("Loose ") + *english,
                              QStringLiteral("وحدات فرط (") + *unitsWord(code, true) + u')');
}

// An empty box is the sign for "no choice offered": amountField() and build() both test count().
// This must therefore run before either of them looks.
void StartingStockEntry::refreshPerChoices() {
    const bool shown = chosen_ && offersPerUnit(*chosen_);
    const bool arabic = rightToLeft();
    for (auto [choice, perUnit] : {std::pair{costPer_, costPerUnit_}, std::pair{pricePer_, pricePerUnit_}}) {
        choice->clear();
        if (shown) {
            choice->addItem(unitWord(arabic, QStringLiteral("BOX")));
            choice->addItem(unitWord(arabic, text(*chosen_->unitCode)));
            choice->setCurrentIndex(perUnit ? 1 : 0);
        }
        choice->setEnabled(editable());
    }
}

void StartingStockEntry::refreshSuggestions() {
    // There is no list while a product is chosen, so there is nothing to refresh.
    if (suggestionColumn_ == nullptr) return;
    clearLayout(suggestionColumn_);
    const auto& catalogue = controller_.startingStockCatalogue();
    // The list is empty once a product is chosen, while the catalogue is absent and while the form
    // is locked. The key handler reads the same suggestions_, so keys and rows stay in step.
    suggestions_ = chosen_ || !catalogue || !editable() ? std::vector<StartingStockProduct>{}
                                                        : catalogue->search(search_->text().toStdString());
    QWidget* holder = suggestionColumn_->parentWidget();
    holder->setVisible(!suggestions_.empty());
    for (std::size_t at = 0; at < suggestions_.size(); ++at) {
        // A copy, captured by the row's callback, so that the choice does not depend on
        // suggestions_, which choosing empties.
        const StartingStockProduct product = suggestions_[at];
        suggestionColumn_->addWidget(new SuggestionRow(product, static_cast<int>(at) == highlighted_,
                                                       [this, product] { choose(product); }));
    }
}

// Makes one of two shapes: the search field with its list while nothing is chosen, or a frame with
// the chosen product, its box size and a Change button. suggestionColumn_ is set in the first and
// null in the second.
QWidget* StartingStockEntry::productBox() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!chosen_) {
        search_->setPlaceholderText(tr2("Product name, local name or code", "اسم الصنف أو الاسم المحلي أو الرمز"));
        search_->setEnabled(editable());
        column->addWidget(labeledField(tr2("Product", "الصنف"), search_));
        // The list lies in the page under the field rather than in a popup window, so the scanner still hears.
        auto* holder = new QFrame;
        holder->setObjectName(QStringLiteral("starting-stock-suggestions"));
        holder->setFrameShape(QFrame::StyledPanel);
        holder->setMaximumWidth(kSuggestionsWidth);
        holder->setMaximumHeight(kSuggestionsHeight);
        suggestionColumn_ = new QVBoxLayout(holder);
        suggestionColumn_->setContentsMargins(0, 4, 0, 4);
        suggestionColumn_->setSpacing(0);
        column->addWidget(holder);
        refreshSuggestions();
        return box;
    }
    suggestionColumn_ = nullptr;
    suggestions_.clear();
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("starting-stock-product-chosen"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(12, 8, 8, 8);
    QString label = startingStockLabel(*chosen_);
    if (const std::optional<QString> size = boxSizeWords(*chosen_)) label += QStringLiteral(" · ") + *size;
    auto* words = new TextView(label, TvTextStyle{});
    words->setMaxLines(2);
    line->addWidget(words, 1);
    // links_ may be an empty function, in which case the frame has no details link.
    if (links_) {
        QWidget* link = links_(text(chosen_->name), medicalIdOf(*chosen_), true);
        link->setObjectName(QStringLiteral("starting-stock-product-details"));
        line->addWidget(link);
    }
    auto* change = new BusyButton(tr2("Change", "تغيير"), TvButtonKind::ghost,
                                  editable() ? BusyButton::Action([this]() -> QCoro::Task<void> {
                                      clearChoice();
                                      co_return;
                                  })
                                             : BusyButton::Action{});
    change->setButtonKey(QStringLiteral("starting-stock-product-clear"));
    line->addWidget(change);
    column->addWidget(labeledField(tr2("Product", "الصنف"), frame));
    return box;
}

// Puts the amount and its box-or-unit choice on one line under one label. Call it after
// refreshPerChoices(), since it reads how many entries the choice has.
QWidget* StartingStockEntry::amountField(const QString& key, const QString& label, QLineEdit* field, QComboBox* per) {
    auto* holder = new QWidget;
    holder->setObjectName(key + QStringLiteral("-field"));
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(field, 1);
    line->addWidget(per);
    return labeledField(label, holder, per->count() == 0);
}

void StartingStockEntry::build() {
    // The fields outlive the rebuild; the one that had the focus gets it back.
    QWidget* focused = QApplication::focusWidget();
    const bool keepFocus = focused != nullptr && isAncestorOf(focused);
    // The fields must leave the old form before it is deleted, because deleting a widget deletes
    // its children with it.
    for (QWidget* kept : std::initializer_list<QWidget*>{scan_, search_, batch_, expiry_, boxes_, loose_, cost_, price_,
                                                         costPer_, pricePer_}) {
        kept->setParent(this);
    }
    delete form_;
    // The old list was part of the deleted form, so the pointer is dropped before something can
    // use it.
    suggestionColumn_ = nullptr;

    const bool usable = editable();
    const bool loaded = controller_.startingStockCatalogue().has_value();
    form_ = new QWidget(this);
    auto* column = new QVBoxLayout(form_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    for (QLineEdit* field : {scan_, batch_, expiry_, boxes_, loose_, cost_, price_}) field->setEnabled(usable);
    // Has to come before the fields below are put together: amountField() and the visibility step
    // at the end go by the entries filled in here.
    refreshPerChoices();
    expiry_->setPlaceholderText(tr2("2027-03-31 or 2027-03", "2027-03-31 أو 2027-03"));
    loose_->setPlaceholderText(tr2("Out of a box", "خارج العبوة"));

    QWidget* code = labeledField(tr2("Scan a box or type its code", "امسح عبوة أو اكتب رمزها"), scan_);
    QWidget* product = productBox();
    // The number beside a field is its share of the width in the wide row. The shares add up to
    // 13, so the batch number gets 3 parts of 13 and the others 2 each. The narrow layout ignores
    // them.
    const std::vector<std::pair<int, QWidget*>> fields{
        {3, labeledField(tr2("Batch number", "رقم الدفعة"), batch_)},
        {2, labeledField(tr2("Expiry", "تاريخ الانتهاء"), expiry_)},
        {2, labeledField(tr2("Boxes", "عدد العبوات"), boxes_)},
        {2, labeledField(looseLabel(), loose_)},
        {2, amountField(QStringLiteral("starting-stock-cost"), tr2("Cost", "التكلفة"), cost_, costPer_)},
        {2, amountField(QStringLiteral("starting-stock-price"), tr2("Selling price", "سعر البيع"), price_, pricePer_)},
    };
    // The button has no action until the form is usable and the catalogue is loaded, since add()
    // checks the row against that catalogue.
    auto* addButton = new BusyButton(tr2("Add row", "إضافة صف"), TvButtonKind::primary,
                                     usable && loaded ? BusyButton::Action([this]() -> QCoro::Task<void> {
                                         add();
                                         co_return;
                                     })
                                                      : BusyButton::Action{});
    addButton->setButtonKey(QStringLiteral("starting-stock-add"));

    std::vector<QWidget*> notes;
    if (scanNote_) {
        notes.push_back(colouredNote(scanNote_(), &ToveraColors::accent,
                                     scanFoundNothing_ ? QStringLiteral("starting-stock-scan-unknown")
                                                       : QStringLiteral("starting-stock-scan-note")));
    }
    if (!batchChoices_.empty()) {
        auto* choices = new QWidget;
        auto* line = new QHBoxLayout(choices);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(noteText(tr2("Which batch number is printed on the box?", "ما رقم الدفعة المطبوع على العبوة؟")));
        for (const std::string& batch : batchChoices_) {
            // The number is captured by value, because the action clears batchChoices_ and still
            // has to go on after that.
            auto* option = new BusyButton(ltrIsolate(text(batch)), TvButtonKind::secondary,
                                          BusyButton::Action([this, batch]() -> QCoro::Task<void> {
                                              batch_->setText(text(batch));
                                              batchChoices_.clear();
                                              build();
                                              co_return;
                                          }));
            option->setButtonKey(QStringLiteral("starting-stock-batch-option-") + text(batch));
            line->addWidget(option);
        }
        line->addStretch(1);
        notes.push_back(choices);
    }
    if (entryProblem_) {
        notes.push_back(colouredNote(entryProblem_(), &ToveraColors::red, QStringLiteral("starting-stock-entry-problem")));
    }

    if (wide_) {
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        code->setFixedWidth(kCodeWidth);
        top->addWidget(code, 0, Qt::AlignTop);
        top->addWidget(product, 1, Qt::AlignTop);
        column->addLayout(top);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (const auto& [share, field] : fields) row->addWidget(field, share, Qt::AlignTop);
        row->addWidget(besideField(addButton), 0, Qt::AlignTop);
        column->addLayout(row);
        for (QWidget* note : notes) column->addWidget(note);
    } else {
        column->addWidget(code);
        column->addWidget(product);
        for (const auto& entry : fields) column->addWidget(entry.second);
        for (QWidget* note : notes) column->addWidget(note);
        column->addWidget(addButton, 0, Qt::AlignLeading);
    }
    layout()->addWidget(form_);
    // Moving to new parents hid the kept fields.
    for (QLineEdit* field : {scan_, batch_, expiry_, boxes_, loose_, cost_, price_}) field->show();
    // While a product is chosen the search field belongs to no layout but is still a child of this
    // widget, so it must be hidden or it would lie over the form.
    search_->setVisible(!chosen_);
    // An empty choice box means that per unit is not offered, and it is hidden beside its amount.
    for (QComboBox* choice : {costPer_, pricePer_}) choice->setVisible(choice->count() > 0);
    if (keepFocus && focused->isVisible()) focused->setFocus();
}

// `product` may refer to an element of suggestions_, as it does when Enter takes the highlighted
// one. build() empties that list, so the argument must not be read after it. batchChoices_ is left
// alone here; onScan() looks after it.
void StartingStockEntry::choose(const StartingStockProduct& product) {
    chosen_ = product;
    search_->setText(startingStockLabel(product));
    // A choice made for the product before would apply unseen to this one.
    costPerUnit_ = false;
    pricePerUnit_ = false;
    entryProblem_ = nullptr;
    scanNote_ = nullptr;
    scanFoundNothing_ = false;
    build();
}

// Gives up the product and what hangs on it: the offered batch numbers, the per-unit choices and
// the scanned code. The batch, expiry, quantities and amounts in the fields stay for the next
// product.
void StartingStockEntry::clearChoice() {
    chosen_.reset();
    batchChoices_.clear();
    costPerUnit_ = false;
    pricePerUnit_ = false;
    scan_->clear();
    build();
}

void StartingStockEntry::add() {
    if (!chosen_) {
        entryProblem_ = [] { return tr2("Choose the product first.", "اختر الصنف أولًا."); };
        build();
        return;
    }
    const auto& catalogue = controller_.startingStockCatalogue();
    // Without a catalogue the row cannot be checked, so nothing is added and the fields keep their
    // text.
    if (!catalogue) return;
    // A choice that is not shown counts as per box.
    const bool offered = offersPerUnit(*chosen_);
    // The quantities, batch and expiry go in as trimmed text and are judged by the check below.
    // The two amounts are brought to a price per box first, whichever way they were entered.
    StartingStockInput row{
        .pharmacyProductId = chosen_->id,
        .productName = chosen_->name,
        .localName = chosen_->localName.value_or(std::string()),
        .batchNumber = trimmed(batch_),
        .quantity = trimmed(boxes_),
        .looseUnits = trimmed(loose_),
        .unitCost = perBoxAmount(*chosen_, cost_->text(), offered && costPerUnit_),
        .boxSellingPrice = perBoxAmount(*chosen_, price_->text(), offered && pricePerUnit_),
        .expiry = trimmed(expiry_),
    };
    try {
        // Called for its refusal alone: the result is dropped and the row itself is passed on
        // later. It gets this one row, so it knows nothing of rows added before.
        resolveStartingStock({row}, *catalogue, [] { return std::string(); });
    } catch (const StartingStockException& refused) {
        // An exception that lists no problem has nothing to show beside the form, and front() on
        // an empty list is undefined, so it goes on to the caller.
        if (refused.problems().empty()) throw;
        const StartingStockProblem first = refused.problems().front();
        // Holds a copy of the problem, because the note is worded again on later builds, long
        // after the exception is gone.
        entryProblem_ = [first] { return startingStockProblemWords(first, false); };
        build();
        return;
    }
    chosen_.reset();
    entryProblem_ = nullptr;
    scanNote_ = nullptr;
    batchChoices_.clear();
    costPerUnit_ = false;
    pricePerUnit_ = false;
    scanFoundNothing_ = false;
    for (QLineEdit* field : {scan_, search_, batch_, expiry_, boxes_, loose_, cost_, price_}) field->clear();
    // The fields and flags are already reset when the row is handed over, so whatever addRow_ sets
    // off meets an empty form. The row took copies of the texts before the fields were cleared.
    addRow_(std::move(row));
    build();
}

// Looks the code up in the catalogue and handles one match, several matches or none. It does
// nothing while the catalogue is absent or the form is disabled.
void StartingStockEntry::onScan(const QString& scanned) {
    const auto& catalogue = controller_.startingStockCatalogue();
    if (!catalogue || !enabled_) return;
    const ScannedCode code = ScannedCode::parse(scanned.toStdString());
    const std::vector<StartingStockProduct> found = catalogue->byScan(code);
    // A code with a GTIN is shown as that number instead of the whole scanned text; other codes
    // are shown as they are.
    const QString shown = text(code.gtin().value_or(code.text()));
    scan_->setText(shown);
    scan_->setCursorPosition(static_cast<int>(shown.size()));
    batchChoices_.clear();
    if (found.size() == 1) {
        // Comes before the fields are filled, because it resets the per-unit flags and the notes.
        // It also rebuilds the form, but the batch numbers offered below are set after that and
        // need the build() at the end to appear.
        choose(found.front());
        if (code.batchSure()) {
            if (code.batch()) batch_->setText(text(*code.batch()));
        } else {
            // When the batch number cannot be read for certain, the field is left as it is and the
            // candidates are offered as buttons.
            batchChoices_ = code.batches();
        }
        if (code.expiry()) expiry_->setText(text(*code.expiry()));
        if (code.price()) {
            price_->setText(text(*code.price()));
            // A price read from the code is taken as the price of a box, so add() passes it on
            // without converting it.
            pricePerUnit_ = false;
        }
    } else if (found.size() > 1) {
        scanFoundNothing_ = false;
        scanNote_ = [] {
            return tr2("More than one product has this code. Choose one by name.",
                       "أكثر من صنف يحمل هذا الرمز. اختر واحدًا بالاسم.");
        };
        search_->setText(text(code.text()));
        // setText() does not set off the textEdited handler, so the highlight is put back to the
        // first suggestion by hand; build() refreshes the list.
        highlighted_ = 0;
    } else {
        // Picks the object name under which build() shows the note, which sets an unknown code
        // apart from one that several products share.
        scanFoundNothing_ = true;
        scanNote_ = [shown] {
            return ToveraLanguage::tr(
                QStringLiteral("No product in this branch has the code %1. Choose the product by name.").arg(shown),
                QStringLiteral("لا يوجد صنف في هذا الفرع بالرمز %1. اختر الصنف بالاسم.").arg(ltrIsolate(shown)));
        };
    }
    // Shows what was set above in all three cases, including the batch buttons that choose() could
    // not show yet.
    build();
}

}  // namespace tovera
