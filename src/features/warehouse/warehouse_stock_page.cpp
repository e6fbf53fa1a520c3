/*
 * Draws one warehouse stock page from the state of a WarehouseStockController and passes what the
 * user types, picks and presses back to it. Typed text goes straight to the controller, and
 * afterwards usually only refreshFigures runs; other changes come back through its changed signal
 * and build the page body anew. The line edits are made once and moved into each new body, while
 * the panels, combo boxes and buttons around them are made afresh. A save first passes through a
 * confirmation dialog. The host at the end supplies the controller and the page for a login.
 */
#include "features/warehouse/warehouse_stock_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "features/auth/user_account_parts.h"
#include "features/warehouse/cloud_warehouse.h"
#include "features/warehouse/warehouse_lines_panel.h"
#include "features/warehouse/warehouse_stock_words.h"
#include "transport/human_cloud_client.h"
#include "ui/currency_label.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_place.h"
#include "ui/page_body.h"

namespace tovera {

namespace {

// Picks the words when it is called, so a widget keeps the language it was built in until the next
// rebuild.
QString bilingual(const QString& english, const QString& arabic) { return ToveraLanguage::tr(english, arabic); }
QString qs(const std::string& text) { return QString::fromStdString(text); }
// No chosen unit counts as a box, so the bonus label reads "Bonus boxes" until a unit is chosen.
// The code is matched exactly, capitals included.
bool isBox(const TransferCatalogUnit* unit) { return unit == nullptr || unit->code() == "BOX"; }

// Returns the same widget, so that a key can be set inside an expression.
QWidget* keyed(QWidget* widget, const QString& key) {
    widget->setObjectName(key);
    return widget;
}

// Every part gets stretch 1, so the parts share the width evenly whatever their number. The holder
// has no parent yet: the caller must put it into a layout.
QWidget* row(const std::vector<QWidget*>& parts, int spacing = 12) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget* part : parts) line->addWidget(part, 1, Qt::AlignTop);
    return holder;
}

}  // namespace

// The controller is held by reference and must outlive the page. The edits are created here, once,
// because building them anew on each change would lose the cursor and the focus while the user
// types.
WarehouseStockPage::WarehouseStockPage(WarehouseStockController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("warehouse-stock-page"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // The keys stand in the order of the Field values, since the loop uses one index for both:
    // index 8 is Field::invoiceNumber and takes "warehouse-receipt-number". A new Field needs its
    // key at the same position.
    static const char* const kKeys[] = {"warehouse-search",      "warehouse-batch",         "warehouse-expiry",
                                        "warehouse-quantity",    "warehouse-cost",          "warehouse-box-price",
                                        "warehouse-bonus",       "warehouse-invoice-total", "warehouse-receipt-number"};
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(kKeys[i]));
        field->setMinimumHeight(44);
        // Stays hidden until a block asks for it; otherwise an edit that no block uses, such as
        // the batch before a product is picked, would float loose on the page.
        field->hide();
        const auto which = static_cast<Field>(i);
        if (which != Field::search && which != Field::batch && which != Field::invoiceNumber) {
            // Number fields read left to right in both languages.
            field->setLayoutDirection(Qt::LeftToRight);
            field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        } else {
            wordsDirection(field);
        }
        // textEdited fires for the user's typing but not for setText, so the texts written by
        // syncFields do not come back here as input.
        connect(field, &QLineEdit::textEdited, this, [this, which](const QString& text) {
            const bool picked = controller_.picked().has_value();
            // Mutes the changed handler below while the controller takes the text. Without it a
            // changed signal sent from setText would rebuild the page and move this edit out of
            // its place in the middle of a keystroke.
            typing_ = true;
            controller_.setText(which, text.toStdString());
            typing_ = false;
            // Typing in the search lets go of the picked product: its block goes.
            if (picked != controller_.picked().has_value()) {
                // The rebuild has to be called here, because a changed signal sent during setText
                // was skipped while typing_ was on.
                rebuild();
            } else {
                // The layout is the same as before the keystroke, so only the buttons' enabled
                // state and the notes that depend on the figures need another look.
                refreshFigures();
            }
        });
        edits_[i] = field;
    }
    // The search text is already in the controller from textEdited. A QCoro task starts at once
    // and runs on without an awaiter, so the returned task can be dropped.
    connect(edit(Field::search), &QLineEdit::returnPressed, this, [this] { static_cast<void>(controller_.search()); });
    connect(&controller_, &WarehouseStockController::changed, this, [this] {
        if (!typing_) rebuild();
    });
    onLookChanged(this, [this] { rebuild(); });
    rebuild();
}

WarehouseStockPage::~WarehouseStockPage() = default;

// Brings the edits in line with the controller, which holds the true texts: a text it has changed
// or cleared by itself reaches the screen here.
void WarehouseStockPage::syncFields() {
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const QString wanted = qs(controller_.text(static_cast<Field>(i)));
        // Compared first because QLineEdit::setText moves the cursor to the end and drops the
        // selection and the undo history, even when the text is the same.
        if (edits_[i]->text() != wanted) edits_[i]->setText(wanted);
        edits_[i]->setEnabled(!controller_.busy());
    }
}

// Replaces the whole body. The order matters: the edits are taken out of the old body first, then
// given their texts, and only then is the new body made around them.
void WarehouseStockPage::rebuild() {
    // Made before any widget is hidden or moved, while the page still stands as the user sees it,
    // and handed to rebuildPage at the end.
    const PagePlace place(this);
    for (QLineEdit* kept : edits_) {
        kept->hide();
        // A Qt parent deletes its children. Back under the page, the edits survive the deletion of
        // the old body, and the pointers in edits_ stay valid.
        kept->setParent(this);
    }
    syncFields();
    const bool receiving = controller_.receiving();
    const QString branch = qs(controller_.branch().name());
    std::vector<QWidget*> notices;
    // A refused save is left out here, because linesPanel shows it under the save button. The two
    // conditions exclude each other, so one problem never appears twice.
    if (controller_.problem() && !controller_.problemOfSave()) notices.push_back(problemNotice());
    PageBodySetup setup{
        .title = receiving ? bilingual(QStringLiteral("Receive from supplier"), QStringLiteral("استلام من المورد"))
                           : bilingual(QStringLiteral("Starting stock"), QStringLiteral("المخزون الافتتاحي")),
        .subtitle = receiving
                        ? bilingual(QStringLiteral("Goods a supplier delivers to ") + branch + QStringLiteral(", by batch and expiry."),
                             QStringLiteral("البضاعة التي يسلمها المورد إلى ") + firstStrongIsolate(branch) +
                                 QStringLiteral("، بالتشغيلة وتاريخ الصلاحية."))
                        : bilingual(QStringLiteral("The stock ") + branch +
                                 QStringLiteral(" starts with, by batch and expiry. Set it once; later goods come by "
                                                "receipt or transfer."),
                             QStringLiteral("المخزون الذي يبدأ به ") + firstStrongIsolate(branch) +
                                 QStringLiteral("، بالتشغيلة وتاريخ الصلاحية. يُسجل مرة واحدة؛ وما بعده يأتي بالاستلام "
                                                "أو التحويل.")),
        .titleKey = QStringLiteral("warehouse-title"),
        .notices = std::move(notices)};
    // PageBody hands over its size, and size.wide alone decides between the two layouts in
    // content.
    setup.content = [this](PageContentSize size) { return content(size.wide); };
    rebuildPage(layout_, shown_, new PageBody(std::move(setup)), place);
    refreshFigures();
}

// Building the panels also sets the member pointers that refreshFigures works on, so
// refreshFigures has to come after both of them.
QWidget* WarehouseStockPage::content(bool wide) {
    auto* entry = new ToveraPanel(entryPanel());
    auto* lines = new ToveraPanel(linesPanel());
    auto* holder = new QWidget;
    // The cast gives both branches of the conditional a common type; QHBoxLayout and QVBoxLayout
    // pointers do not convert to each other.
    QBoxLayout* box = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(holder)) : new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(wide ? 24 : 16);
    if (wide) {
        // The entry panel keeps its width and the lines take the rest: in a holder 1200 wide, 1200
        // - 440 - 24 leaves 736 for the lines.
        entry->setFixedWidth(440);
        box->addWidget(entry, 0, Qt::AlignTop);
        box->addWidget(lines, 1, Qt::AlignTop);
    } else {
        box->addWidget(entry);
        box->addWidget(lines);
    }
    // New labels are visible and new buttons enabled by default. Without this call the invoice
    // error would stand beside its note, and the add button could be pressed with no valid line.
    refreshFigures();
    return holder;
}

// Puts the lasting edit of a Field under a new label. There is one edit for each Field, so a body
// may use each Field only once: a second use would pull the edit out of its first place.
QWidget* WarehouseStockPage::field(Field which, const QString& label, const QString& hint) {
    QLineEdit* input = edit(which);
    input->setPlaceholderText(hint);
    // Undoes the hide in rebuild. Qt keeps an explicitly hidden child hidden even when its parent
    // is shown.
    input->show();
    return labeledField(label, input);
}

// Built in receipt mode only, so invoiceBad_, invoiceNote_ and difference_ are set only there.
QWidget* WarehouseStockPage::receiptBlock() {
    const bool busy = controller_.busy();
    auto* supplier = new QComboBox;
    supplier->setObjectName(QStringLiteral("warehouse-supplier"));
    supplier->setMinimumHeight(44);
    supplier->setPlaceholderText(bilingual(QStringLiteral("Choose a supplier"), QStringLiteral("اختر موردًا")));
    for (const WarehouseSupplier& each : controller_.suppliers()) supplier->addItem(qs(each.name), qs(each.id));
    // With no supplier chosen, or one that is not in the list, the index is -1 and the combo box
    // shows its placeholder.
    supplier->setCurrentIndex(controller_.chosenSupplier() ? supplier->findData(qs(*controller_.chosenSupplier())) : -1);
    supplier->setEnabled(!busy);
    // activated fires only when the user chooses, so setting the index above does not report a
    // choice to the controller.
    connect(supplier, &QComboBox::activated, this, [this, supplier](int index) {
        controller_.chooseSupplier(supplier->itemData(index).toString().toStdString());
    });
    auto* required = new TextView(bilingual(QStringLiteral(" · Required"), QStringLiteral(" · مطلوب")),
                                  {.size = 13, .color = &ToveraColors::mutedText});
    required->setObjectName(QStringLiteral("warehouse-receipt-number-required"));
    // The invoice number's label has two parts in different styles, so it is put together by hand
    // instead of going through field(), and the edit must be given its hint and shown here as
    // well.
    auto* numberLabel = new QWidget;
    auto* numberLine = new QHBoxLayout(numberLabel);
    numberLine->setContentsMargins(0, 0, 0, 0);
    numberLine->setSpacing(0);
    numberLine->addWidget(new TextView(bilingual(QStringLiteral("Invoice number"), QStringLiteral("رقم الفاتورة")), fieldLabelStyle()));
    numberLine->addWidget(required);
    numberLine->addStretch(1);
    edit(Field::invoiceNumber)->setPlaceholderText(
        bilingual(QStringLiteral("As printed on the supplier invoice"), QStringLiteral("كما هو مطبوع على فاتورة المورد")));
    edit(Field::invoiceNumber)->show();
    // This text and invoiceNote_ share one place: refreshFigures shows exactly one of them,
    // depending on whether the typed total is bad.
    invoiceBad_ = new TextView(bilingual(QStringLiteral("Type a number, like 1250 or 1250.50, or leave it empty"),
                                  QStringLiteral("اكتب رقمًا، مثل 1250 أو 1250.50، أو اتركه فارغًا")),
                               {.size = 13, .color = TvColor(toneRoles(TvTone::error).foreground)});
    invoiceBad_->setObjectName(QStringLiteral("warehouse-invoice-total-bad"));
    invoiceNote_ = new TextView(
        bilingual(QStringLiteral("Optional. If left empty, the receipt is still saved and the accountant types it later in "
                          "Accounting (its VAT is deductible only once it is typed)."),
           QStringLiteral("اختياري. إذا تُرك فارغًا يُحفظ الاستلام ويكتبه المحاسب لاحقًا في الحسابات (ض.ق.م قابلة للخصم "
                          "فقط بعد كتابته).")),
        {.size = 13, .color = &ToveraColors::mutedText});
    // Starts empty; refreshFigures gives it words and a tone, or hides it when there is no
    // difference to tell.
    difference_ = new StatusChip(QString(), TvTone::ok);
    difference_->setObjectName(QStringLiteral("warehouse-invoice-difference"));
    return userColumn({subheading(bilingual(QStringLiteral("Receipt"), QStringLiteral("الإيصال"))),
                       labeledField(bilingual(QStringLiteral("Supplier"), QStringLiteral("المورد")), supplier),
                       userColumn({numberLabel, edit(Field::invoiceNumber)}, 6),
                       field(Field::invoiceTotal, currencyLabel(QStringLiteral("Invoice total"), QStringLiteral("إجمالي الفاتورة"), currency()),
                             bilingual(QStringLiteral("As printed on the invoice"), QStringLiteral("كما في الفاتورة"))),
                       invoiceBad_, invoiceNote_, difference_});
}

// A branch without a currency of its own is shown in EGP.
QString WarehouseStockPage::currency() const { return qs(controller_.branch().currency().value_or("EGP")); }

// Called only while a product is picked. The unit can still be missing, so every use of it has a
// fallback: no selected entry, and the plain word "unit" in the cost label.
QWidget* WarehouseStockPage::pickedBlock() {
    const bool receiving = controller_.receiving();
    const bool busy = controller_.busy();
    const TransferCatalogUnit* unit = controller_.chosenUnit();
    auto* units = new QComboBox;
    units->setObjectName(QStringLiteral("warehouse-unit"));
    units->setMinimumHeight(44);
    for (const TransferCatalogUnit& each : controller_.units()) units->addItem(qs(each.name()), qs(each.id()));
    units->setCurrentIndex(unit ? units->findData(qs(unit->id())) : -1);
    units->setEnabled(!busy);
    connect(units, &QComboBox::activated, this,
            [this, units](int index) { controller_.chooseUnit(units->itemData(index).toString().toStdString()); });
    // The name becomes part of the cost label, and of the bonus label for units other than a box,
    // so another unit shows there only after a rebuild.
    const QString unitName = unit ? qs(unit->name()) : bilingual(QStringLiteral("unit"), QStringLiteral("وحدة"));
    // The order here is the order on screen: a receipt has paid quantity, bonus and cost in three
    // equal cells, starting stock has quantity and cost in two.
    std::vector<QWidget*> amounts{field(Field::quantity, receiving ? bilingual(QStringLiteral("Paid quantity"), QStringLiteral("الكمية المدفوعة"))
                                                                   : bilingual(QStringLiteral("Quantity"), QStringLiteral("الكمية")))};
    if (receiving) {
        amounts.push_back(field(Field::bonus,
                                isBox(unit) ? bilingual(QStringLiteral("Bonus boxes"), QStringLiteral("علب البونص"))
                                            : bilingual(QStringLiteral("Bonus (") + unitName + QStringLiteral(")"),
                                                 QStringLiteral("بونص (") + unitName + QStringLiteral(")")),
                                QStringLiteral("0")));
    }
    amounts.push_back(field(Field::cost, currencyLabel(QStringLiteral("Cost per ") + unitName,
                                                       QStringLiteral("التكلفة لكل ") + unitName, currency())));
    std::vector<QWidget*> parts{labeledField(bilingual(QStringLiteral("Unit"), QStringLiteral("الوحدة")), units),
                                field(Field::batch, bilingual(QStringLiteral("Batch number"), QStringLiteral("رقم التشغيلة"))),
                                field(Field::expiry, bilingual(QStringLiteral("Expiry"), QStringLiteral("تاريخ الصلاحية")),
                                      bilingual(QStringLiteral("11/2027 or 15/11/2027"), QStringLiteral("11/2027 أو 15/11/2027"))),
                                row(amounts)};
    lineTooLarge_ = new TextView(ToveraLanguage::tr(lineTooLargeWords()),
                                 {.size = 13, .color = TvColor(toneRoles(TvTone::error).foreground)});
    lineTooLarge_->setObjectName(QStringLiteral("warehouse-line-too-large"));
    parts.push_back(lineTooLarge_);
    if (receiving) {
        parts.push_back(field(Field::boxPrice, currencyLabel(QStringLiteral("Box selling price"), QStringLiteral("سعر بيع العلبة"), currency())));
    }
    // Whether it can be pressed is left to refreshFigures, which runs after each keystroke; a
    // fixed state set here would be out of date as soon as the user types.
    addButton_ = new TvButton(actionStyle(TvButtonKind::secondary, 48), bilingual(QStringLiteral("Add line"), QStringLiteral("إضافة سطر")));
    addButton_->setObjectName(QStringLiteral("warehouse-add-line"));
    addButton_->setLeading(new IconGlyph(QStringLiteral("add"), 20, &ToveraColors::text));
    connect(addButton_, &QPushButton::clicked, this, [this] { controller_.addLine(); });
    parts.push_back(addButton_);
    return userColumn(std::move(parts));
}

QWidget* WarehouseStockPage::entryPanel() {
    const bool busy = controller_.busy();
    std::vector<QWidget*> parts;
    if (controller_.receiving()) parts.push_back(receiptBlock());
    parts.push_back(subheading(bilingual(QStringLiteral("Add a product"), QStringLiteral("إضافة منتج"))));
    auto* search = new TvButton(iconButtonStyle(44));
    search->setObjectName(QStringLiteral("warehouse-search-go"));
    search->setToolTip(bilingual(QStringLiteral("Search"), QStringLiteral("بحث")));
    search->setLeading(new IconGlyph(QStringLiteral("search"), 22, &ToveraColors::text));
    // While busy, syncFields also disables the search edit, so neither Enter nor this button
    // starts a second search.
    search->setEnabled(!busy);
    connect(search, &QPushButton::clicked, this, [this] { static_cast<void>(controller_.search()); });
    QWidget* searchField = field(Field::search, bilingual(QStringLiteral("Medicine or product"), QStringLiteral("الدواء أو المنتج")),
                                 bilingual(QStringLiteral("Type a name, then press Enter"), QStringLiteral("اكتب الاسم ثم اضغط إدخال")));
    auto* searchLine = new QWidget;
    auto* line = new QHBoxLayout(searchLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(searchField, 1);
    line->addWidget(besideField(search));
    parts.push_back(searchLine);
    const std::vector<WarehouseProduct>& found = controller_.found();
    // At most kShownProducts results get a button: 30 found give 8 buttons, 3 found give 3, and
    // none found adds nothing.
    for (std::size_t i = 0; i < std::min(found.size(), WarehouseStockController::kShownProducts); ++i) {
        auto* pick = new TvButton(actionStyle(TvButtonKind::ghost, 44), qs(found[i].name));
        pick->setObjectName(QStringLiteral("warehouse-found-") + qs(found[i].pharmacyProductId));
        pick->setEnabled(!busy);
        // The button remembers a position in found(), not the product. It fits only the list it
        // was built from, so a new list must be followed by a rebuild.
        connect(pick, &QPushButton::clicked, this, [this, i] { static_cast<void>(controller_.pick(i)); });
        parts.push_back(pick);
    }
    if (controller_.picked()) parts.push_back(pickedBlock());
    return userColumn(std::move(parts), 16);
}

// Makes a new banner on each call. Both callers check first that there is a problem to tell.
NoticeBanner* WarehouseStockPage::problemNotice() const {
    return userFailure(controller_.problemText(), QStringLiteral("warehouse-problem"));
}

QWidget* WarehouseStockPage::linesPanel() {
    // How a save ended stands under its button, which stays where it was pressed.
    QWidget* outcome = nullptr;
    // A refusal goes before the words of an earlier save, so the two are never shown together.
    // With neither, outcome stays null and the panel is given no banner.
    if (controller_.problemOfSave()) {
        outcome = problemNotice();
    } else if (const std::optional<QString> saved = controller_.saved()) {
        outcome = keyed(new NoticeBanner(TvTone::ok, *saved), QStringLiteral("warehouse-saved"));
    }
    auto* panel = new WarehouseLinesPanel(WarehouseLinesPanel::Setup{
        .lines = controller_.lines(),
        .receiving = controller_.receiving(),
        .busy = controller_.busy(),
        .currency = currency(),
        .remove = [this](std::size_t index) { controller_.removeLine(index); },
        .save = [this] { confirmSave(); },
        .outcome = outcome});
    // Kept so that refreshFigures can enable or disable the button without building the panel
    // again.
    saveButton_ = panel->saveButton();
    return panel;
}

// Updates what depends on the typed figures without replacing a widget, so it can run on each
// keystroke. The pointers are tested because their blocks are not always built: no picked product
// means no add button, and starting stock has no invoice notes.
void WarehouseStockPage::refreshFigures() {
    const bool busy = controller_.busy();
    if (addButton_) addButton_->setEnabled(!busy && controller_.lineReady());
    if (lineTooLarge_) lineTooLarge_->setVisible(controller_.lineTooLarge());
    if (saveButton_) saveButton_->setEnabled(!busy && controller_.ready());
    if (invoiceBad_) {
        const bool bad = controller_.invoiceTotalBad();
        invoiceBad_->setVisible(bad);
        // Needs no test of its own, since receiptBlock sets invoiceNote_ together with
        // invoiceBad_.
        invoiceNote_->setVisible(!bad);
    }
    if (difference_) {
        const std::optional<InvoiceDifference> difference = controller_.invoiceDifference();
        difference_->setVisible(difference.has_value());
        if (difference) {
            difference_->setLabel(difference->text);
            difference_->setTone(difference->tone);
        }
    }
}

// The only way from the save button to the controller's save. It checks the state again rather
// than relying on the button's, which is only as fresh as the last refreshFigures.
void WarehouseStockPage::confirmSave() {
    if (controller_.busy() || !controller_.ready()) return;
    const bool receiving = controller_.receiving();
    const std::size_t count = controller_.lines().size();
    const QString n = QString::number(count);
    const QString branch = qs(controller_.branch().name());
    // Matters for the English words only: 1 gives "1 line goes into", 3 gives "3 lines go into".
    // The Arabic sentence is the same for every count.
    const bool one = count == 1;
    TvConfirm confirm{
        .title = receiving ? bilingual(QStringLiteral("Confirm this receipt?"), QStringLiteral("تأكيد هذا الاستلام؟"))
                           : bilingual(QStringLiteral("Save the starting stock?"), QStringLiteral("حفظ المخزون الافتتاحي؟")),
        .message = receiving
                       ? bilingual(n + (one ? QStringLiteral(" line goes into ") : QStringLiteral(" lines go into ")) + branch +
                                QStringLiteral(". A receipt cannot be changed afterwards."),
                            ltrIsolate(n) + QStringLiteral(" سطر تدخل ") + firstStrongIsolate(branch) +
                                QStringLiteral(". لا يمكن تعديل الاستلام بعد ذلك."))
                       : bilingual(n + (one ? QStringLiteral(" line becomes the stock of ") : QStringLiteral(" lines become the stock of ")) +
                                branch + QStringLiteral(". Starting stock is set once."),
                            ltrIsolate(n) + QStringLiteral(" سطر تصبح مخزون ") + firstStrongIsolate(branch) +
                                QStringLiteral(". يُسجل المخزون الافتتاحي مرة واحدة.")),
        .confirmLabel = receiving ? bilingual(QStringLiteral("Confirm receipt"), QStringLiteral("تأكيد الاستلام"))
                                  : bilingual(QStringLiteral("Save"), QStringLiteral("حفظ")),
        .confirmKey = QStringLiteral("warehouse-confirm-save"),
        .confirmStyle = actionStyle(TvButtonKind::approve, 44),
        .key = QStringLiteral("warehouse-confirm")};
    // The page can be deleted while the dialog is open; a QPointer then turns null, where a plain
    // this would dangle.
    QPointer<WarehouseStockPage> self(this);
    // The page and the dialog's setup are passed as parameters, not captured. A coroutine moves
    // its parameters into its own frame, but captures live in the lambda object, which is gone
    // once this statement ends, while the dialog is still open.
    [](QPointer<WarehouseStockPage> page, TvConfirm asked) -> QCoro::Task<void> {
        auto asking = showTvConfirm(page, std::move(asked));
        const bool confirmed = co_await std::move(asking);
        // Cancelling and losing the page end the same way, with nothing saved. The page may be
        // used only after this test.
        if (!confirmed || page.isNull()) co_return;
        auto saving = page->controller_.save();
        // Nothing of the page is touched after this wait, so the page may go away while the save
        // runs.
        co_await std::move(saving);
    }(self, std::move(confirm));
}

// The functions given to the base run after this constructor has returned, so they hold copies of
// branch and receiving instead of references to its parameters.
WarehouseStockHost::WarehouseStockHost(HumanAuthController& session, OwnerBranch branch, bool receiving, QWidget* parent)
    : LoginBoundHost(
          session,
          boundPages(BoundWorkflow<WarehouseStockController>{
              .unavailable = {QStringLiteral("Sign in to work in this warehouse."), QStringLiteral("سجّل الدخول للعمل في هذا المخزن.")},
              .hasJournal = [](const HumanAuthController& account) { return account.journals().startingStock != nullptr; },
              .controller =
                  [branch, receiving](HumanAuthController& account, LoginBinding binding) {
                      // The journal is dereferenced here without a test; hasJournal above is the
                      // check that it exists. Receipts and starting stock both work with this same
                      // journal.
                      return std::make_unique<WarehouseStockController>(
                          std::make_unique<CloudWarehouse>(*account.client(), *binding.login, *account.journals().startingStock),
                          branch, receiving);
                  },
              .start = [](WarehouseStockController& controller) { static_cast<void>(controller.loadSuppliers()); },
              .screen = [](WarehouseStockController& controller) -> QWidget* { return new WarehouseStockPage(controller); },
          }),
          parent) {
    // The mode is part of the name, so the two pages of one branch differ: id "b7" gives
    // "receive-b7" or "stock-b7". The lambda above copied branch, so it can still be read here.
    setObjectName((receiving ? QStringLiteral("receive-") : QStringLiteral("stock-")) + qs(branch.id()));
}

}  // namespace tovera
