/*
 * Builds the medicines part of the call centre page: a search with its results and, for the picked
 * medicine, the batches the branch can sell with a unit and quantity to add. Widgets are made anew
 * at each call from the controller and the page state, except the search and quantity inputs,
 * which belong to the state and are placed into the new widgets. Tapping a batch or choosing a
 * unit writes to the state and calls redraw(). A line needs both choices, and picking another
 * medicine or an alternative clears them.
 */
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include "features/auth/user_account_parts.h"
#include "features/call_center/call_center_panels.h"
#include "features/call_center/call_center_screen.h"
#include "features/counter/alternatives_sheet.h"
#include "features/counter/product_medical_sheet.h"
#include "protocol/sales/call_center_refresh.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tap_feedback.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

QString q(const std::string& text) { return QString::fromStdString(text); }

// One batch the branch can sell: its radio mark, number, available quantity and box price.
class ChoiceRow : public QWidget {
public:
    // The chosen mark is fixed for the row's life. A tap does not change it here: the action
    // updates the page state, and the redraw makes new rows with the right mark.
    ChoiceRow(bool chosen, std::function<void()> onTap) : chosen_(chosen), tap_(new TapFeedback(this)) {
        setMinimumHeight(56);
        setFocusPolicy(Qt::StrongFocus);
        tap_->setAction(std::move(onTap));
    }

protected:
    // Layers go from back to front: the tint of a chosen row, the tap overlay above it, then the
    // brand bar and the bottom line, which the overlay would otherwise colour.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ToveraColors& colours = ToveraColors::of();
        if (chosen_) painter.fillRect(rect(), colours.softAccent);
        painter.fillRect(rect(), tap_->overlay(colours.text));
        if (chosen_) {
            // The bar sits at the start edge, which is the right one in a right-to-left layout:
            // with a width of 400 it begins at 397 and covers the last 3 pixels.
            const int start = layoutDirection() == Qt::RightToLeft ? width() - 3 : 0;
            painter.fillRect(QRect(start, 0, 3, height()), colours.brand);
        }
        painter.fillRect(QRect(0, height() - 1, width(), 1), colours.line);
    }

private:
    bool chosen_;
    TapFeedback* tap_;
};

// Shared by the radio mark and the empty space at the start of the header; if the two widths
// differed, the header titles would not stand above their columns.
constexpr int kMarkWidth = 24;

TextView* radioMark(bool chosen) {
    TextView* mark = callCenterText(chosen ? QStringLiteral("◉") : QStringLiteral("○"), 18,
                                    chosen ? &ToveraColors::brand : &ToveraColors::mutedText);
    mark->setFixedWidth(kMarkWidth);
    return mark;
}

// A batch without a box price shows a dash and can still be chosen. The text direction is left to
// right in both languages, so the side the price leans to is set from the language by hand.
TextView* priceText(const CallCenterInventoryRow& row, const std::string& currency) {
    auto* price = callCenterText(row.boxPrice() ? shownMoney(q(currency), *row.boxPrice(), L::isArabic()) : QStringLiteral("—"), 15);
    price->setTextDirection(Qt::LeftToRight);
    price->setAlignment(L::isArabic() ? Qt::AlignRight : Qt::AlignLeft);
    return price;
}

// Used for the header and for the batch rows, so both get the same margins, spacing and stretch.
// The numbers 360 and 200 are weights, not pixels: 1120 free pixels are split into 720 and 400 as
// long as no minimum width interferes.
QWidget* columns(QWidget* batch, QWidget* price, QWidget* lead = nullptr) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    if (lead != nullptr) layout->addWidget(lead);
    layout->addWidget(batch, 360);
    layout->addWidget(price, 200);
    return row;
}

QWidget* head(const QString& text) {
    auto* view = callCenterText(text, 13, &ToveraColors::mutedText, QFont::DemiBold);
    view->setMaxLines(2);
    return view;
}

// The index must be below the size of choices(). It is used to read the batch and to name the row,
// while the tap keeps the stock id, which still means the same batch if the list has changed by
// then.
QWidget* choiceRow(CallCenterPageState& state, std::size_t index) {
    const CallCenterChoice& choice = state.controller.choices()[index];
    const bool chosen = state.chosenStock == choice.row.stockId();
    auto* row = new ChoiceRow(chosen, [&state, stock = choice.row.stockId()] {
        state.chosenStock = stock;
        state.redraw();
    });
    row->setObjectName(QStringLiteral("cc-choice-") + QString::number(index));
    // Stock without a batch number is a normal choice and gets its own wording, since the row is
    // identified by its stock id and not by this number.
    const std::optional<std::string>& number = choice.batch.number();
    const QString name = number ? L::tr(QStringLiteral("Batch"), QStringLiteral("التشغيلة")) + u' ' + q(*number)
                                : L::tr(QStringLiteral("No batch"), QStringLiteral("بدون تشغيلة"));
    QWidget* batch = userColumn({callCenterText(name, 15, &ToveraColors::text, QFont::DemiBold),
                                 callCenterText(displayDecimal(q(choice.row.available().toWire()), 0) + u' ' +
                                                    L::tr(QStringLiteral("base units available"), QStringLiteral("وحدة أساسية متاحة")),
                                                13, &ToveraColors::mutedText)},
                                2);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(columns(batch, priceText(choice.row, state.controller.currency()), radioMark(chosen)));
    return row;
}

// Builds the unit list, the quantity input and the add button under the batches. The unit's choice
// lives in the page state and not in the combo box, which is thrown away at the next redraw.
QWidget* addLine(CallCenterPageState& state) {
    HumanCallCenterController& controller = state.controller;
    const bool arabic = L::isArabic();
    auto* units = new QComboBox;
    units->setObjectName(QStringLiteral("cc-unit"));
    const TransferCatalogUnit* chosenUnit = state.chosenUnitOf();
    for (const TransferCatalogUnit& unit : controller.units()) {
        units->addItem(unitWord(arabic, q(unit.code()), q(unit.name())), q(unit.id()));
        // Compares addresses, not ids, so chosenUnitOf() has to return a pointer into the same
        // units() list that this loop walks.
        if (chosenUnit == &unit) units->setCurrentIndex(units->count() - 1);
    }
    // A combo box selects its first item by itself when items are added. Without this line a unit
    // would look chosen while the add button stays disabled for lack of one.
    if (chosenUnit == nullptr) units->setCurrentIndex(-1);
    QObject::connect(units, &QComboBox::activated, units, [&state, units](int index) {
        const std::string id = units->itemData(index).toString().toStdString();
        // The choice is cleared first and set again only if the id is still among the controller's
        // units, so a unit that has gone leaves nothing chosen instead of an id that matches
        // nothing.
        state.chosenUnit = std::nullopt;
        for (const TransferCatalogUnit& unit : state.controller.units()) {
            if (unit.id() == id) {
                state.chosenUnit = id;
                break;
            }
        }
        state.redraw();
    });
    const CallCenterChoice* choice = state.chosenChoice();
    TvButton* add = callCenterOutlinedButton(
        QStringLiteral("cc-add-line"), L::tr(QStringLiteral("Add to order"), QStringLiteral("أضف إلى الطلب")), true,
        choice != nullptr && chosenUnit != nullptr, [&state] {
            // Both choices are looked up again at the click, because the pointers found while
            // building may no longer be valid. Only the page state is captured, by reference, so
            // it must outlive the button.
            const CallCenterChoice* choice = state.chosenChoice();
            const TransferCatalogUnit* unit = state.chosenUnitOf();
            if (choice == nullptr || unit == nullptr) return;
            // The quantity goes back to 1 only when the line was added. If the controller turns it
            // down, the typed text stays there to be corrected, with the problem shown under the
            // row.
            if (state.controller.addLine(*choice, *unit, state.quantity->text().toStdString())) {
                state.quantity->setText(QStringLiteral("1"));
            }
        });
    add->setMinimumWidth(160);
    state.quantity->show();
    auto* holder = new QWidget;
    QBoxLayout* row = callCenterRow(holder, state.wide, 16);
    row->setContentsMargins(16, 12, 16, 12);
    row->addWidget(labeledField(L::tr(QStringLiteral("Unit"), QStringLiteral("الوحدة")), units), 300);
    row->addWidget(labeledField(L::tr(QStringLiteral("Quantity"), QStringLiteral("الكمية")), state.quantity), 160);
    row->addWidget(add, 0, state.wide ? Qt::AlignBottom : Qt::Alignment());
    return state.withProblemUnder(holder, CallCenterStep::addLine, QMargins(16, 0, 16, 12));
}

// Lets the user swap the picked medicine for another from a sheet. The coroutine is suspended
// while the sheet is open, and the page or the controller may be destroyed meanwhile, so both are
// held through QPointer, which turns null when its object goes.
QCoro::Task<void> openAlternatives(CallCenterPageState& state, QWidget* page) {
    HumanCallCenterController& controller = state.controller;
    if (!controller.branchId() || !controller.product()) co_return;
    QPointer<QWidget> alive = page;
    QPointer<HumanCallCenterController> owner = &controller;
    // Copied before the sheet opens, so the sheet keeps loading alternatives for the medicine and
    // branch it was opened for, even if the controller moves on to others.
    const std::string branch = *controller.branchId();
    const std::string productId = controller.product()->id();
    AlternativesRequest request{
        .cannotPick = [owner]() -> std::optional<QString> {
            // Asked of the controller when called, not decided when the sheet opens, because a
            // step can start or finish while the sheet is up. With the controller gone there is no
            // objection here, and the pick is dropped after the sheet closes.
            if (owner && owner->busy()) {
                return L::tr(QStringLiteral("Wait for the current step to finish, then choose."),
                             QStringLiteral("انتظر حتى تنتهي الخطوة الحالية، ثم اختر."));
            }
            return std::nullopt;
        },
        .changes = &controller,
        .currency = q(controller.currency()),
        .load = [owner, branch, productId]() -> QCoro::Task<AlternativesAnswer> {
            if (!owner) throw std::runtime_error("The call centre page closed");
            QCoro::Task<AlternativesAnswer> loading = owner->alternatives(branch, productId);
            co_return co_await std::move(loading);
        },
        .pickLabel = L::tr(QStringLiteral("Use this instead"), QStringLiteral("استخدم هذا بدلًا منه")),
        .pickWidth = phoneLayout(page) ? std::optional(178) : std::nullopt,
    };
    QCoro::Task<std::optional<AlternativeItem>> showing = showAlternativesSheet(page, std::move(request));
    const std::optional<AlternativeItem> picked = co_await std::move(showing);
    // Covers a sheet closed without a pick as well as a page that closed under it. The page state
    // is touched only after this check.
    if (!picked || !alive || !owner) co_return;
    // The batch and unit belong to the medicine being replaced, so they are cleared before the
    // controller switches to the new one.
    state.chosenStock.reset();
    state.chosenUnit.reset();
    QCoro::Task<void> using_ = owner->useAlternative(*picked);
    co_await std::move(using_);
}

// The controller must have a product when this is called, since the tooltip reads it without a
// check. The caller ensures this by asking only inside its own product branch.
QWidget* noneAvailable(CallCenterPageState& state, QWidget* page) {
    HumanCallCenterController& controller = state.controller;
    auto* holder = new QWidget;
    QBoxLayout* row = callCenterRow(holder, state.wide, 16);
    row->setContentsMargins(16, 12, 16, 12);
    auto* note = noteText(L::tr(QStringLiteral("The branch has none of this medicine available."), QStringLiteral("لا يوجد من هذا الدواء متاح في الفرع.")),
                          QStringLiteral("cc-none-available"));
    row->addWidget(note, 1);
    if (controller.offersAlternatives()) {
        TvButtonStyle pill = tvButton(TvButtonKind::secondary);
        pill.minimumWidth = 56;
        pill.minimumHeight = 36;
        pill.radius = 18;
        auto* button = new TvButton(pill, L::tr(QStringLiteral("Alternatives"), QStringLiteral("البدائل")));
        button->setObjectName(QStringLiteral("cc-alternatives"));
        const TransferCatalogProduct& product = *controller.product();
        // The medicine's name may run in the other direction than the sentence; isolating it keeps
        // the words around it in order.
        button->setToolTip(L::tr(QStringLiteral("Alternatives for ") + firstStrongIsolate(q(product.nameIn(false))),
                                 QStringLiteral("بدائل ") + firstStrongIsolate(q(product.nameIn(true)))));
        QObject::connect(button, &QPushButton::clicked, button, [&state, page] {
            // A QCoro task starts at once and goes on after its handle is destroyed, so the click
            // returns while the sheet is still open.
            QCoro::Task<void> opening = openAlternatives(state, page);
        });
        row->addWidget(button, 0, state.wide ? Qt::AlignVCenter : Qt::AlignLeading);
    }
    return holder;
}

// Returns a loader that runs later, when details are asked for. The login and the product are
// copied into it, so it does not depend on the controller's lists staying the same; the client is
// kept as a pointer and must outlive the loader.
MedicalLoad detailsOf(const HumanCallCenterController& controller, const TransferCatalogProduct& product) {
    return [client = &controller.port().client(), login = controller.port().login(), product] {
        return userProductDetails(*client, login, product);
    };
}

}  // namespace

QWidget* callCenterMedicinesPanel(CallCenterPageState& state, QWidget* page) {
    HumanCallCenterController& controller = state.controller;
    const bool arabic = L::isArabic();
    const bool busy = controller.busy();
    // The search and what it found, with the problem of a search or a pick under them.
    std::vector<QWidget*> found;
    state.medicineSearch->show();
    QWidget* search = labeledField(L::tr(QStringLiteral("Search medicines"), QStringLiteral("ابحث عن دواء")), state.medicineSearch);
    if (state.wide) search->setMaximumWidth(460);
    found.push_back(search);
    // Unlike the customer search above it, this one waits for Enter: say so.
    found.push_back(noteText(L::tr(QStringLiteral("Type a medicine's name, then press Enter to search."),
                                   QStringLiteral("اكتب اسم الدواء ثم اضغط Enter للبحث."))));
    for (const TransferCatalogProduct& medicine : controller.medicines()) {
        const QString key = QStringLiteral("cc-found-") + q(medicine.id());
        const QString name = q(medicine.nameIn(arabic));
        auto* link = new ProductDetailsLink(name, detailsOf(controller, medicine), key, true);
        link->setObjectName(QStringLiteral("cc-details-") + q(medicine.id()));
        auto* row = new ListItemCard(name, {}, link);
        row->setObjectName(key);
        // While a step runs, the results stay visible but get no tap action, so a second pick
        // cannot start on top of it. The details link is still there.
        if (!busy) {
            // Kind and id are copied because the list of found medicines can be replaced while
            // this card exists. The old batch and unit are cleared first, as they belong to the
            // medicine picked before.
            row->setOnTap([&state, kind = medicine.kind(), id = medicine.id()] {
                state.chosenStock.reset();
                state.chosenUnit.reset();
                QCoro::Task<void> choosing = state.controller.selectMedicine(kind, id);
            });
        }
        found.push_back(row);
    }
    std::vector<QWidget*> children{state.withProblemUnder(userColumn(found, 12), CallCenterStep::findMedicine, QMargins(0, 12, 0, 0))};
    children.push_back(noteText(L::tr(QStringLiteral("Search finds Tovera medicines and your pharmacy's own medicines."),
                                      QStringLiteral("يجد البحث أدوية توفيرا وأدوية صيدليتك الخاصة."))));
    // Kept apart from children, which are spaced 12 pixels from each other: these parts are
    // stacked without gaps, so the batch rows join into one table.
    std::vector<QWidget*> flush;
    if (const std::optional<TransferCatalogProduct>& product = controller.product()) {
        auto* title = new QWidget;
        auto* titleRow = new QHBoxLayout(title);
        titleRow->setContentsMargins(0, 0, 0, 0);
        titleRow->setSpacing(8);
        const QString name = q(product->nameIn(arabic));
        titleRow->addWidget(callCenterText(name, 17, &ToveraColors::text, QFont::DemiBold, QStringLiteral("cc-medicine")), 1);
        auto* link = new ProductDetailsLink(name, detailsOf(controller, *product));
        link->setObjectName(QStringLiteral("cc-medicine-details"));
        titleRow->addWidget(link);
        children.push_back(title);
        // This case comes before the empty list. Without a stock check, having no choices says
        // nothing about the branch, and the panel would claim there is no stock.
        if (!controller.stockCheck()) {
            children.push_back(noteText(L::tr(QStringLiteral("Check stock first to see what this branch has."),
                                              QStringLiteral("افحص المخزون أولاً لمعرفة ما لدى الفرع.")),
                                        QStringLiteral("cc-check-first")));
        } else if (controller.choices().empty()) {
            flush.push_back(noneAvailable(state, page));
        } else {
            auto* header = new FilledBox(&ToveraColors::softNeutral, 0);
            header->setMinimumHeight(40);
            auto* headerLayout = new QVBoxLayout(header);
            headerLayout->setContentsMargins(0, 0, 0, 0);
            // Stands where the rows have their radio mark, so the titles start at the same place
            // as the text below them.
            auto* lead = new QWidget;
            lead->setFixedWidth(kMarkWidth);
            headerLayout->addWidget(columns(head(L::tr(QStringLiteral("Batch"), QStringLiteral("التشغيلة"))),
                                            head(L::tr(QStringLiteral("Box price"), QStringLiteral("سعر العلبة"))), lead));
            flush.push_back(header);
            for (std::size_t index = 0; index < controller.choices().size(); ++index) flush.push_back(choiceRow(state, index));
            flush.push_back(addLine(state));
        }
    }
    // The batch table runs from edge to edge under the search.
    auto* column = userColumn(children, 12);
    auto* whole = new QWidget;
    auto* layout = new QVBoxLayout(whole);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(column);
    if (!flush.empty()) layout->addSpacing(12);
    for (QWidget* part : flush) layout->addWidget(part);
    auto* panel = new UserPanel(UserPanelSetup{
        .title = L::tr(QStringLiteral("Medicines"), QStringLiteral("الأدوية")),
        .subtitle = L::tr(QStringLiteral("Only batches the stock check shows as available, and only units Main may sell"),
                          QStringLiteral("فقط التشغيلات التي يظهرها فحص المخزون متاحة، وفقط الوحدات التي يجوز للمحطة الرئيسية بيعها")),
        .children = {whole}});
    panel->setObjectName(QStringLiteral("cc-medicines-panel"));
    return panel;
}

}  // namespace tovera
