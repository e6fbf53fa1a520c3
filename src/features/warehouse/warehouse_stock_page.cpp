#include "features/warehouse/warehouse_stock_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "features/auth/user_account_parts.h"
#include "features/warehouse/cloud_warehouse.h"
#include "main_runtime/catalogue/unit_amounts.h"
#include "protocol/core/exact_values.h"
#include "transport/human_cloud_client.h"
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
#include "ui/page_body.h"

namespace tovera {

namespace {

QString tr(const QString& english, const QString& arabic) { return ToveraLanguage::tr(english, arabic); }
QString qs(const std::string& text) { return QString::fromStdString(text); }
bool arabic() { return ToveraLanguage::isArabic(); }
// A number group of an Arabic line, kept left to right.
QString number(const QString& text) { return arabic() ? ltrIsolate(text) : text; }

bool aboveZero(const std::string& quantity) { return Quantity(quantity).units() > 0; }

bool isBox(const TransferCatalogUnit* unit) { return unit == nullptr || unit->code() == "BOX"; }

QString lineCount(std::size_t count) {
    if (count == 1) return tr(QStringLiteral("1 line"), QStringLiteral("سطر واحد"));
    const QString n = QString::number(count);
    return tr(n + QStringLiteral(" lines"), n + QStringLiteral(" سطر"));
}

QWidget* keyed(QWidget* widget, const QString& key) {
    widget->setObjectName(key);
    return widget;
}

QWidget* row(const std::vector<QWidget*>& parts, int spacing = 12) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget* part : parts) line->addWidget(part, 1, Qt::AlignTop);
    return holder;
}

QString expiryShown(const WarehouseExpiry& expiry) {
    if (expiry.expiryPrecision() != "MONTH") return qs(expiry.effectiveExpiryDate());
    const std::string& original = expiry.originalExpiryValue();  // YYYY-MM
    return qs(original.substr(5, 2) + "/" + original.substr(0, 4));
}

// "(<quantity> + <bonus> bonus) × <unit>" or "<quantity> × <unit>".
QString quantityText(const WarehouseLine& line) {
    const QString unit = qs(line.unit().name());
    if (!aboveZero(line.bonus())) return number(qs(line.quantity())) + QStringLiteral(" × ") + unit;
    return QStringLiteral("(") + number(qs(line.quantity())) + QStringLiteral(" + ") + number(qs(line.bonus())) +
           u' ' + tr(QStringLiteral("bonus"), QStringLiteral("بونص")) + QStringLiteral(") × ") + unit;
}

QString bonusBasis(const WarehouseLine& line) {
    const QString received = number(displayDecimal(qs(line.receivedQuantity()), 0));
    const QString paid = number(displayDecimal(qs(line.paidAmount())));
    const QString unitCost = number(displayDecimal(qs(perUnit(line.paidAmount(), line.receivedQuantity(), "1"))));
    const QString division = QStringLiteral(" (") + paid + QStringLiteral("\u00a0÷\u00a0") + received + QStringLiteral(")");
    if (line.unit().code() == "BOX") {
        return tr(received + QStringLiteral(" boxes · ") + unitCost + QStringLiteral(" a box") + division,
                  received + QStringLiteral(" علبة · ") + unitCost + QStringLiteral(" للعلبة") + division);
    }
    const QString unit = qs(line.unit().name());
    return tr(received + QStringLiteral(" × ") + unit + QStringLiteral(" · ") + unitCost + QStringLiteral(" a ") + unit + division,
              received + QStringLiteral(" × ") + unit + QStringLiteral(" · ") + unitCost + QStringLiteral(" لكل ") + unit +
                  division);
}

std::optional<QString> lotCost(const WarehouseLine& line) {
    const std::string cost = line.receiptCost();
    if (Money(cost).units() == Money(line.cost()).units()) return std::nullopt;
    const bool single = line.unit().factor().units() == 1000000;
    const QString name = single ? qs(line.unit().name()) : tr(QStringLiteral("base unit"), QStringLiteral("وحدة أساسية"));
    const QString amount = number(displayDecimal(qs(cost)));
    return tr(QStringLiteral("Lot cost ") + amount + QStringLiteral(" a ") + name,
              QStringLiteral("تكلفة التشغيلة ") + amount + QStringLiteral(" لكل ") + name);
}

}  // namespace

WarehouseStockPage::WarehouseStockPage(WarehouseStockController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("warehouse-stock-page"));
    layout_->setContentsMargins(0, 0, 0, 0);
    static const char* const kKeys[] = {"warehouse-search",      "warehouse-batch",         "warehouse-expiry",
                                        "warehouse-quantity",    "warehouse-cost",          "warehouse-box-price",
                                        "warehouse-bonus",       "warehouse-invoice-total", "warehouse-receipt-number"};
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(kKeys[i]));
        field->setMinimumHeight(44);
        field->hide();
        const auto which = static_cast<Field>(i);
        if (which != Field::search && which != Field::batch && which != Field::invoiceNumber) {
            // Number fields read left to right in both languages.
            field->setLayoutDirection(Qt::LeftToRight);
            field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        } else {
            wordsDirection(field);
        }
        connect(field, &QLineEdit::textEdited, this, [this, which](const QString& text) {
            typing_ = true;
            controller_.setText(which, text.toStdString());
            typing_ = false;
            // Typing in the search lets go of the picked product: its block goes.
            if (which == Field::search) {
                rebuild();
            } else {
                refreshFigures();
            }
        });
        edits_[i] = field;
    }
    connect(edit(Field::search), &QLineEdit::returnPressed, this, [this] { static_cast<void>(controller_.search()); });
    connect(&controller_, &WarehouseStockController::changed, this, [this] {
        if (!typing_) rebuild();
    });
    onLookChanged(this, [this] { rebuild(); });
    rebuild();
}

WarehouseStockPage::~WarehouseStockPage() = default;

void WarehouseStockPage::syncFields() {
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const QString wanted = qs(controller_.text(static_cast<Field>(i)));
        if (edits_[i]->text() != wanted) edits_[i]->setText(wanted);
        edits_[i]->setEnabled(!controller_.busy());
    }
}

void WarehouseStockPage::rebuild() {
    const bool hadFocus = edit(Field::search)->hasFocus();
    for (QLineEdit* kept : edits_) {
        kept->hide();
        kept->setParent(this);
    }
    syncFields();
    const bool receiving = controller_.receiving();
    const QString branch = qs(controller_.branch().name());
    std::vector<QWidget*> notices;
    if (controller_.problem()) notices.push_back(userFailure(controller_.problemText(), QStringLiteral("warehouse-problem")));
    if (const std::optional<QString> saved = controller_.saved()) {
        notices.push_back(keyed(new NoticeBanner(TvTone::ok, *saved), QStringLiteral("warehouse-saved")));
    }
    PageBodySetup setup{
        .title = receiving ? tr(QStringLiteral("Receive from supplier"), QStringLiteral("استلام من المورد"))
                           : tr(QStringLiteral("Starting stock"), QStringLiteral("المخزون الافتتاحي")),
        .subtitle = receiving
                        ? tr(QStringLiteral("Goods a supplier delivers to ") + branch + QStringLiteral(", by batch and expiry."),
                             QStringLiteral("البضاعة التي يسلمها المورد إلى ") + firstStrongIsolate(branch) +
                                 QStringLiteral("، بالتشغيلة وتاريخ الصلاحية."))
                        : tr(QStringLiteral("The stock ") + branch +
                                 QStringLiteral(" starts with, by batch and expiry. Set it once; later goods come by "
                                                "receipt or transfer."),
                             QStringLiteral("المخزون الذي يبدأ به ") + firstStrongIsolate(branch) +
                                 QStringLiteral("، بالتشغيلة وتاريخ الصلاحية. يُسجل مرة واحدة؛ وما بعده يأتي بالاستلام "
                                                "أو التحويل.")),
        .titleKey = QStringLiteral("warehouse-title"),
        .notices = std::move(notices)};
    setup.content = [this](PageContentSize size) { return content(size.wide); };
    replacePage(layout_, shown_, new PageBody(std::move(setup)));
    refreshFigures();
    if (hadFocus && edit(Field::search)->isVisible()) edit(Field::search)->setFocus();
}

QWidget* WarehouseStockPage::content(bool wide) {
    auto* entry = new ToveraPanel(entryPanel());
    auto* lines = new ToveraPanel(linesPanel());
    auto* holder = new QWidget;
    QBoxLayout* box = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(holder)) : new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(wide ? 24 : 16);
    if (wide) {
        entry->setFixedWidth(440);
        box->addWidget(entry, 0, Qt::AlignTop);
        box->addWidget(lines, 1, Qt::AlignTop);
    } else {
        box->addWidget(entry);
        box->addWidget(lines);
    }
    return holder;
}

QWidget* WarehouseStockPage::field(Field which, const QString& label, const QString& hint) {
    QLineEdit* input = edit(which);
    input->setPlaceholderText(hint);
    input->show();
    return labeledField(label, input);
}

QWidget* WarehouseStockPage::receiptBlock() {
    const bool busy = controller_.busy();
    auto* supplier = new QComboBox;
    supplier->setObjectName(QStringLiteral("warehouse-supplier"));
    supplier->setMinimumHeight(44);
    supplier->setPlaceholderText(tr(QStringLiteral("Choose a supplier"), QStringLiteral("اختر موردًا")));
    for (const WarehouseSupplier& each : controller_.suppliers()) supplier->addItem(qs(each.name), qs(each.id));
    supplier->setCurrentIndex(controller_.chosenSupplier() ? supplier->findData(qs(*controller_.chosenSupplier())) : -1);
    supplier->setEnabled(!busy);
    connect(supplier, &QComboBox::activated, this, [this, supplier](int index) {
        controller_.chooseSupplier(supplier->itemData(index).toString().toStdString());
    });
    auto* required = new TextView(tr(QStringLiteral(" · Required"), QStringLiteral(" · مطلوب")),
                                  {.size = 13, .color = &ToveraColors::mutedText});
    required->setObjectName(QStringLiteral("warehouse-receipt-number-required"));
    auto* numberLabel = new QWidget;
    auto* numberLine = new QHBoxLayout(numberLabel);
    numberLine->setContentsMargins(0, 0, 0, 0);
    numberLine->setSpacing(0);
    numberLine->addWidget(new TextView(tr(QStringLiteral("Invoice number"), QStringLiteral("رقم الفاتورة")), fieldLabelStyle()));
    numberLine->addWidget(required);
    numberLine->addStretch(1);
    edit(Field::invoiceNumber)->setPlaceholderText(
        tr(QStringLiteral("As printed on the supplier invoice"), QStringLiteral("كما هو مطبوع على فاتورة المورد")));
    edit(Field::invoiceNumber)->show();
    invoiceBad_ = new TextView(tr(QStringLiteral("Type a number, like 1250 or 1250.50, or leave it empty"),
                                  QStringLiteral("اكتب رقمًا، مثل 1250 أو 1250.50، أو اتركه فارغًا")),
                               {.size = 13, .color = TvColor(toneRoles(TvTone::error).foreground)});
    invoiceBad_->setObjectName(QStringLiteral("warehouse-invoice-total-bad"));
    invoiceNote_ = new TextView(
        tr(QStringLiteral("Optional. If left empty, the receipt is still saved and the accountant types it later in "
                          "Accounting (its VAT is deductible only once it is typed)."),
           QStringLiteral("اختياري. إذا تُرك فارغًا يُحفظ الاستلام ويكتبه المحاسب لاحقًا في الحسابات (ض.ق.م قابلة للخصم "
                          "فقط بعد كتابته).")),
        {.size = 13, .color = &ToveraColors::mutedText});
    difference_ = new StatusChip(QString(), TvTone::ok);
    difference_->setObjectName(QStringLiteral("warehouse-invoice-difference"));
    return userColumn({subheading(tr(QStringLiteral("Receipt"), QStringLiteral("الإيصال"))),
                       labeledField(tr(QStringLiteral("Supplier"), QStringLiteral("المورد")), supplier),
                       userColumn({numberLabel, edit(Field::invoiceNumber)}, 6),
                       field(Field::invoiceTotal, tr(QStringLiteral("Invoice total (EGP)"), QStringLiteral("إجمالي الفاتورة (ج.م)")),
                             tr(QStringLiteral("As printed on the invoice"), QStringLiteral("كما في الفاتورة"))),
                       invoiceBad_, invoiceNote_, difference_});
}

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
    const QString unitName = unit ? qs(unit->name()) : tr(QStringLiteral("unit"), QStringLiteral("وحدة"));
    std::vector<QWidget*> amounts{field(Field::quantity, receiving ? tr(QStringLiteral("Paid quantity"), QStringLiteral("الكمية المدفوعة"))
                                                                   : tr(QStringLiteral("Quantity"), QStringLiteral("الكمية")))};
    if (receiving) {
        amounts.push_back(field(Field::bonus,
                                isBox(unit) ? tr(QStringLiteral("Bonus boxes"), QStringLiteral("علب البونص"))
                                            : tr(QStringLiteral("Bonus (") + unitName + QStringLiteral(")"),
                                                 QStringLiteral("بونص (") + unitName + QStringLiteral(")")),
                                QStringLiteral("0")));
    }
    amounts.push_back(field(Field::cost, tr(QStringLiteral("Cost per ") + unitName + QStringLiteral(" (EGP)"),
                                            QStringLiteral("التكلفة لكل ") + unitName + QStringLiteral(" (ج.م)"))));
    std::vector<QWidget*> parts{labeledField(tr(QStringLiteral("Unit"), QStringLiteral("الوحدة")), units),
                                field(Field::batch, tr(QStringLiteral("Batch number"), QStringLiteral("رقم التشغيلة"))),
                                field(Field::expiry, tr(QStringLiteral("Expiry"), QStringLiteral("تاريخ الصلاحية")),
                                      tr(QStringLiteral("11/2027 or 15/11/2027"), QStringLiteral("11/2027 أو 15/11/2027"))),
                                row(amounts)};
    if (receiving) {
        parts.push_back(field(Field::boxPrice, tr(QStringLiteral("Box selling price (EGP)"), QStringLiteral("سعر بيع العلبة (ج.م)"))));
    }
    addButton_ = new TvButton(actionStyle(TvButtonKind::secondary, 48), tr(QStringLiteral("Add line"), QStringLiteral("إضافة سطر")));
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
    parts.push_back(subheading(tr(QStringLiteral("Add a product"), QStringLiteral("إضافة منتج"))));
    auto* search = new TvButton(iconButtonStyle(44));
    search->setObjectName(QStringLiteral("warehouse-search-go"));
    search->setToolTip(tr(QStringLiteral("Search"), QStringLiteral("بحث")));
    search->setLeading(new IconGlyph(QStringLiteral("search"), 22, &ToveraColors::text));
    search->setEnabled(!busy);
    connect(search, &QPushButton::clicked, this, [this] { static_cast<void>(controller_.search()); });
    QWidget* searchField = field(Field::search, tr(QStringLiteral("Medicine or product"), QStringLiteral("الدواء أو المنتج")),
                                 tr(QStringLiteral("Type a name, then press Enter"), QStringLiteral("اكتب الاسم ثم اضغط إدخال")));
    auto* searchLine = new QWidget;
    auto* line = new QHBoxLayout(searchLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(searchField, 1);
    line->addWidget(besideField(search));
    parts.push_back(searchLine);
    const std::vector<WarehouseProduct>& found = controller_.found();
    for (std::size_t i = 0; i < std::min(found.size(), WarehouseStockController::kShownProducts); ++i) {
        auto* pick = new TvButton(actionStyle(TvButtonKind::ghost, 44), qs(found[i].name));
        pick->setObjectName(QStringLiteral("warehouse-found-") + qs(found[i].pharmacyProductId));
        pick->setEnabled(!busy);
        connect(pick, &QPushButton::clicked, this, [this, i] { static_cast<void>(controller_.pick(i)); });
        parts.push_back(pick);
    }
    if (controller_.picked()) parts.push_back(pickedBlock());
    return userColumn(std::move(parts), 16);
}

QWidget* WarehouseStockPage::lineCard(std::size_t index) {
    const WarehouseLine& line = controller_.lines()[index];
    const QString currency = qs(controller_.branch().currency().value_or("EGP"));
    QStringList details{quantityText(line),
                        tr(QStringLiteral("Batch "), QStringLiteral("تشغيلة ")) + number(qs(line.batchNumber())),
                        tr(QStringLiteral("Expiry "), QStringLiteral("الصلاحية ")) + number(expiryShown(line.expiry())),
                        displayMoney(currency, qs(Money(line.cost()).toWire()), arabic())};
    if (const std::optional<QString> cost = lotCost(line)) details << *cost;
    if (line.boxSellingPrice()) {
        details << tr(QStringLiteral("Box price "), QStringLiteral("سعر العلبة ")) +
                       displayMoney(currency, qs(Money(*line.boxSellingPrice()).toWire()), arabic());
    }
    std::vector<QWidget*> texts{new TextView(qs(line.product().name), {.size = 15, .weight = QFont::DemiBold}),
                                new TextView(details.join(QStringLiteral(" · ")), {.size = 13, .color = &ToveraColors::mutedText})};
    if (aboveZero(line.bonus())) texts.push_back(new TextView(bonusBasis(line), {.size = 13, .color = &ToveraColors::mutedText}));
    auto* remove = new TvButton(iconButtonStyle(40));
    remove->setObjectName(QStringLiteral("warehouse-remove-") + QString::number(index));
    remove->setToolTip(tr(QStringLiteral("Remove"), QStringLiteral("إزالة")));
    remove->setLeading(new IconGlyph(QStringLiteral("close"), 20, &ToveraColors::mutedText));
    remove->setEnabled(!controller_.busy());
    connect(remove, &QPushButton::clicked, this, [this, index] { controller_.removeLine(index); });
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("warehouse-line-") + QString::number(index));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    layout->addWidget(userColumn(std::move(texts), 4), 1);
    layout->addWidget(remove, 0, Qt::AlignTop);
    return card;
}

QWidget* WarehouseStockPage::linesPanel() {
    const bool receiving = controller_.receiving();
    const std::vector<WarehouseLine>& lines = controller_.lines();
    auto* heading = new QWidget;
    auto* top = new QHBoxLayout(heading);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(subheading(receiving ? tr(QStringLiteral("Lines received"), QStringLiteral("السطور المستلمة"))
                                        : tr(QStringLiteral("Starting stock lines"), QStringLiteral("سطور المخزون الافتتاحي"))),
                   1);
    top->addWidget(keyed(new TextView(lineCount(lines.size()), {.size = 13, .color = &ToveraColors::mutedText}),
                         QStringLiteral("warehouse-line-count")));
    std::vector<QWidget*> parts{heading};
    if (controller_.busy()) parts.push_back(userProgressLine(QStringLiteral("warehouse-busy")));
    if (lines.empty()) {
        parts.push_back(userMuted(tr(QStringLiteral("Products you add are listed here."), QStringLiteral("تظهر هنا المنتجات التي تضيفها.")),
                                  QStringLiteral("warehouse-no-lines")));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) parts.push_back(thinDivider());
        parts.push_back(lineCard(i));
    }
    saveButton_ = new TvButton(actionStyle(TvButtonKind::approve, 52),
                               receiving ? tr(QStringLiteral("Confirm receipt"), QStringLiteral("تأكيد الاستلام"))
                                         : tr(QStringLiteral("Save starting stock"), QStringLiteral("حفظ المخزون الافتتاحي")));
    saveButton_->setObjectName(QStringLiteral("warehouse-save"));
    connect(saveButton_, &QPushButton::clicked, this, [this] { confirmSave(); });
    parts.push_back(saveButton_);
    return userColumn(std::move(parts));
}

void WarehouseStockPage::refreshFigures() {
    const bool busy = controller_.busy();
    if (addButton_) addButton_->setEnabled(!busy && controller_.lineReady());
    if (saveButton_) saveButton_->setEnabled(!busy && controller_.ready());
    if (invoiceBad_) {
        const bool bad = controller_.invoiceTotalBad();
        invoiceBad_->setVisible(bad);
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

void WarehouseStockPage::confirmSave() {
    if (controller_.busy() || !controller_.ready()) return;
    const bool receiving = controller_.receiving();
    const std::size_t count = controller_.lines().size();
    const QString n = QString::number(count);
    const QString branch = qs(controller_.branch().name());
    const bool one = count == 1;
    TvConfirm confirm{
        .title = receiving ? tr(QStringLiteral("Confirm this receipt?"), QStringLiteral("تأكيد هذا الاستلام؟"))
                           : tr(QStringLiteral("Save the starting stock?"), QStringLiteral("حفظ المخزون الافتتاحي؟")),
        .message = receiving
                       ? tr(n + (one ? QStringLiteral(" line goes into ") : QStringLiteral(" lines go into ")) + branch +
                                QStringLiteral(". A receipt cannot be changed afterwards."),
                            ltrIsolate(n) + QStringLiteral(" سطر تدخل ") + firstStrongIsolate(branch) +
                                QStringLiteral(". لا يمكن تعديل الاستلام بعد ذلك."))
                       : tr(n + (one ? QStringLiteral(" line becomes the stock of ") : QStringLiteral(" lines become the stock of ")) +
                                branch + QStringLiteral(". Starting stock is set once."),
                            ltrIsolate(n) + QStringLiteral(" سطر تصبح مخزون ") + firstStrongIsolate(branch) +
                                QStringLiteral(". يُسجل المخزون الافتتاحي مرة واحدة.")),
        .confirmLabel = receiving ? tr(QStringLiteral("Confirm receipt"), QStringLiteral("تأكيد الاستلام"))
                                  : tr(QStringLiteral("Save"), QStringLiteral("حفظ")),
        .confirmKey = QStringLiteral("warehouse-confirm-save"),
        .confirmStyle = actionStyle(TvButtonKind::approve, 44),
        .key = QStringLiteral("warehouse-confirm")};
    QPointer<WarehouseStockPage> self(this);
    [](QPointer<WarehouseStockPage> page, TvConfirm asked) -> QCoro::Task<void> {
        auto asking = showTvConfirm(page, std::move(asked));
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || page.isNull()) co_return;
        auto saving = page->controller_.save();
        co_await std::move(saving);
    }(self, std::move(confirm));
}

WarehouseStockHost::WarehouseStockHost(HumanAuthController& session, OwnerBranch branch, bool receiving, QWidget* parent)
    : LoginBoundHost(
          session,
          boundPages(BoundWorkflow<WarehouseStockController>{
              .unavailable = {QStringLiteral("Sign in to work in this warehouse."), QStringLiteral("سجّل الدخول للعمل في هذا المخزن.")},
              .hasJournal = [](const HumanAuthController&) { return true; },
              .controller =
                  [branch, receiving](HumanAuthController& account, LoginBinding binding) {
                      return std::make_unique<WarehouseStockController>(
                          std::make_unique<CloudWarehouse>(*account.client(), *binding.login), branch, receiving);
                  },
              .start = [](WarehouseStockController& controller) { static_cast<void>(controller.loadSuppliers()); },
              .screen = [](WarehouseStockController& controller) -> QWidget* { return new WarehouseStockPage(controller); },
          }),
          parent) {
    setObjectName((receiving ? QStringLiteral("receive-") : QStringLiteral("stock-")) + qs(branch.id()));
}

}  // namespace tovera
