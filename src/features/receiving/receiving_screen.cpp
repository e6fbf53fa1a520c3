/*
 * Builds the page for receiving supplier goods and rebuilds it from the controller's view on each
 * render. The input fields live as long as the screen and move from one build to the next, while
 * settle() first brings the chosen ids into line with the rows that page() will show. Scans, new
 * products and new suppliers run as coroutines that change the choices and render again. After a
 * wait they look at alive_ before touching the screen, which may be gone by then. The unfinished
 * receipt is read from inputs_.draft at the start and written back by the destructor.
 */
#include "features/receiving/receiving_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QFuture>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

#include "features/counter/sale_notice.h"
#include "features/credit/supplier_form_dialog.h"
#include "features/receiving/new_product_popup.h"
#include "features/receiving/receiving_controller.h"
#include "features/receiving/receiving_line_rules.h"
#include "features/receiving/receiving_page_parts.h"
#include "features/receiving/receiving_screen_kit.h"
#include "features/receiving/receiving_screen_words.h"
#include "features/scanning/scanned_code.h"
#include "features/scanning/scanner_listener.h"
#include "main_runtime/catalogue/product_names.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tovera_panel.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/page_place.h"
#include "ui/tovera_language.h"

namespace tovera {

using receiving::button;
using receiving::column;
using receiving::q;
using receiving::row;

namespace {

// Compared with the width left between the page's side margins, while kDialogFrom is compared with
// the full width of the screen.
constexpr int kWidePage = 1000;
constexpr int kDialogFrom = 600;

// Over the view's shared rows or a plain list alike.
template <typename Rows>
bool holdsId(const Rows& rows, const std::optional<std::string>& id) {
    // An unset id counts as not held, so settle() handles a choice never made and a choice whose
    // row has gone in the same way.
    return id && std::any_of(rows.begin(), rows.end(), [&](const Json& row) { return memberIs(row, "id", *id); });
}

template <typename Rows>
std::optional<std::string> firstId(const Rows& rows) {
    if (rows.empty()) return std::nullopt;
    return textOrNone(*rows.begin(), "id");
}

// A product whose "codes" is not a list has no codes, and entries that are not text are passed
// over, so one odd row cannot stop a scan from being matched.
std::vector<std::string> codesOf(const Json& product) {
    std::vector<std::string> codes;
    const Json& list = memberOrNull(product, "codes");
    if (!list.is_array()) return codes;
    for (const Json& code : list) {
        if (code.is_string()) codes.push_back(code.get<std::string>());
    }
    return codes;
}

QWidget* label(const QString& words) { return new TextView(words, fieldLabelStyle()); }

}  // namespace

// The fields are made first because the draft is written into them and render() touches each one.
// The controller's signal is connected before load() starts, so changes made while loading reach
// the page, and the first render gives the user something to see before the rows arrive.
ReceivingScreen::ReceivingScreen(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    numberField_ = field(QStringLiteral("receive-number"));
    batchField_ = field(QStringLiteral("receive-batch"));
    quantityField_ = field(QStringLiteral("receive-quantity"), QStringLiteral("1"));
    bonusField_ = field(QStringLiteral("receive-bonus"));
    costField_ = field(QStringLiteral("receive-cost"), QStringLiteral("0"));
    expiryField_ = field(QStringLiteral("receive-expiry"));
    boxPriceField_ = field(QStringLiteral("receive-box-price"));
    invoiceTotalField_ = field(QStringLiteral("receive-invoice-total"));
    cashPaidField_ = field(QStringLiteral("receive-cash-paid"));
    scannerField_ = plainField(ToveraLanguage::tr("Scan item barcode…", "امسح باركود الصنف…"),
                               ToveraLanguage::tr("Scanner", "الماسح"));
    scannerField_->setObjectName(QStringLiteral("receive-scanner"));
    scannerField_->setMinimumHeight(48);
    scannerField_->setLayoutDirection(Qt::LeftToRight);
    // Unlike the fields from field(), this one is made without the screen as parent, so it is
    // given one here and hidden until controls() places it.
    scannerField_->setParent(this);
    scannerField_->hide();
    medicineSearch_ = field(QStringLiteral("receive-product-search"));
    medicineSearch_->setLayoutDirection(Qt::LayoutDirectionAuto);
    for (QLineEdit* money : {invoiceTotalField_, cashPaidField_}) {
        money->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textEdited fires for typing and not for setText, so restoring the draft below does not
        // refresh through these two fields. The invoice number uses textChanged and does.
        connect(money, &QLineEdit::textEdited, this, [this] { typed_.refresh(); });
    }
    connect(numberField_, &QLineEdit::textChanged, this, [this] { typed_.refresh(); });
    connect(scannerField_, &QLineEdit::returnPressed, this, [this] {
        // The text is taken before the field is cleared, so the next scan starts in an empty field
        // even while this one is still being worked on.
        const QString text = scannerField_->text().trimmed();
        scannerField_->clear();
        if (text.isEmpty()) return;
        // A QCoro task starts at once and runs on after its handle is dropped, so nothing has to
        // keep or await it here.
        QCoro::Task<void> scanning = scan(text);
        Q_UNUSED(scanning);
    });
    connect(medicineSearch_, &QLineEdit::textEdited, this, [this] { fillPicker(); });

    const ReceivingPageDraft& draft = inputs_.draft;
    supplierId_ = draft.supplierId;
    purchaseOrderId_ = draft.purchaseOrderId;
    numberField_->setText(q(draft.invoiceNumber));
    invoiceTotalField_->setText(q(draft.invoiceTotal));
    cashPaidField_->setText(q(draft.cashPaid));
    draftLines_ = draft.lines;

    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { escape(); });
    // Escape is taken just while the keyboard is inside this page. It starts disabled, and
    // render() enables it while a batch question or a review is open, so at other times the key is
    // left to the rest of the window.
    escape_->setContext(Qt::WidgetWithChildrenShortcut);
    escape_->setEnabled(false);

    auto* inner = new QWidget;
    layout_ = new QVBoxLayout(inner);
    layout_->setContentsMargins(0, 0, 0, 0);
    auto* listener = new ScannerListener(
        inner,
        [this](const QString& code) {
            QCoro::Task<void> scanning = scan(code);
            Q_UNUSED(scanning);
        },
        true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(listener);

    connect(&inputs_.controller, &ReceivingController::changed, this, [this] { render(); });
    onLookChanged(this, [this] {
        // The result is ignored because a change of look needs a new build even when the shape
        // stays the same.
        reshape(width());
        render();
    });
    render();
    QCoro::Task<void> loading = inputs_.controller.load();
    Q_UNUSED(loading);
}

ReceivingScreen::~ReceivingScreen() {
    *alive_ = false;
    // The child fields are still alive here, as QWidget deletes its children after this body has
    // run. Supplier, order, invoice texts and finished lines are kept; the half-filled line form
    // is not.
    ReceivingPageDraft& draft = inputs_.draft;
    draft.supplierId = supplierId_;
    draft.purchaseOrderId = purchaseOrderId_;
    draft.invoiceNumber = numberField_->text().toStdString();
    draft.invoiceTotal = invoiceTotalField_->text().toStdString();
    draft.cashPaid = cashPaidField_->text().toStdString();
    draft.lines = draftLines_;
    // Both waits are answered with none so that no coroutine hangs on them. alive_ is already
    // false, so applyScan() and addProduct() leave at their check instead of using the screen.
    answer(std::nullopt);
    // The popup may have answered already, and a finished promise must not be given a second
    // result.
    if (pendingProduct_ && !pendingProduct_->result->future().isFinished()) {
        pendingProduct_->result->addResult(std::nullopt);
        pendingProduct_->result->finish();
    }
}

QLineEdit* ReceivingScreen::field(const QString& key, const QString& initial) {
    auto* made = new QLineEdit(initial, this);
    made->setObjectName(key);
    // Numbers, codes and dates keep their left-to-right order on an Arabic page too. The medicine
    // search is switched to automatic direction by the constructor, since names come in both
    // languages.
    made->setLayoutDirection(Qt::LeftToRight);
    made->setMinimumHeight(48);
    made->hide();
    return made;
}

void ReceivingScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is looked up on show because the screen may not yet sit in its final window when
    // it is constructed. Searching direct children finds the notices made by an earlier show, so a
    // window gets one set.
    if (window()->findChild<SaleNotices*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        new SaleNotices(window(), inputs_.scheduler);
    }
}

void ReceivingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A rebuild is needed just when a width limit is crossed; otherwise the layouts stretch on
    // their own and dragging the window edge costs little.
    if (reshape(event->size().width())) render();
}

// Turns the width into the four layout choices and tells whether one of them changed. On a wide
// page 24 is taken off for the gap and the rest is shared 960 to 248. With 1000 of content the
// lines get 976 * 960 / 1208 = 775, and 775 - 48 = 727 gives two form columns. With 999 the page
// is not wide, the lines keep all 999, and 951 gives three. So a wider window can have fewer
// columns.
bool ReceivingScreen::reshape(int width) {
    const int content = std::max(0, width - 2 * pageSide(this));
    const bool wide = content >= kWidePage;
    const int linesWidth = wide ? (content - 24) * 960 / (960 + 248) : content;
    const int columns = linesWidth - 48 >= 840 ? 3 : linesWidth - 48 >= 520 ? 2 : 1;
    const bool table = tableFits(linesWidth);
    const bool headerRow = fitsScaled(linesWidth, 960);
    if (wide == wideShape_ && columns == formColumns_ && table == tableShape_ && headerRow == headerRow_) return false;
    wideShape_ = wide;
    formColumns_ = columns;
    tableShape_ = table;
    headerRow_ = headerRow;
    return true;
}

// True while the draft must not change: work is running, a receipt is pending, the review is open
// or a scan waits for its batch. A blocked Main is not part of this; settle() adds it for the
// locked state.
bool ReceivingScreen::frozen() const {
    const ReceivingController& controller = inputs_.controller;
    return controller.busy() || controller.pending().has_value() || reviewing_ || batchAnswer_ != nullptr;
}

// Replaces the whole page with a new build. The order matters: the place is noted, the kept
// widgets are taken out of the old build, the choices are settled, and then the new build is put
// in.
void ReceivingScreen::render() {
    if (layout_ == nullptr) return;
    // Taken before the kept fields leave the old build, which takes the keyboard from them.
    const PagePlace place(this);
    typed_.clear();
    for (QLineEdit* kept : {numberField_, batchField_, quantityField_, bonusField_, costField_, expiryField_,
                            boxPriceField_, invoiceTotalField_, cashPaidField_, scannerField_, medicineSearch_}) {
        // Back under the screen, the fields keep their text and do not go away with the old build.
        // They stay hidden until a part of the new build shows them, so a field that is not placed
        // does not float over the page.
        kept->setParent(this);
        kept->hide();
    }
    if (inPagePopup_) {
        // The popup is kept in the same way, since it may hold a half-typed product when the
        // controller causes a render.
        inPagePopup_->setParent(this);
        inPagePopup_->hide();
    }
    picker_ = nullptr;
    pickerModel_ = nullptr;
    escape_->setEnabled(batchAnswer_ != nullptr || reviewing_);
    ReceivingController& controller = inputs_.controller;
    QWidget* next = nullptr;
    if (!controller.view()) {
        auto* load = new BusyButton(ToveraLanguage::tr("Load receiving", "تحميل الاستلام"), TvButtonKind::primary,
                                    [this] { return inputs_.controller.load(); });
        load->setButtonKey(QStringLiteral("receive-load-first"));
        load->setBusy(controller.busy());
        next = new QWidget;
        auto* centre = new QVBoxLayout(next);
        centre->addStretch();
        centre->addWidget(load, 0, Qt::AlignCenter);
        centre->addStretch();
    } else {
        const ReceivingView& view = *controller.view();
        // Must come before page(), which reads the ids that settle() may change.
        const Settled settled = settle(view);
        next = new QWidget;
        auto* stack = new QVBoxLayout(next);
        stack->setContentsMargins(0, 0, 0, 0);
        QWidget* built = page(view, settled);
        stack->addWidget(built);
        // A narrow screen shows the new-product popup in place of the page. The page is still
        // built behind it, hidden, so the kept fields have their places.
        if (pendingProduct_ && inPagePopup_) {
            built->hide();
            stack->addWidget(inPagePopup_);
            inPagePopup_->show();
        }
    }
    rebuildPage(layout_, shown_, next, place);
}

// Brings the choices into line with the view, each after the one it depends on: product before
// unit, unit before cost and price unit, supplier before order, order before order line. Doing the
// unit first would test it against the units of a product that may just have been replaced.
ReceivingScreen::Settled ReceivingScreen::settle(const ReceivingView& view) {
    Settled settled;
    if (!supplierId_) supplierId_ = firstId(view.suppliers);
    if (!holdsId(view.products, productId_)) productId_ = firstId(view.products);
    // The product row is copied because the pane callbacks in page() use the result later, when
    // the controller may hold another view.
    if (const Json* chosen = receiving::product(view, productId_)) settled.product = *chosen;
    const Json* product = settled.product ? &*settled.product : nullptr;
    settled.units = receiving::productUnits(view, product);
    if (!holdsId(settled.units, unitId_)) unitId_ = firstId(settled.units);
    // Cost and price unit fall back to none and not to the first unit, so a unit of another
    // product is never carried over, nor one picked that the user did not choose.
    if (!holdsId(settled.units, costUnitId_)) costUnitId_.reset();
    if (!holdsId(settled.units, priceUnitId_)) priceUnitId_.reset();
    for (const Json& order : view.orders) {
        if (supplierId_ && memberIs(order, "supplier_id", *supplierId_)) settled.supplierOrders.push_back(order);
    }
    // An order that is not among this supplier's orders goes together with its line, which means
    // nothing without it.
    if (!holdsId(settled.supplierOrders, purchaseOrderId_)) {
        purchaseOrderId_.reset();
        purchaseOrderLineId_.reset();
    }
    for (const Json& line : view.orderLines) {
        if (!purchaseOrderId_ || !memberIs(line, "purchase_order_id", *purchaseOrderId_)) continue;
        // Every line of the chosen order is collected for the progress text, before the product
        // and unit tests narrow the candidates for the line being entered.
        settled.orderLines.push_back(line);
        if (!product || !unitId_ || !memberIs(line, "packaging_unit_id", *unitId_)) continue;
        const std::string* central = textMember(*product, "product_id");
        // A product that carries a "product_id" is matched by it; one without is matched by its
        // own row id against the line's "pharmacy_product_id".
        const bool same = central != nullptr ? memberIs(line, "product_id", *central)
                                             : memberIs(line, "pharmacy_product_id", *productId_);
        if (same) settled.lineCandidates.push_back(line);
    }
    settled.hasOrder = purchaseOrderId_.has_value();
    // A chosen order line stays as long as it still fits the product and unit. Otherwise the first
    // fitting line is taken, or none when there is no order or nothing fits.
    if (!holdsId(settled.lineCandidates, purchaseOrderLineId_)) purchaseOrderLineId_ = firstId(settled.lineCandidates);
    settled.locked = frozen() || view.blocked.has_value();
    return settled;
}

QWidget* ReceivingScreen::page(const ReceivingView& view, const Settled& settled) {
    ReceivingPageSetup setup;
    setup.title = ToveraLanguage::tr("Receive supplier goods", "استلام المورد");
    setup.subtitle = ToveraLanguage::tr(
        "Draft and review do not move stock. Confirming the receipt creates new lots exactly once.",
        "المسودة والمراجعة لا تحركان المخزون. تأكيد الاستلام ينشئ تشغيلات جديدة مرة واحدة فقط.");
    setup.busy = inputs_.controller.busy();
    setup.notices = notices(view);
    setup.controls = controls(view);
    setup.controlsHeight = 96;
    // The pane callbacks may run after this call has returned, so they share a copy instead of
    // pointing to the caller's settled value.
    auto shared = std::make_shared<Settled>(settled);
    QPointer<ReceivingScreen> self(this);
    setup.lines = [self, shared](int height) -> QWidget* {
        // The screen or its view may have gone before the panes are laid out; an empty widget then
        // stands in, as the callback has to return one. The view is read again from the controller
        // because a reference kept from now could be out of date.
        if (!self || !self->inputs_.controller.view()) return new QWidget;
        return self->linesPane(*self->inputs_.controller.view(), *shared, height);
    };
    setup.side = [self, shared](int height) -> QWidget* {
        if (!self || !self->inputs_.controller.view()) return new QWidget;
        return self->confirmPanel(*self->inputs_.controller.view(), shared->locked, height);
    };
    // Noted before setup is moved from, as the pointer is needed once the body exists.
    QWidget* controlsBlock = setup.controls;
    QWidget* body = receivingPage(std::move(setup));
    // Owned by the page until its panes are laid out, so a page replaced before that leaves nothing behind.
    controlsBlock->setParent(body);
    return body;
}

QWidget* ReceivingScreen::linesPane(const ReceivingView& view, const Settled& settled, int height) {
    QString subtitle;
    if (!settled.orderLines.empty()) {
        // Counts order lines and not draft lines. If an order has three lines and the draft holds
        // two batches of the first, the count is 1 of 3.
        int received = 0;
        for (const Json& line : settled.orderLines) {
            const std::optional<std::string> id = textOrNone(line, "id");
            if (id && std::any_of(draftLines_.begin(), draftLines_.end(),
                                  [&](const ReceivingLineDraft& draft) { return draft.purchaseOrderLineId == id; })) {
                ++received;
            }
        }
        const QString done = QString::number(received);
        const auto all = static_cast<std::int64_t>(settled.orderLines.size());
        // The received count is joined in as text because %1 stands for the number of order lines.
        // English needs two forms and Arabic five: one, two, and three that carry the number.
        subtitle = counted(all, {done + QStringLiteral(" of 1 purchase-order line received"),
                                 done + QStringLiteral(" of %1 purchase-order lines received")},
                           {QStringLiteral("استُلم ") + done + QStringLiteral(" من سطر واحد في أمر الشراء"),
                            QStringLiteral("استُلم ") + done + QStringLiteral(" من سطرين في أمر الشراء"),
                            QStringLiteral("استُلم ") + done + QStringLiteral(" من %1 أسطر في أمر الشراء"),
                            QStringLiteral("استُلم ") + done + QStringLiteral(" من %1 سطرًا في أمر الشراء"),
                            QStringLiteral("استُلم ") + done + QStringLiteral(" من %1 سطر في أمر الشراء")});
    }
    std::vector<QWidget*> children{
        lines(view, settled.hasOrder ? settled.orderLines : std::vector<Json>{}, settled.locked)};
    // The batch question stands between the lines and the form while applyScan() waits for its
    // answer.
    if (batchAnswer_) children.push_back(inset(batchQuestion()));
    children.push_back(inset(lineForm(view, settled)));
    children.push_back(inset(history(view)));
    return linesPanel(ToveraLanguage::tr("Review lines", "مراجعة السطور"), subtitle, children, height);
}

QWidget* ReceivingScreen::controls(const ReceivingView& view) {
    ReceivingController& controller = inputs_.controller;
    TvButtonStyle textStyle = tvButton(TvButtonKind::ghost);
    textStyle.paddingStart = 8;
    textStyle.paddingEnd = 8;
    TvButton* addSupplier = button(textStyle, ToveraLanguage::tr("New supplier", "مورد جديد"),
                                   QStringLiteral("receive-new-supplier"),
                                   [this] {
                                       QCoro::Task<void> adding = newSupplier();
                                       Q_UNUSED(adding);
                                   },
                                   !controller.busy());
    addSupplier->setLeading(new IconGlyph(QStringLiteral("add"), 20, &ToveraColors::brand));
    QWidget* supplierHead = row({label(ToveraLanguage::tr("Active supplier", "المورد النشط")), addSupplier}, 8,
                                Qt::AlignVCenter);
    // The stretch goes between the label and the button, pushing the button to the far edge.
    static_cast<QHBoxLayout*>(supplierHead->layout())->insertStretch(1, 1);
    std::vector<std::pair<std::string, QString>> suppliers;
    for (const Json& supplier : view.suppliers) {
        // The display name is preferred, then the legal name. A supplier with neither is still
        // listed, with an empty name.
        std::optional<std::string> name = textOrNone(supplier, "display_name");
        if (!name) name = textOrNone(supplier, "legal_name");
        suppliers.emplace_back(textOrNone(supplier, "id").value_or(""), q(name.value_or("")));
    }
    QWidget* supplierChoice = dropdown(QStringLiteral("receive-supplier"), std::nullopt, supplierId_, suppliers,
                                       [this](const std::string& id) {
                                           supplierId_ = id;
                                           // The order and the entered lines belong to the old
                                           // supplier, so they are dropped with it. newSupplier()
                                           // does the same when it switches to the supplier it
                                           // added.
                                           purchaseOrderId_.reset();
                                           purchaseOrderLineId_.reset();
                                           draftLines_.clear();
                                           render();
                                       },
                                       0);
    QWidget* supplier = column({supplierHead, supplierChoice}, 6);

    auto* required = new TextView(ToveraLanguage::tr(" · Required", " · مطلوب"), fieldLabelStyle());
    required->setObjectName(QStringLiteral("receive-number-required"));
    QWidget* numberHead = row({label(ToveraLanguage::tr("Invoice number", "رقم الفاتورة")), required}, 0,
                              Qt::AlignVCenter);
    static_cast<QHBoxLayout*>(numberHead->layout())->addStretch(1);
    // The field outlives the builds, so its hint and enabled state are set again each time;
    // otherwise they would keep the language and state of an earlier build.
    numberField_->setPlaceholderText(ToveraLanguage::tr("Like INV-1001", "مثل INV-1001"));
    numberField_->setEnabled(!frozen());
    numberField_->show();
    QWidget* number = column({numberHead, numberField_}, 6);

    QWidget* scanner = nullptr;
    if (inputs_.showScanner) {
        scannerField_->setPlaceholderText(ToveraLanguage::tr("Scan item barcode…", "امسح باركود الصنف…"));
        if (auto* trailing = scannerField_->findChild<TextView*>()) trailing->setText(ToveraLanguage::tr("Scanner", "الماسح"));
        scannerField_->show();
        scanner = scannerField_;
    }
    TvButton* load = button(actionStyle(TvButtonKind::secondary, 48), ToveraLanguage::tr("Load receiving", "تحميل الاستلام"),
                            QStringLiteral("receive-load"),
                            [this] {
                                QCoro::Task<void> reading = inputs_.controller.refresh();
                                Q_UNUSED(reading);
                            },
                            !controller.busy() && !reviewing_ && !batchAnswer_);
    QWidget* block = nullptr;
    if (headerRow_) {
        // The four widths and the three gaps make up the 960 that reshape() tests for headerRow_:
        // 300 + 176 + 262 + 150 = 888, and 3 * 24 = 72. Change one and the limit there has to
        // follow.
        supplier->setFixedWidth(300);
        number->setFixedWidth(176);
        if (scanner) scanner->setFixedWidth(262);
        load->setFixedWidth(150);
        block = row({supplier, number, scanner, load}, 24, Qt::AlignBottom);
        static_cast<QHBoxLayout*>(block->layout())->addStretch(1);
    } else {
        supplier->setMinimumWidth(0);
        // The scanner field is kept between builds and may still have the fixed width of the
        // single row. Fixed means both minimum and maximum, so both are lifted to let it fill the
        // column.
        if (scanner) scanner->setMinimumWidth(0);
        for (QWidget* part : {supplier, number, scanner, static_cast<QWidget*>(load)}) {
            if (part != nullptr) part->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        block = column({supplier, number, scanner, load}, 12);
    }
    auto* holder = new QWidget;
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(0, 0, 0, 16);
    padded->addWidget(block);
    return holder;
}

// Gives the banners above the page, the blocked one first. Both can show together, because a
// blocked Main and a failed step are separate matters.
std::vector<QWidget*> ReceivingScreen::notices(const ReceivingView& view) {
    ReceivingController& controller = inputs_.controller;
    std::vector<QWidget*> shown;
    if (view.blocked) {
        TvButtonStyle outlined = actionStyle(TvButtonKind::secondary, 40, 14);
        TvButton* recovery = button(outlined, ToveraLanguage::tr("Sync and recovery", "المزامنة والاسترداد"),
                                    QStringLiteral("receive-recovery"), [this] {
                                        if (inputs_.onRecovery) inputs_.onRecovery();
                                    });
        auto* blocked = new NoticeBanner(
            TvTone::error,
            ToveraLanguage::tr("Receiving is blocked by Main session, synchronization, day or branch work.",
                               "الاستلام محظور بسبب جلسة المحطة أو المزامنة أو يوم العمل أو أعمال الفرع."),
            {}, recovery);
        blocked->setObjectName(QStringLiteral("receive-blocked"));
        shown.push_back(blocked);
    }
    // A supplier that was not added has its own note; no receipt was confirmed.
    const bool supplierOnly = !controller.pending() && controller.failedStep() == ReceivingController::Step::supplier;
    if (controller.failure() && !supplierOnly) {
        QString headline;
        QString second;
        // A pending receipt is tested first because it is already saved on Main: telling the user
        // that nothing was saved would invite a second receipt. A failed read comes next, and the
        // last case is left for a receipt that was not saved.
        if (controller.pending()) {
            headline = ToveraLanguage::tr(
                "The receipt was saved on Main but did not finish. Use Finish the receipt before changing anything.",
                "حُفظ الاستلام على المحطة الرئيسية لكنه لم يكتمل. استخدم إكمال الاستلام قبل تغيير أي شيء.");
        } else if (controller.failedStep() == ReceivingController::Step::reading) {
            headline = receiving::readingFailedWords(controller.failure());
        } else {
            headline = ToveraLanguage::tr(
                "The receipt was not saved and no stock moved. Check the lines and confirm again.",
                "لم يُحفظ الاستلام ولم يتحرك أي مخزون. راجع البنود ثم أكّد مرة أخرى.");
            second = receiving::failureWords(controller.failure()).value_or(QString());
        }
        auto* failed = new NoticeBanner(TvTone::error, headline, second);
        failed->setObjectName(QStringLiteral("receive-failure"));
        announceAlert(failed, headline);
        shown.push_back(failed);
    }
    return shown;
}

QWidget* ReceivingScreen::history(const ReceivingView& view) {
    std::vector<QWidget*> parts{sectionHeading(ToveraLanguage::tr("Earlier receipts", "الاستلامات السابقة"))};
    if (view.receipts.empty()) {
        parts.push_back(mutedLine(ToveraLanguage::tr("No receipts yet.", "لا توجد استلامات بعد.")));
    }
    for (const Json& receipt : view.receipts) {
        // A receipt without a number is still listed, under the plain word for a receipt.
        const std::optional<std::string> number = textOrNone(receipt, "receipt_number");
        parts.push_back(historyLine(number ? q(*number) : ToveraLanguage::tr("Receipt", "استلام"),
                                    receiving::syncWords(textOrNone(receipt, "sync_state"))));
    }
    QWidget* block = column(parts, 8);
    block->setObjectName(QStringLiteral("receive-history"));
    auto* holder = new QWidget;
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(0, 20, 0, 0);
    padded->addWidget(block);
    return holder;
}

// Handles one scanned text, from the scanner field or the listener. Several matching products lead
// to a note, one match fills the form, and no match offers to add the product.
QCoro::Task<void> ReceivingScreen::scan(QString text) {
    ReceivingController& controller = inputs_.controller;
    const std::optional<ReceivingView>& view = controller.view();
    // A scan is dropped, not queued, while its result could not be put into the form. This also
    // keeps a second scan from opening another batch question or product popup over the first.
    if (!view || controller.busy() || controller.pending() || view->blocked || pendingProduct_ || reviewing_ ||
        batchAnswer_) {
        co_return;
    }
    const ScannedCode code = ScannedCode::parse(text.toStdString());
    std::vector<const Json*> products;
    products.reserve(view->products.size());
    // Pointers are collected so that matching copies no rows. They hold just until the view is
    // replaced, which is why applyScan() takes its row by value.
    for (const Json& product : view->products) products.push_back(&product);
    const std::vector<const Json*> matches =
        code.pick(products, [](const Json* product) { return codesOf(*product); });
    if (matches.size() > 1) {
        const QString shown = q(code.text());
        showNote(ToveraLanguage::tr(QStringLiteral("More than one medicine has the code ") + shown +
                                        QStringLiteral(". Choose it from the list."),
                                    QStringLiteral("أكثر من دواء يحمل الرمز ") + shown + QStringLiteral(". اختره من القائمة.")),
                 QStringLiteral("receive-scan-ambiguous"));
        co_return;
    }
    if (matches.size() == 1) {
        QCoro::Task<void> applying = applyScan(code, *matches.front());
        co_await std::move(applying);
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    // The popup gets the GTIN when the code has one, so batch and expiry do not end up in the
    // product's code; otherwise it gets the whole text.
    QCoro::Task<bool> adding = addProduct(q(code.gtin().value_or(code.text())), std::nullopt);
    const bool added = co_await std::move(adding);
    // alive_ has to be read through the local copy, since after the wait the screen and its
    // members may no longer exist.
    if (!*alive || !added) co_return;
    // The popup's product is chosen by now. The same scan gives it its batch,
    // expiry and price without matching the code again: the Main's codes of a
    // new product may lag, and matching again would reopen the popup forever.
    const Json* chosen = receiving::product(*inputs_.controller.view(), productId_);
    if (chosen == nullptr) co_return;
    QCoro::Task<void> applying = applyScan(code, *chosen);
    co_await std::move(applying);
}

// Puts a scan's batch, expiry and price into the form for one product. Code and row are taken by
// value because the coroutine can wait for the user while the view they came from is replaced.
QCoro::Task<void> ReceivingScreen::applyScan(ScannedCode code, Json row) {
    // Scanning the product that is already chosen keeps its units, order line and price; another
    // product starts afresh.
    if (!memberIs(row, "id", productId_.value_or(""))) chooseProduct(row);
    if (!code.batchSure()) {
        const std::shared_ptr<bool> alive = alive_;
        // While this is set, frozen() is true and scan() ignores further codes, so there is one
        // question at a time. It must be set before render(), which shows the question because of
        // it.
        batchAnswer_ = std::make_shared<QPromise<std::optional<std::string>>>();
        batchAnswer_->start();
        batchChoices_ = code.batches();
        batchProductName_ = q(productRowName(&row, ToveraLanguage::isArabic()));
        QFuture<std::optional<std::string>> asked = batchAnswer_->future();
        render();
        reveal(QStringLiteral("receive-scan-batch"));
        const std::optional<std::string> picked = co_await std::move(asked);
        if (!*alive) co_return;
        // Cleared before the next render, or the page would show the answered question again and
        // stay frozen.
        batchAnswer_.reset();
        if (!picked) {
            // Without an answer the batch is unknown, so batch and expiry left from an earlier
            // scan are removed rather than kept for this product. The product itself stays chosen.
            batchField_->clear();
            expiryField_->clear();
            render();
            co_return;
        }
        code = code.withBatch(*picked);
    }
    // A part missing from the code leaves its field as it was, so what the user typed there is not
    // lost.
    if (code.batch()) batchField_->setText(q(*code.batch()));
    if (code.expiry()) expiryField_->setText(q(*code.expiry()));
    // A price in the code replaces what the field holds, while a known price from the catalogue
    // fills it just when it is empty.
    if (code.price()) {
        boxPriceField_->setText(q(*code.price()));
        priceUnitId_.reset();
    } else {
        fillKnownPrice(row);
    }
    render();
}

// Chooses a product and drops what belonged to the last one; settle() finds a unit and order line
// at the next render, which is left to the caller. Batch, expiry, quantity and cost are not
// touched here.
void ReceivingScreen::chooseProduct(const Json& row) {
    productId_ = textOrNone(row, "id");
    unitId_.reset();
    costUnitId_.reset();
    priceUnitId_.reset();
    purchaseOrderLineId_.reset();
    boxPriceField_->clear();
}

void ReceivingScreen::fillKnownPrice(const Json& row) {
    const std::optional<std::string> known = textOrNone(row, "known_box_price");
    // A price already in the field wins over the known one. After chooseProduct() the field is
    // empty, so a newly chosen product does get its known price.
    if (!known || !boxPriceField_->text().trimmed().isEmpty()) return;
    boxPriceField_->setText(receiving::shortPrice(*known));
    priceUnitId_.reset();
}

// Lets the user add a product and chooses it. True means that productId_ now names that product in
// a fresh view, which scan() relies on to go on with the same code. False covers a cancel, a
// missing backend, a popup already open and a product not in the view yet.
QCoro::Task<bool> ReceivingScreen::addProduct(std::optional<QString> code, std::optional<QString> name) {
    if (pendingProduct_ || inputs_.addBackend == nullptr) co_return false;
    const std::shared_ptr<bool> alive = alive_;
    std::optional<NewProductResult> result;
    if (width() >= kDialogFrom) {
        QCoro::Task<std::optional<NewProductResult>> showing =
            showNewProductPopup(this, *inputs_.addBackend, code, name, inputs_.newId);
        result = co_await std::move(showing);
    } else {
        // Shared by the popup's callback and pendingProduct_, so either the popup or the
        // destructor can end the wait. The check in the callback lets the first answer stand.
        auto promise = std::make_shared<QPromise<std::optional<NewProductResult>>>();
        promise->start();
        pendingProduct_ = PendingProduct{code, name, promise};
        auto* popup = new NewProductPopup(NewProductPopup::Setup{
            .backend = inputs_.addBackend,
            .newId = inputs_.newId,
            .code = code,
            .name = name,
            .onDone =
                [promise](std::optional<NewProductResult> done) {
                    if (promise->future().isFinished()) return;
                    promise->addResult(std::move(done));
                    promise->finish();
                },
        });
        popup->setObjectName(QStringLiteral("new-product-page"));
        inPagePopup_ = popup;
        render();
        QFuture<std::optional<NewProductResult>> done = promise->future();
        result = co_await std::move(done);
        if (!*alive) co_return false;
        // Both members are emptied before render(), which would otherwise put the finished popup
        // over the page again. deleteLater leaves the popup alive until its own callback has
        // returned.
        pendingProduct_.reset();
        if (inPagePopup_) inPagePopup_->deleteLater();
        inPagePopup_ = nullptr;
        render();
    }
    if (!*alive || !result) co_return false;
    // The view was read before the product was added, so it is read again before looking for it.
    QCoro::Task<void> reading = inputs_.controller.refresh();
    co_await std::move(reading);
    if (!*alive) co_return false;
    const std::optional<ReceivingView>& view = inputs_.controller.view();
    const Json* found = view ? receiving::product(*view, result->productId) : nullptr;
    if (found != nullptr) {
        // A search left in place could hide the product that is about to be chosen.
        medicineQuery_.clear();
        medicineSearch_->clear();
        if (!memberIs(*found, "id", productId_.value_or(""))) {
            const Json chosen = *found;
            chooseProduct(chosen);
            fillKnownPrice(chosen);
        }
        render();
        co_return true;
    }
    // Reached when the fresh view lacks the product. The note is for a product that was really
    // created, so the user does not add it a second time.
    if (result->created) {
        showNote(ToveraLanguage::tr("The product was added. It shows here after the next Full Sync.",
                                    "تمت إضافة المنتج. يظهر هنا بعد المزامنة الكاملة التالية."),
                 QStringLiteral("receive-product-later"));
    }
    co_return false;
}

QCoro::Task<void> ReceivingScreen::newSupplier() {
    const std::shared_ptr<bool> alive = alive_;
    std::vector<QString> taken;
    // The names already in use go to the form; with no view yet the list is empty.
    if (inputs_.controller.view()) taken = supplierNames(inputs_.controller.view()->suppliers);
    QCoro::Task<std::optional<SupplierFormResult>> asking = showSupplierForm(this, std::move(taken));
    const std::optional<SupplierFormResult> answered = co_await std::move(asking);
    if (!*alive || !answered) co_return;
    std::optional<std::string> phone;
    // An empty phone is passed on as none and not as an empty text.
    if (!answered->phone.isEmpty()) phone = answered->phone.toStdString();
    QCoro::Task<std::optional<std::string>> adding = inputs_.controller.addSupplier(answered->name.toStdString(), phone);
    const std::optional<std::string> id = co_await std::move(adding);
    if (!*alive) co_return;
    if (!id) {
        // This note tells of the failure because notices() leaves the receipt banner out for the
        // supplier step.
        showNote(receiving::supplierNotAddedWords(inputs_.controller.failure()), QStringLiteral("receive-supplier-failed"));
        co_return;
    }
    supplierId_ = id;
    purchaseOrderId_.reset();
    purchaseOrderLineId_.reset();
    draftLines_.clear();
    render();
}

// Moves the keyboard to a named widget, and scrolls to it if asked. The zero timer lets the event
// loop finish the rebuild first, as a widget just made has no final place yet.
void ReceivingScreen::reveal(const QString& key, bool scroll) {
    QPointer<ReceivingScreen> self(this);
    QTimer::singleShot(0, this, [self, key, scroll] {
        if (!self) return;
        QWidget* target = nullptr;
        // More than one widget can bear the name, for example while an old build waits to be
        // deleted, so hidden ones are passed over and the last visible one is used.
        for (QWidget* found : self->findChildren<QWidget*>(key)) {
            if (found->isVisibleTo(self)) target = found;
        }
        if (target == nullptr) return;
        for (QWidget* up = scroll ? target->parentWidget() : nullptr; up != nullptr; up = up->parentWidget()) {
            // The search stops at the nearest scroll area; areas further out are not moved.
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                area->ensureWidgetVisible(target, 0, 0);
                break;
            }
        }
        target->setFocus(Qt::OtherFocusReason);
    });
}

// One press closes one thing, the batch question before the review. An answer of none makes
// applyScan() clear batch and expiry and draw the page again.
void ReceivingScreen::escape() {
    if (batchAnswer_) {
        answer(std::nullopt);
        return;
    }
    if (reviewing_) cancelReview();
}

void ReceivingScreen::showNote(const QString& text, const QString& key) {
    showSaleNotice(this, text, key, TvTone::neutral);
}

}  // namespace tovera
