/*
 * Collects the lot changes behind one counted quantity, checks them and turns them into requests.
 * CountAllocationState owns the rows and the loaded lots; CountAllocationEditor draws them, and
 * its field handlers write each edit straight back into the state. Lots arrive once through a
 * coroutine, and lotsChanged then makes the editor draw its rows again. Text is read only when a
 * caller asks: requests() throws on a row that does not read, while firstFault() names the row and
 * field. The editor keeps a reference to the state, so the state has to outlive it.
 */
#include "features/main/count_allocation_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

#include "protocol/core/failure_log.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/new_id.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr char kLogTag[] = "count_allocation_editor";

QString tr2(const char* english, const char* arabic) { return ToveraLanguage::tr(english, arabic); }

// Left to right in the Arabic layout too, as it holds an amount, a lot id or a date. `decimal`
// only hints which on-screen keyboard to show and refuses no text, so a wrong amount is found when
// the row is read.
QLineEdit* ltrField(const QString& key, const QString& text, bool decimal) {
    auto* field = new QLineEdit(text);
    field->setObjectName(key);
    field->setLayoutDirection(Qt::LeftToRight);
    if (decimal) field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// Each pair is the stored code and the text shown for it, so a code such as OUT does not depend on
// the language. A `current` that no item carries gives index -1, a box with no choice.
QComboBox* choice(const QString& key, const std::vector<std::pair<QString, QString>>& items, const QString& current) {
    auto* box = new QComboBox;
    box->setObjectName(key);
    box->setMinimumHeight(44);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    for (const auto& [value, text] : items) box->addItem(text, value);
    box->setCurrentIndex(box->findData(current));
    return box;
}

BusyButton* outlinedButton(const QString& label, const QString& key, BusyButton::Action action) {
    auto* button = new BusyButton(label, TvButtonKind::ghost, std::move(action));
    button->setButtonKey(key);
    TvButtonStyle outlined = tvButton(TvButtonKind::ghost);
    outlined.bordered = true;
    button->setButtonStyle(outlined);
    return button;
}

}  // namespace

CountAllocationRow::CountAllocationRow() : newLotId(newId()) {}

// A new lot leaves out the direction and the typed lot, an existing one the cost, precision and
// expiry, so what was typed before the tick box changed stays out of the request.
CountAllocationRequest CountAllocationRow::toRequest() const {
    if (newLot) {
        // A new lot only ever comes in; a row without expiry sends no date, whatever was typed before.
        const QString expiryText = precision == QStringLiteral("NONE") ? QString() : expiry;
        return CountAllocationRequest::newLot(cost.toStdString(), precision.toStdString(), newLotId,
                                              expiryText.toStdString(), quantity.toStdString());
    }
    return CountAllocationRequest::existing(direction.toStdString(), lot.trimmed().toStdString(),
                                            quantity.toStdString());
}

CountAllocationState::CountAllocationState(LotLoader loader, QObject* parent)
    : QObject(parent), hasLoader_(static_cast<bool>(loader)) {
    // The loading flag goes up before load() is called because a QCoro task starts running at
    // once: a loader that finishes without waiting has already lowered it, and setting it
    // afterwards would leave it up for good.
    if (loader) {
        loadingLots_ = true;
        load(std::move(loader));
    }
}

// Runs detached, as the constructor drops the returned task; a failure therefore ends here, as
// `lotsFailed_`. The loader is taken by value so that it lives in the coroutine's frame across the
// wait.
QCoro::Task<void> CountAllocationState::load(LotLoader loader) {
    QPointer<CountAllocationState> self(this);
    std::optional<std::vector<CountLotOption>> loaded;
    try {
        loaded = co_await loader();
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    // The state may have been deleted during the wait, so no member is touched before this check.
    if (!self) co_return;
    if (loaded) {
        self->lotOptions_ = std::move(*loaded);
    } else {
        self->lotsFailed_ = true;
    }
    // Lots and flags are settled before the signal, because the editor rebuilds inside the emit
    // and reads them.
    self->loadingLots_ = false;
    emit self->lotsChanged();
}

// With a loader, an existing lot row counts as unchosen while the lots load, after a failed load
// and when the list came back empty. Without one, even a blank lot passes here and is left to
// toRequest().
bool CountAllocationState::lotChosen(const CountAllocationRow& row) const {
    if (!hasLoader_ || row.newLot) return true;
    const std::string lot = row.lot.trimmed().toStdString();
    return !loadingLots_ && !lotsFailed_ &&
           std::any_of(lotOptions_.begin(), lotOptions_.end(),
                       [&lot](const CountLotOption& option) { return option.lotId() == lot; });
}

std::vector<CountAllocationRequest> CountAllocationState::requests() const {
    // Every row passes the lot check before the first request is built, so an unchosen lot in row
    // 2 is reported ahead of an unreadable quantity in row 0. No rows give an empty list, not a
    // failure.
    for (const CountAllocationRow& row : rows_) {
        if (!lotChosen(row)) throw FormatException("Select an available scoped lot");
    }
    std::vector<CountAllocationRequest> requests;
    requests.reserve(rows_.size());
    for (const CountAllocationRow& row : rows_) requests.push_back(row.toRequest());
    return requests;
}

// Tries each row's lot, then quantity, then a new lot's cost, then the whole request. With a sound
// row 0 and a quantity of 0 in row 1, row 0 passes every probe and row 1 gives {1, quantity}.
std::optional<CountAllocationFault> CountAllocationState::firstFault() const {
    using Field = CountAllocationFault::Field;
    // Turns a FormatException into a plain no, so text that does not parse and a value out of
    // range are the same fault. Other exceptions pass through.
    const auto reads = [](const auto& read) {
        try {
            return read();
        } catch (const FormatException&) {
            return false;
        }
    };
    for (std::size_t n = 0; n < rows_.size(); ++n) {
        const CountAllocationRow& row = rows_[n];
        if (!lotChosen(row)) return CountAllocationFault{n, Field::lot};
        if (!reads([&] { return Quantity(row.quantity.toStdString()).units() > 0; })) {
            return CountAllocationFault{n, Field::quantity};
        }
        if (row.newLot && !reads([&] { return Money(row.cost.toStdString()).units() >= 0; })) {
            return CountAllocationFault{n, Field::cost};
        }
        // What is left to refuse is the new lot's expiry, or a typed lot id.
        if (!reads([&] { return (row.toRequest(), true); })) {
            return CountAllocationFault{n, row.newLot ? Field::expiry : Field::lot};
        }
    }
    return std::nullopt;
}

// The number is the lot's place in the loaded list counted from 1, not its id: index 0 reads as
// Lot 1. An index past the list throws std::out_of_range.
QString CountAllocationState::lotLabel(std::size_t index) const {
    const CountLotOption& option = lotOptions_.at(index);
    const bool arabic = ToveraLanguage::isArabic();
    const QString position = QString::number(index + 1);
    const QString sep = QStringLiteral(" · ");
    QString label = tr2("Lot ", "الدفعة ") + position + sep;
    if (const auto& expiry = option.effectiveExpiryDate()) {
        label += tr2("Expires ", "ينتهي ") + formatBusinessDate(QString::fromStdString(*expiry), arabic);
    } else {
        label += tr2("No expiry", "لا ينتهي");
    }
    return label + sep + tr2("Cost ", "التكلفة ") + displayDecimal(QString::fromStdString(option.unitAcquisitionCost()), 2);
}

CountAllocationEditor::CountAllocationEditor(CountAllocationState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new TextView(tr2("Lot allocations", "توزيع كميات الدفعات"),
                                   TvTextStyle{15, QFont::Bold, &ToveraColors::text}));
    layout->addWidget(noteText(tr2("Record the counted total above, then say which lots changed and by how much. Main "
                                   "checks this against the Count; nothing moves in stock until the Count is applied.",
                                   "سجّل الكمية المعدودة بالأعلى، ثم حدّد الدفعات التي تغيّرت ومقدار التغيير. تتحقق "
                                   "المحطة الرئيسية من ذلك مقابل الجرد؛ لا يتحرك شيء في المخزون حتى يُطبق الجرد.")));
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    layout->addWidget(rows);
    add_ = outlinedButton(tr2("Add lot allocation", "إضافة توزيع دفعة"), QStringLiteral("allocation-add"), {});
    layout->addWidget(add_, 0, Qt::AlignLeading);
    // Catches the end of a load that is still running; if it ended earlier, the build() below
    // already finds the lots. With `this` as context the connection goes with the editor while the
    // state lives on.
    connect(&state_, &CountAllocationState::lotsChanged, this, [this] { build(); });
    build();
}

void CountAllocationEditor::setEditable(bool editable) {
    // An unchanged value must not rebuild: that would replace the field being typed in and drop
    // its focus and cursor.
    if (editable == editable_) return;
    editable_ = editable;
    build();
}

void CountAllocationEditor::build() {
    // Rows are built again only on a change of their shape (added, removed,
    // new lot, precision, lots loaded); typing writes straight into the state.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() takes effect only back in the event loop, so the old row is hidden now
            // or it would show beside the new ones. It is not deleted at once, as build() can be
            // running inside a press of this row's own remove button.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QPointer<CountAllocationEditor> self(this);
    add_->setOnPressed(editable_ ? BusyButton::Action([self]() -> QCoro::Task<void> {
        if (!self) co_return;
        self->state_.rows().emplace_back();
        self->build();
    })
                                 : BusyButton::Action{});
    // Queues the rebuild so that the signal of the widget that asked for it finishes first. The
    // editor may be gone by the time the call runs, hence the second check.
    const auto rebuildLater = [self] {
        if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->build(); }, Qt::QueuedConnection);
    };
    std::vector<CountAllocationRow>& rows = state_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The index ends the object names of the row's widgets, so names shift on a removal: once
        // row 0 goes, allocation-quantity-1 becomes allocation-quantity-0.
        const QString n = QString::number(i);
        auto* block = new QWidget;
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(thinDivider(4));
        const CountAllocationRow& row = rows[i];
        // Handlers look their row up by index on each call and keep no reference, as adding a row
        // can move the whole vector in memory. Null means that the editor or the row is gone.
        const auto at = [self, i]() -> CountAllocationRow* {
            if (!self || i >= self->state_.rows().size()) return nullptr;
            return &self->state_.rows()[i];
        };

        auto* direction = choice(QStringLiteral("allocation-direction-") + n,
                                 {{QStringLiteral("OUT"), tr2("Remove from stock", "خصم من المخزون")},
                                  {QStringLiteral("IN"), tr2("Add to stock", "إضافة إلى المخزون")}},
                                 row.direction);
        direction->setEnabled(editable_ && !row.newLot);
        // `activated` fires on the user's choice only, so filling the box does not write into the
        // row.
        connect(direction, &QComboBox::activated, direction, [direction, at](int index) {
            if (CountAllocationRow* target = at()) target->direction = direction->itemData(index).toString();
        });
        column->addWidget(labeledField(tr2("Change", "نوع التعديل"), direction));

        auto* fresh = new QCheckBox(tr2("Create a new incoming lot", "إنشاء دفعة واردة جديدة"));
        fresh->setObjectName(QStringLiteral("allocation-new-") + n);
        fresh->setChecked(row.newLot);
        fresh->setEnabled(editable_);
        // Connected after setChecked(), because `toggled` also fires for changes made in code: the
        // other way round, each build of a ticked row would ask for another one.
        connect(fresh, &QCheckBox::toggled, fresh, [at, rebuildLater](bool checked) {
            CountAllocationRow* target = at();
            if (!target) return;
            target->newLot = checked;
            // Unticking leaves the direction at IN.
            target->direction = QStringLiteral("IN");
            rebuildLater();
        });
        column->addWidget(fresh);

        // Without a loader the lot is typed, with one it is picked from the list, and a new lot
        // shows neither.
        if (!row.newLot && !state_.chosenFromLots()) {
            auto* lot = ltrField(QStringLiteral("allocation-lot-") + n, row.lot, false);
            lot->setEnabled(editable_);
            connect(lot, &QLineEdit::textEdited, lot, [at](const QString& text) {
                if (CountAllocationRow* target = at()) target->lot = text;
            });
            column->addWidget(labeledField(tr2("Lot", "الدفعة"), lot));
        } else if (!row.newLot) {
            if (state_.loadingLots()) {
                auto* loading = new QProgressBar;
                loading->setRange(0, 0);
                loading->setTextVisible(false);
                loading->setFixedHeight(2);
                column->addWidget(loading);
            }
            // A failed load and an empty list get the same note, but the failure disables the box
            // while an empty list leaves it enabled with nothing to pick.
            const bool loaded = !state_.loadingLots() && !state_.lotsFailed();
            if (!state_.loadingLots() && (state_.lotsFailed() || state_.lotOptions().empty())) {
                column->addWidget(noteText(tr2("The lots of this item are not available. Press Show the items to "
                                               "count, then try again.",
                                               "دفعات هذا الصنف غير متاحة. اضغط «عرض الأصناف المطلوب جردها» ثم حاول "
                                               "مجددًا."),
                                           QStringLiteral("allocation-lots-missing-") + n));
            }
            auto* lots = new QComboBox;
            lots->setObjectName(QStringLiteral("allocation-lot-select-") + n);
            lots->setMinimumHeight(44);
            lots->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            lots->setMinimumContentsLength(8);
            for (std::size_t k = 0; k < state_.lotOptions().size(); ++k) {
                lots->addItem(state_.lotLabel(k), QString::fromStdString(state_.lotOptions()[k].lotId()));
            }
            // Without this the box would show its first lot although the row names none. An id
            // that is not in the list gives a blank box, and the row keeps that id until the user
            // picks.
            lots->setCurrentIndex(lots->findData(row.lot.trimmed()));
            lots->setEnabled(editable_ && loaded);
            connect(lots, &QComboBox::activated, lots, [lots, at](int index) {
                if (CountAllocationRow* target = at()) target->lot = lots->itemData(index).toString();
            });
            column->addWidget(labeledField(tr2("Lot in stock", "دفعة في المخزون"), lots));
        }

        auto* quantity = ltrField(QStringLiteral("allocation-quantity-") + n, row.quantity, true);
        quantity->setEnabled(editable_);
        connect(quantity, &QLineEdit::textEdited, quantity, [at](const QString& text) {
            if (CountAllocationRow* target = at()) target->quantity = text;
        });
        column->addWidget(labeledField(tr2("Quantity in base units (more than zero)",
                                           "الكمية بالوحدة الأساسية (أكبر من صفر)"),
                                       quantity));

        // Unticking the new lot hides these fields but keeps their text in the row, so it is back
        // when the box is ticked again.
        if (row.newLot) {
            auto* cost = ltrField(QStringLiteral("allocation-cost-") + n, row.cost, true);
            cost->setEnabled(editable_);
            connect(cost, &QLineEdit::textEdited, cost, [at](const QString& text) {
                if (CountAllocationRow* target = at()) target->cost = text;
            });
            column->addWidget(labeledField(tr2("Cost per base unit (zero allowed)", "تكلفة الوحدة (الصفر مسموح)"), cost));
            auto* precision = choice(QStringLiteral("allocation-expiry-precision-") + n,
                                     {{QStringLiteral("DAY"), tr2("Exact day", "يوم محدد")},
                                      {QStringLiteral("MONTH"), tr2("Month only", "الشهر فقط")},
                                      {QStringLiteral("NONE"), tr2("No expiry", "لا ينتهي")}},
                                     row.precision);
            precision->setEnabled(editable_);
            connect(precision, &QComboBox::activated, precision, [precision, at, rebuildLater](int index) {
                CountAllocationRow* target = at();
                if (!target) return;
                target->precision = precision->itemData(index).toString();
                // Going to NONE drops the typed date, while a switch between DAY and MONTH keeps
                // it. The rebuild then shows or hides the date field and changes its placeholder.
                if (target->precision == QStringLiteral("NONE")) target->expiry.clear();
                rebuildLater();
            });
            column->addWidget(labeledField(tr2("Expiry date", "تاريخ الانتهاء"), precision));
            if (row.precision != QStringLiteral("NONE")) {
                const bool month = row.precision == QStringLiteral("MONTH");
                auto* expiry = ltrField(QStringLiteral("allocation-expiry-") + n, row.expiry, false);
                expiry->setPlaceholderText(month ? QStringLiteral("YYYY-MM / MM/YYYY") : QStringLiteral("YYYY-MM-DD"));
                expiry->setEnabled(editable_);
                connect(expiry, &QLineEdit::textEdited, expiry, [at](const QString& text) {
                    if (CountAllocationRow* target = at()) target->expiry = text;
                });
                column->addWidget(labeledField(tr2("Expiry as printed on the box",
                                                   "تاريخ الانتهاء كما هو مطبوع على العلبة"),
                                               expiry));
                if (month) {
                    column->addWidget(noteText(tr2("Good to the last day of that month; the date as printed on the "
                                                   "box is kept too.",
                                                   "صالح حتى آخر يوم في ذلك الشهر، ويُحتفظ أيضًا بالتاريخ كما هو "
                                                   "مطبوع على العلبة.")));
                }
            }
        }

        // Erases by the index held since the last build, which stays right because adding or
        // removing a row here rebuilds them all. Later rows move down one place and take their new
        // lot ids with them.
        auto* remove = outlinedButton(tr2("Remove allocation", "حذف التوزيع"), QStringLiteral("allocation-remove-") + n,
                                      editable_ ? BusyButton::Action([self, i]() -> QCoro::Task<void> {
                                          if (!self || i >= self->state_.rows().size()) co_return;
                                          self->state_.rows().erase(self->state_.rows().begin() + i);
                                          self->build();
                                      })
                                                : BusyButton::Action{});
        column->addWidget(remove, 0, Qt::AlignLeading);
        rowsLayout_->addWidget(block);
    }
}

}  // namespace tovera
