// The line form of the receiving screen: the medicine picker, the units, the
// batch question and adding a line.
#include <QComboBox>
#include <QFuture>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "features/receiving/medicine_picker_model.h"
#include "features/receiving/receiving_controller.h"
#include "features/receiving/receiving_line_rules.h"
#include "features/receiving/receiving_page_parts.h"
#include "features/receiving/receiving_screen.h"
#include "features/receiving/receiving_screen_kit.h"
#include "main_runtime/catalogue/product_names.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

using receiving::button;
using receiving::column;
using receiving::q;

namespace {

// The row's flag is the boolean false (a missing flag counts as true).
bool isFalse(const Json& row, const char* key) {
    const Json& flag = memberOrNull(row, key);
    return flag.is_boolean() && !flag.get<bool>();
}

// Prefers the order's own label, then its number, then general words, so an order with neither
// still gets a readable entry.
QString orderLabel(const Json& order) {
    if (const std::optional<std::string> name = textOrNone(order, "label")) return q(*name);
    if (const std::optional<std::string> number = textOrNone(order, "order_number")) return q(*number);
    return ToveraLanguage::tr("Purchase order", "أمر شراء");
}

}  // namespace

// The line edit is a member that goes into each newly built form, which is how typed text survives
// a render. key serves twice, as the object name and as the key into fieldErrors_, so validate
// must use the same strings as lineForm or its messages will not appear.
QWidget* ReceivingScreen::input(QLineEdit* field, const QString& key, const QString& english, const QString& arabic) {
    field->setObjectName(key);
    field->setEnabled(!frozen());
    field->show();
    // The words under the field keep their line while there are none, so a refused add moves nothing.
    const auto error = fieldErrors_.find(key);
    auto* words = new TextView(error != fieldErrors_.end() ? error->second : QString(),
                               TvTextStyle{13, QFont::Normal, &ToveraColors::red});
    words->setLeastLines(1);
    if (error != fieldErrors_.end()) {
        words->setObjectName(key + QStringLiteral("-error"));
    } else {
        words->hide();
    }
    return column({labeledField(ToveraLanguage::tr(english, arabic), field), words}, 4);
}

// Builds a list whose entries show words and carry ids; onChange receives the id. An empty value,
// or an id that is not among the entries, leaves the box blank instead of falling back to the
// first entry, so a missing choice stays visible.
QWidget* ReceivingScreen::dropdown(const QString& key, const std::optional<QString>& label,
                                   const std::optional<std::string>& value,
                                   const std::vector<std::pair<std::string, QString>>& entries,
                                   std::function<void(const std::string&)> onChange, int bottom) {
    auto* box = new QComboBox;
    box->setObjectName(key);
    box->setMinimumHeight(48);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    for (const auto& [id, words] : entries) box->addItem(words, q(id));
    box->setCurrentIndex(value ? box->findData(q(*value)) : -1);
    box->setEnabled(!frozen());
    // activated fires for a user's choice and not for setCurrentIndex, so filling the box never
    // calls onChange. The frozen check is repeated here because the screen may have frozen since
    // the box was built.
    connect(box, &QComboBox::activated, box, [this, box, onChange = std::move(onChange)](int index) {
        if (frozen()) return;
        onChange(box->itemData(index).toString().toStdString());
    });
    QWidget* shown = label ? labeledField(*label, box) : static_cast<QWidget*>(box);
    auto* holder = new QWidget;
    // The holder's name carries the current choice: key receive-unit with value u1 gives
    // receive-unit/u1, and with no value receive-unit/.
    holder->setObjectName(key + u'/' + q(value.value_or("")));
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(0, 0, 0, bottom);
    padded->addWidget(shown);
    return holder;
}

// Collects the fields in reading order, then lays them out in the grid. Which fields appear and
// how they are labelled depends on settled: the order list needs orders from the supplier, the
// order line needs a chosen order, and the price unit needs a product. validate repeats the same
// product tests, so a label and the rule behind it must change together.
QWidget* ReceivingScreen::lineForm(const ReceivingView& view, const Settled& settled) {
    const Json* product = settled.product ? &*settled.product : nullptr;
    const Json* receivingUnit = receiving::unit(view, unitId_);
    std::vector<QWidget*> fields;
    std::vector<std::pair<std::string, QString>> units;
    for (const Json& unit : settled.units) units.emplace_back(textOrNone(unit, "id").value_or(""), receiving::unitName(&unit));

    if (!settled.supplierOrders.empty()) {
        // The empty id stands for no purchase order. It matches the value_or below, so this entry
        // is the one selected while purchaseOrderId_ is empty, and the handler turns it back into
        // an empty optional.
        std::vector<std::pair<std::string, QString>> orders{{"", ToveraLanguage::tr("No purchase order", "دون أمر شراء")}};
        for (const Json& order : settled.supplierOrders) orders.emplace_back(textOrNone(order, "id").value_or(""), orderLabel(order));
        fields.push_back(dropdown(QStringLiteral("receive-po"),
                                  ToveraLanguage::tr("Purchase order (optional)", "أمر الشراء (اختياري)"),
                                  purchaseOrderId_.value_or(""), orders, [this](const std::string& id) {
                                      purchaseOrderId_ = id.empty() ? std::nullopt : std::optional(id);
                                      // The order line and the drafted lines belong to the order
                                      // chosen before, so they go when the order changes.
                                      purchaseOrderLineId_.reset();
                                      draftLines_.clear();
                                      render();
                                  }));
    }
    // The picker's last entry, the way to a new product, is its longest: it takes a row of its own.
    QWidget* picker = medicinePicker(view);
    fields.push_back(picker);
    fields.push_back(dropdown(QStringLiteral("receive-unit"), ToveraLanguage::tr("Receiving unit", "وحدة الاستلام"), unitId_,
                              units, [this](const std::string& id) {
                                  unitId_ = id;
                                  // Cost follows the receiving unit until the user picks another
                                  // one. With the unit changed from box to strip, an earlier cost
                                  // unit is dropped and the cost list shows strip.
                                  costUnitId_.reset();
                                  render();
                              }));
    if (settled.hasOrder) {
        std::vector<std::pair<std::string, QString>> candidates;
        // One product can stand on several lines of an order, so each candidate is told apart by
        // the quantity ordered and the quantity already received.
        for (const Json& line : settled.lineCandidates) {
            candidates.emplace_back(
                textOrNone(line, "id").value_or(""),
                ToveraLanguage::tr("Ordered", "المطلوب") + u' ' + receiving::ordered(view, line) + QStringLiteral(" · ") +
                    ToveraLanguage::tr("received", "المستلم") + u' ' +
                    receiving::ordered(view, line, "received_base_quantity_projection"));
        }
        fields.push_back(dropdown(QStringLiteral("receive-po-line"),
                                  ToveraLanguage::tr("Original PO line", "بند أمر الشراء الأصلي"), purchaseOrderLineId_,
                                  candidates, [this](const std::string& id) {
                                      purchaseOrderLineId_ = id;
                                      render();
                                  }));
    }
    // An explicit false changes only the label and keeps the field; a missing flag asks for the
    // batch number as usual. The expiry field below works the same way.
    if (product != nullptr && isFalse(*product, "has_batch_numbers")) {
        fields.push_back(input(batchField_, QStringLiteral("receive-batch"), "Batch number (this product has none)",
                               "رقم التشغيلة (لا توجد تشغيلات لهذا المنتج)"));
    } else {
        fields.push_back(input(batchField_, QStringLiteral("receive-batch"), "Actual batch number", "رقم التشغيلة الفعلي"));
    }
    fields.push_back(input(quantityField_, QStringLiteral("receive-quantity"), "Paid quantity", "الكمية المدفوعة"));
    // The label is already finished and depends on the receiving unit, so it is passed for both
    // languages.
    const QString bonus = receiving::bonusLabel(receivingUnit);
    fields.push_back(input(bonusField_, QStringLiteral("receive-bonus"), bonus, bonus));
    fields.push_back(input(costField_, QStringLiteral("receive-cost"), "Acquisition cost", "تكلفة الاقتناء"));
    fields.push_back(dropdown(QStringLiteral("receive-cost-unit"), ToveraLanguage::tr("Cost is per", "التكلفة لكل"),
                              costUnitId_ ? costUnitId_ : unitId_, units, [this](const std::string& id) {
                                  costUnitId_ = id;
                                  render();
                              }));
    if (product != nullptr && isFalse(*product, "has_expiry")) {
        fields.push_back(input(expiryField_, QStringLiteral("receive-expiry"), "Expiry date (this product does not expire)",
                               "تاريخ الانتهاء (هذا المنتج لا ينتهي)"));
    } else {
        fields.push_back(input(expiryField_, QStringLiteral("receive-expiry"), "Expiry (2030-11-30 or 11/2030)",
                               "تاريخ الانتهاء (2030-11-30 أو 11/2030)"));
    }
    // A product that is not yet initialized, or no product at all, is asked for its first selling
    // price.
    if (product != nullptr && memberIsTrue(*product, "initialized")) {
        fields.push_back(input(boxPriceField_, QStringLiteral("receive-box-price"), "Selling price for a new batch",
                               "سعر البيع لتشغيلة جديدة"));
    } else {
        fields.push_back(input(boxPriceField_, QStringLiteral("receive-box-price"), "Selling price (first receipt)",
                               "سعر البيع (الاستلام الأول)"));
    }
    if (product != nullptr) {
        const Json* box = receiving::boxUnit(view, *product);
        // The box unit is the shown default for the price, and like the cost unit it is not
        // stored. A product without a box unit leaves the list blank.
        const std::optional<std::string> boxId = box ? textOrNone(*box, "id") : std::nullopt;
        fields.push_back(dropdown(QStringLiteral("receive-price-unit"), ToveraLanguage::tr("Price is per", "السعر لكل"),
                                  priceUnitId_ ? priceUnitId_ : boxId, units, [this](const std::string& id) {
                                      priceUnitId_ = id;
                                      render();
                                  }));
    }

    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(16);
    cells->setVerticalSpacing(16);
    for (int at = 0; at < formColumns_; ++at) cells->setColumnStretch(at, 1);
    int row = 0;
    int place = 0;
    // row and place mark the next free cell, and place returns to 0 whenever a row fills up. With
    // three columns and an order list, the order takes row 0, place 0; the picker finds place at
    // 1, moves to row 1 and spans it; the unit then starts row 2. Without the order list place is
    // still 0, so the picker takes row 0 and leaves no empty row above it.
    for (QWidget* field : fields) {
        if (field == picker) {
            if (place > 0) ++row;
            cells->addWidget(field, row++, 0, 1, formColumns_, Qt::AlignTop);
            place = 0;
            continue;
        }
        cells->addWidget(field, row, place, Qt::AlignTop);
        if (++place == formColumns_) {
            ++row;
            place = 0;
        }
    }

    std::vector<QWidget*> parts{sectionHeading(ToveraLanguage::tr("Add a received line", "إضافة سطر مستلم")), grid};
    if (lineError_) {
        auto* problem = new NoticeBanner(TvTone::error, *lineError_);
        problem->setObjectName(QStringLiteral("receive-line-problem"));
        parts.push_back(problem);
    }
    TvButton* add = button(actionStyle(TvButtonKind::secondary, 44), ToveraLanguage::tr("Add actual receipt line", "إضافة بند الاستلام الفعلي"),
                           QStringLiteral("receive-add-line"), [this] { addLine(); }, !settled.locked);
    parts.push_back(receiving::row({add}, 0, Qt::AlignLeading));
    // The stretch takes the spare width, so the button keeps its own size at the leading edge. The
    // cast needs receiving::row to build its result on a QBoxLayout.
    static_cast<QBoxLayout*>(parts.back()->layout())->addStretch(1);
    auto* holder = new QWidget;
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(0, 20, 0, 0);
    padded->addWidget(column(parts, 16));
    return holder;
}

// Builds a new combo box and model on each call but keeps medicineSearch_, so the typed search
// carries over and fillPicker applies it to the new model. picker_ and pickerModel_ then point at
// the latest pair.
QWidget* ReceivingScreen::medicinePicker(const ReceivingView& view) {
    medicineSearch_->setPlaceholderText(ToveraLanguage::tr("Type a medicine name", "اكتب اسم الدواء"));
    medicineSearch_->setEnabled(!frozen());
    medicineSearch_->show();
    picker_ = new QComboBox;
    picker_->setObjectName(QStringLiteral("receive-product"));
    picker_->setMinimumHeight(48);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(8);
    picker_->setMaxVisibleItems(320 / 40);
    picker_->setEnabled(!frozen());
    std::vector<MedicinePickerModel::Medicine> medicines;
    for (const Json* row : receiving::byName(view.products)) {
        medicines.push_back({receiving::productName(*row), q(textOrNone(*row, "id").value_or("")),
                             NamePair(textOrNone(*row, "name").value_or(""), textOrNone(*row, "name_ar"))});
    }
    pickerModel_ = new MedicinePickerModel(std::move(medicines), picker_);
    picker_->setModel(pickerModel_);
    fillPicker();
    // The handler holds this box itself, because picker_ may point at a later one by the time it
    // runs.
    QComboBox* box = picker_;
    connect(box, &QComboBox::activated, box, [this, box](int index) {
        if (frozen()) return;
        const QString value = box->itemData(index).toString();
        // The two special entries carry marker values instead of product ids, so they are sorted
        // out before the lookup. Choosing the no match entry changes nothing.
        if (value == MedicinePickerModel::kNoMatch) return;
        if (value == MedicinePickerModel::kNewProduct) {
            // Copied before the search box is cleared, because the next fillPicker sets
            // medicineQuery_ from that box and the typed name would be lost to the new product.
            const std::optional<QString> name = medicineQuery_.isEmpty() ? std::nullopt : std::optional(medicineQuery_);
            // A fresh picker: the search typed so far goes.
            ++pickerRound_;
            medicineSearch_->clear();
            render();
            // A QCoro task starts at once and runs on without being awaited, so the handler can
            // return here. The result is not needed.
            QCoro::Task<bool> adding = addProduct(std::nullopt, name);
            Q_UNUSED(adding);
            return;
        }
        // Read again from the controller, since the view the form was built from may have been
        // replaced. An id that is gone from the current view is ignored.
        const std::optional<ReceivingView>& current = inputs_.controller.view();
        const Json* row = current ? receiving::product(*current, value.toStdString()) : nullptr;
        // Picking the product already chosen stops here, so it does not go through chooseProduct
        // and fillKnownPrice again and disturb what was entered.
        if (row == nullptr || memberIs(*row, "id", productId_.value_or(""))) return;
        // A copy, because row points into the controller's view, and the calls below should not
        // depend on that view staying in place.
        const Json chosen = *row;
        chooseProduct(chosen);
        fillKnownPrice(chosen);
        render();
    });
    QWidget* picker = column({medicineSearch_, picker_}, 6);
    // Product p7 in round 2 gives receive-product/p7/2. The round changes the name even when the
    // product stays the same, which marks the picker as a fresh one after the new product entry is
    // used.
    picker->setObjectName(QStringLiteral("receive-product/") + q(productId_.value_or("")) + u'/' +
                          QString::number(pickerRound_));
    return labeledField(ToveraLanguage::tr("Medicine", "الدواء"), picker);
}

// Does nothing until a picker has been built. The search runs before the selection because it
// changes the entries, so the chosen product has to be looked up again among them. If the search
// hides that product, the box goes blank while productId_ keeps the choice.
void ReceivingScreen::fillPicker() {
    if (picker_ == nullptr) return;
    medicineQuery_ = medicineSearch_->text().trimmed();
    pickerModel_->search(medicineQuery_);
    picker_->setCurrentIndex(productId_ ? picker_->findData(q(*productId_)) : -1);
}

// Asks the user to pick between the possible readings of a scanned batch number. Each button
// passes its text to answer, and the last one passes an empty optional, meaning that none of the
// readings is right.
QWidget* ReceivingScreen::batchQuestion() {
    const QString none = ToveraLanguage::tr("None of these", "لا شيء مما سبق");
    auto* notice = new NoticeBanner(
        TvTone::warn, ToveraLanguage::tr("Which batch number is printed on the box?", "ما رقم التشغيلة المطبوع على العلبة؟"),
        ToveraLanguage::tr(batchProductName_ +
                               QStringLiteral(": the scanned code does not show where the batch number ends. Choose the "
                                              "number printed on the box, or \"") +
                               none + QStringLiteral("\"."),
                           batchProductName_ +
                               QStringLiteral(": الرمز الممسوح لا يوضح أين ينتهي رقم التشغيلة. اختر الرقم المطبوع على "
                                              "العلبة أو \"") +
                               none + QStringLiteral("\".")));
    auto* choices = new QWidget;
    auto* wrap = new WrapLayout(choices, 8);
    int position = 0;
    for (const std::string& batch : batchChoices_) {
        // The handler takes its own copy of the batch text, so it does not rely on batchChoices_
        // staying unchanged. Buttons are named by position, receive-scan-batch-0 first.
        TvButton* choice = button(tvButton(TvButtonKind::secondary), q(batch),
                                  QStringLiteral("receive-scan-batch-") + QString::number(position++),
                                  [this, batch] { answer(batch); });
        // Keeps the button left to right when the page runs right to left in Arabic.
        choice->setLayoutDirection(Qt::LeftToRight);
        wrap->addWidget(choice);
    }
    wrap->addWidget(button(tvButton(TvButtonKind::ghost), none, QStringLiteral("receive-scan-batch-none"),
                           [this] { answer(std::nullopt); }));
    QWidget* question = column({notice, choices}, 12);
    question->setObjectName(QStringLiteral("receive-scan-batch"));
    question->setFocusPolicy(Qt::ClickFocus);
    question->setAccessibleName(QStringLiteral("receive batch question"));
    auto* holder = new QWidget;
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(0, 16, 0, 0);
    padded->addWidget(question);
    return holder;
}

// Delivers one answer per question: a press with no question open, or after the answer was given,
// is ignored. The result must be added before finish, since a finished promise takes no more
// results.
void ReceivingScreen::answer(std::optional<std::string> batch) {
    if (!batchAnswer_ || batchAnswer_->future().isFinished()) return;
    batchAnswer_->addResult(std::move(batch));
    batchAnswer_->finish();
}

// Rebuilds fieldErrors_ from nothing, so messages from an earlier try do not linger. It checks
// every field instead of stopping at the first problem, and leaves rendering to the caller. The
// result is true only when no field has a problem.
bool ReceivingScreen::validate(const ReceivingView& view, const Settled& settled) {
    fieldErrors_.clear();
    const Json* product = settled.product ? &*settled.product : nullptr;
    const Json* receivingUnit = receiving::unit(view, unitId_);
    const auto check = [this](const QString& key, const std::optional<QString>& problem) {
        if (problem) fieldErrors_[key] = *problem;
    };
    // With no product chosen the batch number is still required; only an explicit false lifts the
    // rule. Expiry follows the same pattern.
    if (product == nullptr || !isFalse(*product, "has_batch_numbers")) {
        check(QStringLiteral("receive-batch"), receiving::required(batchField_->text()));
    }
    check(QStringLiteral("receive-quantity"), receiving::paidQuantityProblem(quantityField_->text(), receivingUnit));
    // The bonus is judged together with the paid quantity and the unit, so a change in either can
    // change its message.
    check(QStringLiteral("receive-bonus"),
          receiving::bonusProblem(bonusField_->text(), quantityField_->text(), receivingUnit));
    check(QStringLiteral("receive-cost"), receiving::moneyProblem(costField_->text()));
    if (product == nullptr || !isFalse(*product, "has_expiry")) {
        check(QStringLiteral("receive-expiry"), receiving::expiryProblem(expiryField_->text()));
    }
    // For an initialized product the price rule depends on the batch number typed, because
    // newBatch compares it with the product. Otherwise the first price rule applies.
    if (product != nullptr && memberIsTrue(*product, "initialized")) {
        check(QStringLiteral("receive-box-price"),
              receiving::newBatchPriceProblem(boxPriceField_->text(), receiving::newBatch(*product, batchField_->text())));
    } else {
        check(QStringLiteral("receive-box-price"), receiving::firstPriceProblem(boxPriceField_->text()));
    }
    return fieldErrors_.empty();
}

void ReceivingScreen::addLine() {
    const std::optional<ReceivingView>& view = inputs_.controller.view();
    if (!view) return;
    // Settled afresh from the current view, so the checks do not rest on what the form was built
    // from.
    const Settled settled = settle(*view);
    const bool valid = validate(*view, settled);
    // Product, unit and order line are choices without a message in fieldErrors_, so they are
    // tested here. An order line is needed only when an order is chosen. validate has already run,
    // so the render shows every field problem at once.
    if (!valid || !productId_ || !unitId_ || (purchaseOrderId_ && !purchaseOrderLineId_)) {
        render();
        return;
    }
    const std::optional<ReceivingLineDraft> line = receiving::lineOf(
        *view, receiving::LineEntry{.productId = *productId_,
                                    .unitId = *unitId_,
                                    .costUnitId = costUnitId_,
                                    .priceUnitId = priceUnitId_,
                                    .paid = quantityField_->text(),
                                    .bonus = bonusField_->text(),
                                    .cost = costField_->text(),
                                    .batch = batchField_->text(),
                                    .expiry = expiryField_->text(),
                                    .price = boxPriceField_->text(),
                                    .purchaseOrderLineId = purchaseOrderLineId_});
    // Reached when the fields passed their checks but no line could be made from them; the message
    // then stands under the whole form instead of one field.
    if (!line) {
        lineError_ = ToveraLanguage::tr("Type the cost and the selling price as numbers, like 30 or 12.50.",
                                        "اكتب التكلفة وسعر البيع أرقامًا، مثل 30 أو 12.50.");
        render();
        return;
    }
    // The assignment also clears an earlier message, because no conflict gives an empty optional.
    lineError_ = receiving::lineConflict(draftLines_, *line);
    if (!lineError_) {
        draftLines_.push_back(*line);
        // The next batch starts from an empty form: a second press is not the same line again.
        for (QLineEdit* typed : {batchField_, quantityField_, bonusField_, expiryField_}) typed->clear();
    }
    // Runs for both outcomes. After a conflict all fields keep their text for correction. After an
    // added line the product, units, cost and price stay, so a second batch of the same medicine
    // needs only its batch number, quantities and expiry.
    render();
}

}  // namespace tovera
