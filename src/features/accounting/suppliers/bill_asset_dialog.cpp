/*
 * Shows the form that makes a fixed asset of a bill line and reports how it was closed.
 * showBillAssetDialog() puts a BillAssetForm into a scoped dialog; the form reads the asset types,
 * writes each edit into fields_ and ends through close_. With a line id it makes the asset on the
 * service and returns its id, without one it hands back the fields for the caller to keep. The
 * pickers are built anew from fields_ whenever the form is, so fields_ and not the widgets holds
 * the state.
 */
#include "features/accounting/suppliers/bill_asset_dialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/suppliers/bill_asset_fields.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "protocol/accounting/fixed_assets.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::accounting {
namespace {

using expenses::say;

using Close = std::function<void(BillAssetOutcome)>;

// The dialog's content: the form, its notes, the type's hint and the two buttons.
class BillAssetForm : public QWidget {
public:
    // The screen width is judged by the dialog's parent, the window it was opened from, because
    // the new dialog has no useful width of its own yet.
    BillAssetForm(const AccountingScope& scope, BillAssetAsk ask, QDialog* dialog, Close close)
        : scope_(scope), ask_(std::move(ask)), fields_(ask_.current, ask_.description, ask_.startDay), close_(std::move(close)),
          phone_(phoneLayout(dialog->parentWidget())) {
        // The four text fields are made once, here, and moved into each form that showForm()
        // builds.
        name_ = textField(QStringLiteral("bill-asset-name"), fields_.name, &BillAssetFields::name, false);
        rate_ = textField(QStringLiteral("bill-asset-rate"), fields_.rate, &BillAssetFields::rate, true);
        life_ = textField(QStringLiteral("bill-asset-life"), fields_.life, &BillAssetFields::life, true);
        scrap_ = textField(QStringLiteral("bill-asset-scrap"), fields_.scrap, &BillAssetFields::scrap, true);
        body_ = new QVBoxLayout;
        body_->setContentsMargins(0, 0, 0, 0);
        hint_ = new QVBoxLayout;
        hint_->setContentsMargins(0, 0, 0, 0);

        auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost), cancelWords());
        cancel->setObjectName(QStringLiteral("bill-asset-cancel"));
        // Cancel only rejects the dialog and does not call close_, so no outcome is passed on.
        connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        QWidget* save = nullptr;
        // Just one of submit_ and add_ is made: submit_ for a saved line, add_ for a line not
        // saved yet. The other stays null, which refresh() tests.
        if (ask_.lineId) {
            const QPointer<BillAssetForm> self(this);
            submit_ = new SubmitButton({.label = say(u"Add the asset", u"إضافة الأصل"),
                                        .action = [self]() -> QCoro::Task<void> {
                                            if (!self) co_return;
                                            QCoro::Task<void> making = self->make();
                                            co_await std::move(making);
                                        },
                                        .list = say(u"Fixed assets", u"الأصول الثابتة"),
                                        .onUnconfirmed = [self] {
                                            // The request may have reached the books, so the
                                            // dialog closes and lets the opener find out, instead
                                            // of leaving the form open for a second try that could
                                            // make the asset twice.
                                            if (self) self->close_({.lostReply = true});
                                        },
                                        .key = QStringLiteral("bill-asset-save")});
            save = submit_;
        } else {
            add_ = new TvButton(actionStyle(TvButtonKind::primary), say(u"Add the asset", u"إضافة الأصل"));
            add_->setObjectName(QStringLiteral("bill-asset-save"));
            // Nothing is sent for an unsaved line: its fields go back as JSON, and can come in
            // again as ask.current when the dialog is reopened.
            connect(add_, &QPushButton::clicked, this, [this] { close_({.fields = fields_.body()}); });
            save = add_;
        }
        // Fixed holders for the two parts that change, so that form, failure panel and hint can be
        // swapped without disturbing the order of the rows around them.
        auto* bodyHolder = new QWidget;
        bodyHolder->setLayout(body_);
        auto* hintHolder = new QWidget;
        hintHolder->setLayout(hint_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(new TextView(addAsFixedAssetWords(), {.size = 20, .weight = QFont::DemiBold}));
        layout->addWidget(noteText(ask_.heading, QStringLiteral("bill-asset-heading")));
        layout->addWidget(bodyHolder);
        layout->addWidget(noteText(ask_.costNote, QStringLiteral("bill-asset-cost-note")));
        layout->addWidget(noteText(say(u"The books work out each charge with its formula when the asset is made; the asset page shows them.",
                                       u"الدفاتر تحسب كل قسط بمعادلته عند إنشاء الأصل؛ وتعرضها صفحة الأصل.")));
        layout->addWidget(hintHolder);
        layout->addWidget(row({cancel, save}, 8, Qt::AlignTop), 0, Qt::AlignTrailing);
        // The form appears at once with an empty type list; readTypes() builds it again when the
        // types arrive. This order also sets rateField_ and lifeField_, which refresh() uses,
        // before anything can be typed.
        showForm();
        static_cast<void>(readTypes());
    }

private:
    // One helper for four inputs: the member pointer says which text of fields_ the input writes
    // to. The starting text is given before the connection is made, so it does not set off
    // refresh() during construction.
    QLineEdit* textField(const QString& key, const QString& text, QString BillAssetFields::*field, bool leftToRight) {
        auto* edit = new QLineEdit(text);
        edit->setObjectName(key);
        edit->setMinimumHeight(48);
        if (leftToRight) {
            edit->setLayoutDirection(Qt::LeftToRight);
        } else {
            wordsDirection(edit);
        }
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& typed) {
            // Stored before refresh(), which judges readiness from fields_ and not from the
            // inputs.
            fields_.*field = typed;
            refresh();
        });
        return edit;
    }

    QWidget* pair(QWidget* first, QWidget* second) const {
        if (phone_) return column({first, second}, 14);
        auto* both = new QWidget;
        auto* line = new QHBoxLayout(both);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(24);
        line->addWidget(first, 1, Qt::AlignTop);
        // An empty widget takes the place of a missing second field, so the first keeps half the
        // row. With 600 pixels each side gets (600 - 24) / 2 = 288, as far as their contents
        // allow.
        line->addWidget(second ? second : new QWidget, 1, Qt::AlignTop);
        return both;
    }

    // Fills types_ and shows the form again. On a failure a panel takes the form's place, and its
    // retry runs this method once more; what was entered is still in fields_ and returns with the
    // next form.
    QCoro::Task<void> readTypes() {
        const QPointer<BillAssetForm> self(this);
        const CloudFixedAssetsApi api = fixedAssetsApiOf(scope_);
        try {
            QCoro::Task<std::vector<AssetType>> reading = api.types();
            std::vector<AssetType> types = co_await std::move(reading);
            if (!self) co_return;
            self->types_ = std::move(types);
            self->showForm();
        } catch (const AccountingFailure& failure) {
            if (!self) co_return;
            self->placeBody(accountingFailurePanel(failure, [self] {
                if (self) static_cast<void>(self->readTypes());
            }));
        }
    }

    // The text fields outlive the form around them: what was typed stays through a failed read and its retry.
    void keepFields() {
        // setParent() takes each input out of the form it sits in, so it does not go when that
        // form is replaced. It also hides the input, which is why showForm() calls show() on all
        // four.
        for (QLineEdit* edit : {name_, rate_, life_, scrap_}) edit->setParent(this);
    }

    // The inputs must be moved out before the old content is replaced.
    void placeBody(QWidget* next) {
        keepFields();
        replaceHeld(body_, held_, next);
    }

    void showForm() {
        keepFields();
        PickField<std::string>::Choices choices;
        for (const AssetType& type : types_) {
            // Archived types are not offered but stay in types_, so chosenType() still finds the
            // hint of one that was chosen earlier.
            if (!type.archived) choices.emplace_back(type.id, QString::fromStdString(type.label(ToveraLanguage::isArabic())));
        }
        type_ = new PickField<std::string>(fields_.typeId, std::move(choices), [this](const std::string& id) { pickType(id); },
                                           QStringLiteral("bill-asset-type"));
        method_ = assets::wordsPick(assets::depreciationMethodWords(), fields_.method,
                                    [this](const std::string& code) { pickMethod(code); }, QStringLiteral("bill-asset-method"));
        charges_ = assets::wordsPick(
            assets::chargesWords(), fields_.charges, [this](const std::string& code) { fields_.charges = code; },
            QStringLiteral("bill-asset-charges"));
        auto* start = new settings::DateBox({.label = say(u"Depreciation starts", u"بداية الإهلاك"),
                                             .key = QStringLiteral("bill-asset-start"),
                                             .value = QString::fromStdString(fields_.start),
                                             .onPick = [this](const QString& iso) { fields_.start = iso.toStdString(); }});
        // The holder belongs to the form being built. setBy_ is cleared with it because the old
        // picker sits in the form about to be replaced, and replaceHeld() must not work on that
        // one.
        setByHolder_ = new QVBoxLayout;
        setByHolder_->setContentsMargins(0, 0, 0, 0);
        setBy_ = nullptr;
        auto* setBy = new QWidget;
        setBy->setLayout(setByHolder_);
        // Rate and life share one place in the grid; refresh() shows one of them at a time.
        auto* figure = new QWidget;
        auto* figureColumn = new QVBoxLayout(figure);
        figureColumn->setContentsMargins(0, 0, 0, 0);
        rateField_ = labeledField(say(u"Rate (% a year)", u"النسبة (% سنوياً)"), rate_);
        lifeField_ = labeledField(say(u"Effective life (months)", u"العمر الإنتاجي (أشهر)"), life_);
        figureColumn->addWidget(rateField_);
        figureColumn->addWidget(lifeField_);
        QWidget* form = column({pair(labeledField(say(u"Asset name", u"اسم الأصل"), name_),
                                     labeledField(say(u"Asset type", u"نوع الأصل"), type_)),
                                pair(readOnlyField(say(u"Cost (from the bill)", u"التكلفة (من الفاتورة)"), ask_.cost), start),
                                pair(labeledField(say(u"Method", u"الطريقة"), method_), setBy),
                                pair(figure, labeledField(say(u"Scrap value", u"قيمة الخردة"), scrap_)),
                                pair(labeledField(say(u"Charges", u"الأقساط"), charges_), nullptr)},
                               14);
        replaceHeld(body_, held_, form);
        for (QLineEdit* edit : {name_, rate_, life_, scrap_}) edit->show();
        showSetBy();
        refresh();
    }

    // Builds the "Set by" picker again, since its choices follow the method: "DECLINING" offers
    // only "RATE". When the method does not depreciate, the pick function stays empty and the
    // picker has no way to change fields_.
    void showSetBy() {
        std::function<void(const std::string&)> pick;
        if (fields_.depreciates()) {
            pick = [this](const std::string& code) {
                fields_.setBy = code;
                refresh();
            };
        }
        const std::vector<std::string> offered = fields_.setByChoices();
        auto* setBy = assets::wordsPick(
            assets::setByWords(), fields_.setBy, std::move(pick), QStringLiteral("bill-asset-set-by"),
            [offered](const std::string& code) { return std::find(offered.begin(), offered.end(), code) != offered.end(); });
        replaceHeld(setByHolder_, setBy_, labeledField(say(u"Set by", u"يُحدد بـ"), setBy));
    }

    // fields_ takes over all of the type's values first, then the widgets copy them. setText()
    // comes back through textChanged, so fields_ has to be complete by then. Name, start day and
    // scrap value stay as entered.
    void pickType(const std::string& id) {
        fields_.pick(types_, id);
        method_->setValue(fields_.method);
        charges_->setValue(fields_.charges);
        rate_->setText(fields_.rate);
        life_->setText(fields_.life);
        showSetBy();
        // Needed even after the setText() calls: equal text emits no signal, and the hint and
        // button would keep the state of the previous type.
        refresh();
    }

    void pickMethod(const std::string& code) {
        fields_.pickMethod(code);
        showSetBy();
        refresh();
    }

    // Null when no type is chosen or the chosen one is not in the list, as before the types are
    // read. The pointer leads into types_ and holds only until that list is replaced.
    const AssetType* chosenType() const {
        for (const AssetType& type : types_) {
            if (fields_.typeId && type.id == *fields_.typeId) return &type;
        }
        return nullptr;
    }

    // Brings the visible figure, the hint and the buttons in line with fields_, and is called
    // after the changes they depend on. It needs the fields that showForm() makes.
    void refresh() {
        const bool rate = fields_.setBy == "RATE";
        rateField_->setVisible(rate);
        lifeField_->setVisible(!rate);
        rate_->setEnabled(fields_.depreciates());
        life_->setEnabled(fields_.depreciates());
        const AssetType* type = chosenType();
        QWidget* hint = nullptr;
        if (type != nullptr && type->hint) {
            auto* chip = new StatusChip(assets::serverText(QString::fromStdString(*type->hint)), TvTone::info, true);
            chip->setObjectName(QStringLiteral("bill-asset-hint"));
            hint = chip;
        }
        // A null hint takes the previous type's chip away.
        replaceHeld(hint_, hintHeld_, hint, Qt::AlignTrailing);
        const bool ready = fields_.ready();
        if (add_ != nullptr) add_->setEnabled(ready);
        // Making the asset needs the "post" right as well. add_ does not ask for it because it
        // only returns the fields.
        if (submit_ != nullptr) submit_->button()->setEnabled(ready && scope_.workspace().can("post"));
    }

    // Runs only from submit_, which exists only when lineId is set, so the id can be read without
    // a test. Failures are not caught here and go on to the submit button's handling.
    QCoro::Task<void> make() {
        const QPointer<BillAssetForm> self(this);
        const CloudFixedAssetsApi api = fixedAssetsApiOf(scope_);
        QCoro::Task<FixedAsset> making = api.fromBillLine(*ask_.lineId, fields_.body());
        const FixedAsset made = co_await std::move(making);
        if (self) self->close_({.madeAssetId = made.id});
    }

    AccountingScope scope_;
    // Must stay declared before fields_: members are initialised in this order, and fields_ is
    // built from ask_.
    BillAssetAsk ask_;
    BillAssetFields fields_;
    Close close_;
    bool phone_;
    std::vector<AssetType> types_;
    QLineEdit* name_;
    QLineEdit* rate_;
    QLineEdit* life_;
    QLineEdit* scrap_;
    QWidget* rateField_ = nullptr;
    QWidget* lifeField_ = nullptr;
    PickField<std::string>* type_ = nullptr;
    PickField<std::string>* method_ = nullptr;
    PickField<std::string>* charges_ = nullptr;
    QVBoxLayout* setByHolder_ = nullptr;
    QWidget* setBy_ = nullptr;
    QVBoxLayout* body_;
    // What body_ holds at the moment, the form or the failure panel, so replaceHeld() knows what
    // to take out.
    QWidget* held_ = nullptr;
    QVBoxLayout* hint_;
    QWidget* hintHeld_ = nullptr;
    SubmitButton* submit_ = nullptr;
    TvButton* add_ = nullptr;
};

}  // namespace

// Gives no value when the dialog closes without an outcome. The build function holds its own copy
// of ask, and the form works with the scope handed to that function, not with the one passed in
// here.
QCoro::Task<std::optional<BillAssetOutcome>> showBillAssetDialog(QWidget* opener, AccountingScope scope, BillAssetAsk ask) {
    std::function<QDialog*(const AccountingScope&, std::function<void(BillAssetOutcome)>)> build =
        [opener, ask](const AccountingScope& inner, std::function<void(BillAssetOutcome)> close) -> QDialog* {
        auto* dialog = new QDialog(opener->window());
        dialog->setObjectName(QStringLiteral("bill-asset-dialog"));
        dialog->setWindowTitle(addAsFixedAssetWords());
        settings::scrollingDialog(dialog, new BillAssetForm(inner, ask, dialog, std::move(close)), 632);
        return dialog;
    };
    QCoro::Task<std::optional<BillAssetOutcome>> shown = showScopedDialog<BillAssetOutcome>(opener, scope, std::move(build));
    co_return co_await std::move(shown);
}

}  // namespace tovera::accounting
