/*
 * Builds and runs the opening balances form, showing either an entry form or a read-only view of
 * what was posted, and sends the posting. Two members hold the state: preview_, what the service
 * reported, and typed_, what the user entered. rebuild throws the whole panel away and makes a new
 * one from those two, so nothing typed may live in a widget alone. Typing in a field takes a
 * lighter path: it writes to typed_ and calls refreshFigures, which updates the totals and the
 * post button in place. Work that outlasts a click holds a QPointer to the form and checks it
 * after waiting, because the form may be closed meanwhile.
 */
#include "features/accounting/settings/opening_form.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>

#include <map>

#include "features/accounting/common/money_text.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/owed_dialog.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_loaded.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/settings/settings_words.h"
#include "protocol/accounting/withholding.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

// Both literals are read up to their terminating zero and converted, then the language setting
// picks one. The choice is made when the text is built, so a widget keeps its language until the
// form is rebuilt.
QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}
QString text(const std::string& value) { return QString::fromStdString(value); }

// A full-width strip holding a small bold muted heading.
QWidget* band(const QString& heading, QWidget* trailing = nullptr) {
    auto* strip = new FilledBox(&ToveraColors::softNeutral, 6);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 6, 12, 6);
    // The stretch of 1 gives the heading all spare width, which pushes the trailing widget to the
    // far end.
    row->addWidget(new TextView(heading, {.size = 13, .weight = QFont::Bold, .color = &ToveraColors::mutedText}), 1);
    if (trailing != nullptr) row->addWidget(trailing);
    return strip;
}

// A name at the start and an amount at the end, an optional muted line under the name.
QWidget* amountRow(const QString& key, const QString& name, QWidget* amount, const QString& note = {},
                   bool strong = false) {
    // The line is created without a parent; it and the amount widget get their owners when they
    // are put into layouts. An empty key just leaves the object name empty.
    auto* line = new QWidget;
    line->setObjectName(key);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextView(name, {.size = 15, .weight = strong ? QFont::Bold : QFont::Normal}));
    if (!note.isEmpty()) texts->addWidget(noteText(note));
    row->addLayout(texts, 1);
    // Aligned to the top so the amount stays level with the name when a note makes the row taller.
    row->addWidget(amount, 0, Qt::AlignTop);
    return line;
}

QString money(const AccountingScope& scope, const QString& amount) {
    return accountingMoney(scope.workspace().currency(), amount, ToveraLanguage::isArabic());
}

// The rest's formula's figures, a negative one as the money formatter writes it.
QString signedMoney(const AccountingScope& scope, const BigInteger& units) {
    return money(scope, QString::fromStdString(moneyText(units)));
}

QWidget* rule() { return thinDivider(4); }

QString owedBasis(const OpeningReceivable& receivable) {
    // English shows the sentence the service sent, or nothing when there is none. Arabic is put
    // together below from the separate figures instead.
    if (!ToveraLanguage::isArabic()) return receivable.basis ? text(*receivable.basis) : QString();
    // Without the sales figure there is nothing to start the subtraction from, so the caller gets
    // an empty text and leaves the basis out of its note.
    if (!receivable.sales) return {};
    const auto amount = [](const std::optional<std::string>& value) { return accountingAmount(text(value.value_or(""))); };
    const bool customer = receivable.kind == "CUSTOMER";
    QStringList parts;
    // The first term depends on the debtor: a customer starts from sales on account, a company
    // from its share less the discount when both are known, and otherwise from the sales claimed.
    // The share and discount go in as one part that carries its own minus sign.
    if (customer) parts << QStringLiteral("مبيعات على الحساب ") + amount(receivable.sales);
    else if (receivable.share && receivable.discount) {
        parts << QStringLiteral("الحصة ") + amount(receivable.share) + QStringLiteral(" − الخصم ") + amount(receivable.discount);
    } else {
        parts << QStringLiteral("المطالب به ") + amount(receivable.sales);
    }
    // A figure that is absent or equal to zero is dropped, so the sentence has no "− 0" terms.
    const auto given = [](const std::optional<std::string>& value) { return value && amountUnits(*value) != 0; };
    if (given(receivable.paid)) {
        parts << (customer ? QStringLiteral("سداد") : QStringLiteral("المدفوع والمخصوم والمرفوض")) + u' ' +
                     amount(receivable.paid);
    }
    if (given(receivable.returned)) parts << QStringLiteral("مرتجعات ") + amount(receivable.returned);
    // For a customer with sales of 500, 200 paid and nothing returned, the parts are 500 and 200
    // and the sentence reads 500 − 200 = 300. The 300 is the amount the service sent; it is not
    // worked out here.
    return parts.join(QStringLiteral(" − ")) + QStringLiteral(" = ") + accountingAmount(text(receivable.amount));
}

TvButton* textButton(const QString& label, const QString& key, std::function<void()> press) {
    auto* button = new TvButton(actionStyle(TvButtonKind::ghost), label);
    button->setObjectName(key);
    // The button is also the context of the connection, so the handler and whatever it captured
    // are released with the button. Handlers that need the form must therefore watch it
    // themselves, as the callers do with a QPointer.
    QObject::connect(button, &QPushButton::clicked, button, std::move(press));
    return button;
}

}  // namespace

// The layout and the lock are children of the form, not of the panel inside it, so both outlive
// each rebuild and every new post button gets the same lock.
OpeningForm::OpeningForm(const AccountingScope& scope, AccountingLinks links, OpeningPreview preview,
                         std::function<QCoro::Task<void>()> reload, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)), preview_(std::move(preview)), reload_(std::move(reload)),
      layout_(new QVBoxLayout(this)), lock_(new SubmitLock(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // Gives typed_.cash one text per money account in the order of the preview. entryForm reads
    // the list by position, so an account with no posted cash still needs its own entry.
    for (const OpeningMoneyAccount& account : preview_.moneyAccounts) {
        std::optional<std::string> posted;
        if (preview_.posted) {
            // Posted cash is keyed by account id, so the lookup does not depend on the order of
            // the accounts.
            if (const auto found = preview_.posted->cash.find(account.id); found != preview_.posted->cash.end()) {
                posted = found->second;
            }
        }
        typed_.cash.push_back(plainAmount(posted));
    }
    // Starts from the posted capital so that a redo does not begin blank. A wire text of 5000.0000
    // becomes 50,000,000 units and is put in the field as 5000.00.
    if (preview_.posted && preview_.posted->capital) typed_.capital = plainUnits(amountUnits(*preview_.posted->capital));
    rebuild();
}

// Replaces what the service reported while the supplier list and the capital text stay as they
// are.
void OpeningForm::setPreview(OpeningPreview preview) {
    preview_ = std::move(preview);
    // What the service holds now settles a posting whose reply was lost.
    lock_->settle();
    // Keeps the list as long as the accounts just received, because entryForm indexes it once per
    // account and would read past its end if it were shorter. Texts already there keep their
    // positions and added places start empty.
    typed_.cash.resize(preview_.moneyAccounts.size());
    rebuild();
}

void OpeningForm::rebuild() {
    // These point into the panel about to be replaced. entryForm sets them again, while postedView
    // does not, so after a switch to the posted view they stay null and refreshFigures has nothing
    // to touch.
    capital_ = nullptr;
    retained_ = nullptr;
    restBasis_ = nullptr;
    post_ = nullptr;
    why_ = nullptr;
    // Once an opening is posted the entry form appears only while redo_ is set. This check is also
    // what lets postedView dereference preview_.posted.
    QWidget* body = preview_.posted && !redo_ ? postedView() : entryForm();
    auto* panel = new ToveraPanel(body, EdgeInsets::all(isPhone(this) ? 16 : 24));
    // Deleted after the current event: the press that rebuilds may come from inside.
    if (held_ != nullptr) {
        layout_->removeWidget(held_);
        // Hidden at once because the deletion comes later; otherwise the old and new panels could
        // both be visible for a moment.
        held_->hide();
        held_->deleteLater();
    }
    held_ = panel;
    layout_->addWidget(panel);
    // The entry form is built with a placeholder amount and empty explanation lines, and this call
    // fills them in and sets the state of the post button.
    refreshFigures();
}

QWidget* OpeningForm::entryForm() {
    const QString start = showDate(text(preview_.startDate));
    const QString currency = scope_.workspace().currency();
    std::vector<QWidget*> parts;
    parts.push_back(new PanelHeading(
        say(u"Opening balances on %1", u"الأرصدة الافتتاحية في %1").arg(start),
        redo_ ? say(u"Redo: the entry in force is reversed and this one posts in its place",
                    u"إعادة: يُعكس القيد الحالي ويُقيَّد هذا مكانه")
              : say(u"Stock is read from stock; type what each drawer and bank held and what you owed",
                    u"المخزون يُقرأ من المخزون؛ اكتب ما في كل درج وبنك وما عليك")));

    parts.push_back(band(say(u"Inventory by branch (read from stock)", u"المخزون حسب الفرع (من المخزون)")));
    // One flag covers all branches, so the remark about lots with no cost is added once, under the
    // whole list.
    bool lotsWithoutCost = false;
    for (std::size_t at = 0; at < preview_.inventory.size(); ++at) {
        const OpeningInventory& branch = preview_.inventory[at];
        lotsWithoutCost = lotsWithoutCost || branch.lotsWithoutCost > 0;
        parts.push_back(amountRow(QStringLiteral("opening-inventory-%1").arg(at), text(branch.branchName),
                                  new MoneyText(text(branch.value), currency)));
    }
    QString inventoryNote = readableDates(text(preview_.inventoryBasis));
    if (lotsWithoutCost) inventoryNote += say(u" · lots with no cost count at nothing", u" · التشغيلات بلا تكلفة تُحسب بصفر");
    parts.push_back(noteText(inventoryNote));

    parts.push_back(band(say(u"Money on that day", u"الأموال في ذلك اليوم")));
    const bool arabic = ToveraLanguage::isArabic();
    for (std::size_t at = 0; at < preview_.moneyAccounts.size(); ++at) {
        const OpeningMoneyAccount& account = preview_.moneyAccounts[at];
        // The typed text is passed in before the signal is connected, so building the field does
        // not count as typing.
        auto* field = new QLineEdit(typed_.cash[at]);
        field->setObjectName(QStringLiteral("opening-cash-%1").arg(at));
        field->setPlaceholderText(QStringLiteral("0"));
        field->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        field->setMinimumHeight(44);
        field->setFixedWidth(isPhone(this) ? 140 : 220);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        fieldEndMark(field, currency, {.size = 14, .color = &ToveraColors::mutedText});
        // Only the figures are refreshed here. A rebuild on each keystroke would replace the field
        // being typed in and lose its focus and cursor. The captured position stays right because
        // every change to the list of accounts is followed by a rebuild.
        connect(field, &QLineEdit::textChanged, this, [this, at](const QString& typed) {
            typed_.cash[at] = typed;
            refreshFigures();
        });
        // Falls back to the general name when an account has no Arabic one.
        parts.push_back(amountRow({}, text(arabic && !account.nameAr.empty() ? account.nameAr : account.name), field));
    }

    // Shared by the callbacks below that may run after the form is gone; each checks it before
    // use.
    QPointer<OpeningForm> self(this);
    parts.push_back(band(say(u"What the pharmacy owed suppliers", u"ما على الصيدلية للموردين"),
                         textButton(say(u"Add a supplier", u"إضافة مورد"), QStringLiteral("opening-add-supplier"),
                                    [self] {
                                        if (self) self->addSupplier();
                                    })));
    if (typed_.owed.empty()) {
        parts.push_back(noteText(say(u"Nothing owed yet. Add each supplier the pharmacy owed on that day: one opening bill each.",
                                     u"لا شيء مستحق بعد. أضف كل مورد كان مستحقًا له في ذلك اليوم: فاتورة افتتاحية لكل منهم.")));
    }
    for (std::size_t at = 0; at < typed_.owed.size(); ++at) {
        const Owed& owed = typed_.owed[at];
        QString name = say(u"We owe %1", u"علينا لـ%1").arg(text(owed.supplier.name));
        if (!owed.invoiceNumber.isEmpty()) name += QStringLiteral(" · ") + owed.invoiceNumber;
        auto* amount = new QWidget;
        auto* row = new QHBoxLayout(amount);
        row->setContentsMargins(0, 0, 0, 0);
        // The amount is stored without a sign and the minus is added for display only, so 1500
        // owed is shown as -1500.
        row->addWidget(new MoneyText(u'-' + owed.amount, currency));
        auto* remove = new TvButton(iconButtonStyle(36));
        remove->setLeading(new IconGlyph(QStringLiteral("close"), 18, &ToveraColors::mutedText));
        remove->setObjectName(QStringLiteral("opening-remove-%1").arg(at));
        remove->setToolTip(say(u"Remove", u"إزالة"));
        // The row knows its supplier only by position, so the rebuild after the removal is
        // required: with rows 0, 1 and 2, removing row 1 moves the last supplier to position 1,
        // and its old button would still say 2.
        connect(remove, &QPushButton::clicked, this, [this, at] {
            typed_.owed.erase(typed_.owed.begin() + static_cast<std::ptrdiff_t>(at));
            rebuild();
        });
        row->addWidget(remove);
        parts.push_back(amountRow(QStringLiteral("opening-owed-%1").arg(at), name, amount));
    }

    // This section and the next are null when the service reported no receivables or no loyalty
    // customers, and they go into the list as they are.
    parts.push_back(owedToPharmacy(true));
    parts.push_back(pointsOwed());

    const SettingsField capital = settingsField(say(u"Owner's capital", u"رأس مال المالك"), typed_.capital,
                                                {.key = QStringLiteral("opening-capital"), .onChanged = [this](const QString& typed) {
                                                     typed_.capital = typed;
                                                     refreshFigures();
                                                 }});
    capital_ = capital.edit;
    capital_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* capitalRow = new QWidget;
    auto* capitalLine = new QHBoxLayout(capitalRow);
    capitalLine->setContentsMargins(0, 0, 0, 0);
    capitalLine->addWidget(capital.view, 1);
    // The balancing figure is worked out at the press from what is typed at that moment. The
    // button and the capital field belong to the same panel, so capital_ points at a live field
    // whenever this button can be pressed.
    capitalLine->addWidget(besideField(textButton(say(u"Use the balancing figure", u"استخدم الرقم الموازن"),
                                                  QStringLiteral("opening-use-balancing"), [self] {
                                                      if (!self) return;
                                                      self->capital_->setText(
                                                          plainUnits(openingFigures(self->preview_, self->typed_).balancing));
                                                  })));
    parts.push_back(capitalRow);
    parts.push_back(basisLine(say(u"Owner's capital: the money the owner put into the pharmacy (3101 Owner's capital), 0 or "
                                  u"more. Use the balancing figure to put all of it on capital.",
                                  u"رأس مال المالك: المال الذي وضعه المالك في الصيدلية (3101 رأس مال المالك)، صفر أو أكثر. "
                                  u"استخدم الرقم الموازن لوضعه كله على رأس المال.")));

    // The zero is a placeholder until refreshFigures sets the real amount.
    retained_ = new MoneyText(QStringLiteral("0"), currency, {.size = 15, .weight = QFont::Bold});
    parts.push_back(rule());
    parts.push_back(amountRow(QStringLiteral("opening-retained"),
                              say(u"Retained earnings from before %1 (the rest)", u"الأرباح المحتجزة من قبل %1 (الباقي)").arg(start),
                              retained_, {}, true));
    parts.push_back(rule());
    restBasis_ = basisLine({}, QStringLiteral("opening-rest-basis"));
    parts.push_back(restBasis_);
    // A fixed statement, not a computed one: the rest takes whatever the capital leaves, so the
    // two together always cover owned less owed.
    parts.push_back(new TextView(say(u"3901 Opening balance equity ends at zero", u"3901 حقوق ملكية الأرصدة الافتتاحية ينتهي عند الصفر"),
                                 {.size = 14, .weight = QFont::Bold, .color = toneRoles(TvTone::ok).foreground}));
    // Names the view added just above, so nothing may be pushed between the two statements.
    parts.back()->setObjectName(QStringLiteral("opening-3901"));

    // refreshFigures takes a non-null post_ to mean that the entry form exists, and then uses
    // retained_, restBasis_ and why_ unchecked. All of them must be set before rebuild makes that
    // call. A confirmed posting and one whose reply was lost both end in a reload, since only the
    // service can tell what it now holds.
    post_ = new SubmitButton({.label = say(u"Post opening entry", u"قيد الافتتاح"),
                              .action = [self]() -> QCoro::Task<void> {
                                  if (!self) co_return;
                                  QCoro::Task<void> posting = self->post();
                                  co_await std::move(posting);
                              },
                              .list = say(u"the opening balances", u"الأرصدة الافتتاحية"),
                              .onUnconfirmed = [self] { if (self) static_cast<void>(self->reload_()); },
                              .onDone = [self] { if (self) static_cast<void>(self->reload_()); },
                              .key = QStringLiteral("opening-post"),
                              .lock = lock_});
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->addWidget(post_, 0, Qt::AlignTop);
    // While redoing, the second button returns to the posted view; otherwise it leads back to the
    // step before.
    if (redo_) {
        actionRow->addWidget(textButton(cancelWords(), QStringLiteral("opening-redo-cancel"), [self] {
            if (!self) return;
            // Only the flag is cleared. The cash and capital texts remain in typed_ and are there
            // again if the redo is reopened.
            self->redo_ = false;
            self->rebuild();
        }), 0, Qt::AlignTop);
    } else {
        // Takes its own copy of the links, so it does not need the form at all.
        actionRow->addWidget(textButton(say(u"Back", u"رجوع"), QStringLiteral("opening-back"), [links = links_] {
            links.navigate(QStringLiteral("/accounting/opening/2"));
        }), 0, Qt::AlignTop);
    }
    actionRow->addStretch(1);
    parts.push_back(actions);
    why_ = errorLine({}, QStringLiteral("opening-why"));
    parts.push_back(why_);
    // Filled in by post, so the line appears the next time the entry form is built after a
    // successful posting.
    if (postedNumber_) {
        parts.push_back(basisLine(say(u"Posted as entry %1.", u"قُيِّد بالقيد %1.").arg(*postedNumber_),
                                  QStringLiteral("opening-posted-now")));
    }
    return column(parts, 10);
}

// Needs preview_.posted to hold a value. Cash, capital and retained earnings come from the
// posting, while the inventory, supplier bills, receivables and points come from the preview
// around it.
QWidget* OpeningForm::postedView() {
    const OpeningPosted& posted = *preview_.posted;
    const QString start = showDate(text(preview_.startDate));
    const QString currency = scope_.workspace().currency();
    const bool arabic = ToveraLanguage::isArabic();
    std::vector<QWidget*> parts;
    parts.push_back(new PanelHeading(say(u"Opening balances on %1", u"الأرصدة الافتتاحية في %1").arg(start),
                                     say(u"Posted as entry %1", u"قُيِّدت بالقيد %1").arg(text(posted.number))));
    for (const OpeningMoneyAccount& account : preview_.moneyAccounts) {
        const auto found = posted.cash.find(account.id);
        // Accounts that had no cash in the posting get no row, unlike the entry form, which lists
        // them all.
        if (found == posted.cash.end()) continue;
        parts.push_back(amountRow({}, text(arabic && !account.nameAr.empty() ? account.nameAr : account.name),
                                  new MoneyText(text(found->second), currency)));
    }
    parts.push_back(amountRow({}, say(u"Inventory (from tovera stock, at batch cost)", u"المخزون (من مخزون توفيرا، بتكلفة التشغيلة)"),
                              new MoneyText(text(preview_.inventoryTotal), currency)));
    // Adds up the bills per supplier name in a list rather than a map, so suppliers appear in the
    // order of their first bill. Bills of 100 for A, 50 for B and 25 for A give A with 2 bills and
    // 125, then B with 1 bill and 50.
    std::vector<std::pair<std::string, std::pair<int, BigInteger>>> groups;
    for (const OpeningBill& bill : preview_.openingBills) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& kept) { return kept.first == bill.supplierName; });
        // The insertion may move the list in memory, so the iterator is taken from its result
        // before the bill is counted.
        if (group == groups.end()) group = groups.insert(groups.end(), {bill.supplierName, {0, 0}});
        group->second.first += 1;
        group->second.second += amountUnits(bill.total);
    }
    for (const auto& [name, counted] : groups) {
        const QString label = arabic ? QStringLiteral("علينا لـ%1 (%2 فاتورة)").arg(text(name)).arg(counted.first)
                                     : QStringLiteral("We owe %1 (%2 %3)").arg(text(name)).arg(counted.first)
                                           .arg(counted.first == 1 ? QStringLiteral("bill") : QStringLiteral("bills"));
        // Negated because the sums are positive and money owed is shown below zero, as in the
        // entry form.
        parts.push_back(amountRow({}, label, new MoneyText(QString::fromStdString(moneyText(-counted.second)), currency)));
    }
    parts.push_back(owedToPharmacy(false));
    parts.push_back(pointsOwed());
    // Capital and retained earnings are optional in the posting, and each row appears only when
    // its value is there.
    if (posted.capital) {
        parts.push_back(amountRow(QStringLiteral("opening-posted-capital"), say(u"Owner's capital", u"رأس مال المالك"),
                                  new MoneyText(text(*posted.capital), currency), readableDates(text(posted.capitalBasis))));
    }
    if (posted.retainedEarnings) {
        parts.push_back(amountRow(QStringLiteral("opening-posted-retained"),
                                  say(u"Retained earnings from before %1 (the rest)", u"الأرباح المحتجزة من قبل %1 (الباقي)").arg(start),
                                  new MoneyText(text(*posted.retainedEarnings), currency),
                                  readableDates(text(posted.retainedEarningsBasis))));
    }
    // The sentence about customers and companies is included only when there are receivables, to
    // match the section above that is left out without them.
    parts.push_back(noteText(
        preview_.receivables.empty()
            ? say(u"Inventory is read from the stock on that date; you do not type it. The rest = what the pharmacy owned − what "
                  u"it owed − the capital you typed.",
                  u"المخزون يُقرأ من المخزون في ذلك التاريخ؛ لا تكتبه. الباقي = ما تملكه الصيدلية − ما عليها − رأس المال الذي كتبته.")
            : say(u"Inventory is read from the stock on that date; you do not type it. What customers and companies owe is read "
                  u"from Credit and insurance on that date. The rest = what the pharmacy owned − what it owed − the capital you typed.",
                  u"المخزون يُقرأ من المخزون في ذلك التاريخ؛ لا تكتبه. والمستحق على العملاء والشركات يُقرأ من الآجل والتأمين في ذلك "
                  u"التاريخ. الباقي = ما تملكه الصيدلية − ما عليها − رأس المال الذي كتبته.")));
    // The same text serves both outcomes: under the button it says how long a redo is possible,
    // and without the button it says why there is none.
    const QString basis = readableDates(text(preview_.canPostBasis));
    if (preview_.canPost) {
        QPointer<OpeningForm> self(this);
        auto* redo = new TvButton(actionStyle(TvButtonKind::secondary),
                                  say(u"Redo the opening balances", u"إعادة الأرصدة الافتتاحية"));
        redo->setObjectName(QStringLiteral("opening-redo"));
        // Users without the setup right still see that a redo exists but cannot start it.
        redo->setEnabled(scope_.workspace().can("setup"));
        connect(redo, &QPushButton::clicked, this, [self] {
            if (!self) return;
            self->redo_ = true;
            // A redo starts with no suppliers, while the cash and capital texts are kept. The
            // posting is built from typed_, so each supplier still owed has to be added again.
            self->typed_.owed.clear();
            self->rebuild();
        });
        parts.push_back(redo);
        parts.push_back(basisLine(basis.isEmpty() ? say(u"Possible until the first month is locked.", u"ممكنة حتى يُقفل أول شهر.")
                                                  : basis));
    } else {
        parts.push_back(noteText(basis, QStringLiteral("opening-redo-closed")));
    }
    return column(parts, 10);
}

QWidget* OpeningForm::owedToPharmacy(bool header) const {
    // Returns null when there are no receivables, so callers get no heading without rows.
    if (preview_.receivables.empty()) return nullptr;
    const QString start = showDate(text(preview_.startDate));
    const QString currency = scope_.workspace().currency();
    std::vector<QWidget*> parts;
    if (header) {
        parts.push_back(band(say(u"What customers and companies owed (read from Credit and insurance)",
                                 u"المستحق على العملاء والشركات (من الآجل والتأمين)")));
    }
    // Collects the amounts as shown in the rows, for the sum written out under them.
    QStringList terms;
    for (std::size_t at = 0; at < preview_.receivables.size(); ++at) {
        const OpeningReceivable& receivable = preview_.receivables[at];
        QStringList note{receivable.kind == "CUSTOMER"
                             ? say(u"Owed on %1 · customer on account", u"المستحق في %1 · عميل على الحساب").arg(start)
                             : say(u"Owed on %1 · insurance company", u"المستحق في %1 · شركة تأمين").arg(start)};
        if (const QString basis = owedBasis(receivable); !basis.isEmpty()) note << basis;
        parts.push_back(amountRow(QStringLiteral("opening-owed-by-%1").arg(at),
                                  say(u"What customers and companies owe · %1", u"المستحق على العملاء والشركات · %1")
                                      .arg(text(receivable.name)),
                                  new MoneyText(text(receivable.amount), currency), note.join(QStringLiteral(" · ")), true));
        terms << accountingAmount(text(receivable.amount));
    }
    // Two debtors of 300 and 200 read 300 + 200 = 500, where 500 is the total the service sent.
    // The three values are filled in with one call, so a percent sign inside one of them is not
    // taken for a placeholder.
    auto* total = new TextView(say(u"Owed to the pharmacy on %1 = %2 = %3", u"المستحق للصيدلية في %1 = %2 = %3")
                                   .arg(start, terms.join(QStringLiteral(" + ")), accountingAmount(text(preview_.receivablesTotal))),
                               {.size = 15, .weight = QFont::Bold});
    total->setObjectName(QStringLiteral("opening-owed-by-total"));
    parts.push_back(total);
    // Arabic carries its own explanation here and English shows the one from the service. Both
    // places marked %1 in the Arabic text receive the start day, as arg replaces every occurrence
    // of the lowest number.
    parts.push_back(noteText(ToveraLanguage::isArabic()
                                 ? QStringLiteral("محسوب من السجلات قبل %1: مبيعات العملاء على الحساب − سدادهم − المرتجعات إلى "
                                                  "الحساب؛ والجزء المطالب به من الشركات − ما دفعته وخصمته ورفضته − المرتجعات. "
                                                  "السجلات من %1 تُقيَّد واحدًا واحدًا.")
                                       .arg(start)
                                 : readableDates(text(preview_.receivablesBasis))));
    return column(parts, 10);
}

QWidget* OpeningForm::pointsOwed() const {
    // Null when no customer holds points, the same rule as for receivables.
    if (preview_.loyalty.customers.empty()) return nullptr;
    const QString currency = scope_.workspace().currency();
    std::vector<QWidget*> parts{band(say(u"Customers' loyalty points (read from Loyalty points)", u"نقاط ولاء العملاء (من نقاط الولاء)"))};
    for (std::size_t at = 0; at < preview_.loyalty.customers.size(); ++at) {
        const LoyaltyCustomer& customer = preview_.loyalty.customers[at];
        // Points are a debt of the pharmacy, so their value gets a minus sign like the supplier
        // rows.
        parts.push_back(amountRow(QStringLiteral("opening-points-%1").arg(at),
                                  say(u"We owe %1 · %2 points", u"علينا لـ%1 · %2 نقطة").arg(text(customer.name), text(customer.points)),
                                  new MoneyText(u'-' + text(customer.amount), currency)));
    }
    parts.push_back(noteText(readableDates(text(preview_.loyalty.basis)), QStringLiteral("opening-points-basis")));
    return column(parts, 10);
}

void OpeningForm::refreshFigures() {
    // The posted view has no post button and none of the figures below, so there is nothing to
    // refresh.
    if (post_ == nullptr) return;
    const OpeningFigures figures = openingFigures(preview_, typed_);
    retained_->setAmount(QString::fromStdString(moneyText(figures.rest)));
    // With 12,000 owned, 4,500 owed and a capital of 5,000 the rest is 2,500; with a capital of
    // 9,000 it is −1,500, a loss. capitalShown always has a value, so the sentence stays complete
    // while the capital text is empty or does not read.
    restBasis_->setText(say(u"The rest = owned %1 − owed %2 − capital %3 = %4 (3201 Retained earnings; below zero is a loss kept "
                            u"from before)",
                            u"الباقي = ما تملكه %1 − ما عليها %2 − رأس المال %3 = %4 (3201 الأرباح المحتجزة؛ ما دون الصفر خسارة من قبل)")
                            .arg(signedMoney(scope_, figures.owned), signedMoney(scope_, figures.owed),
                                 signedMoney(scope_, figures.capitalShown), signedMoney(scope_, figures.rest)));
    // The button and the line of explanation follow the same answer: a reason disables the button
    // and is shown, and no reason enables it and hides the line.
    const std::optional<QString> why = whyNotPost(preview_, typed_, scope_.workspace().can("setup"));
    post_->button()->setEnabled(!why);
    why_->setVisible(why.has_value());
    why_->setText(why.value_or(QString()));
}

void OpeningForm::addSupplier() {
    QPointer<OpeningForm> self(this);
    // The form is passed as a parameter and not captured. Parameters are copied into the coroutine
    // and last as long as it does, while captures would go with the lambda object at the end of
    // this statement, long before the dialog is answered.
    [](QPointer<OpeningForm> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<Owed>> asking = askOwed(self, self->scope_, text(self->preview_.startDate));
        const std::optional<Owed> owed = co_await std::move(asking);
        // Stops when the form was closed while the dialog was open, or when the dialog gave no
        // supplier.
        if (!self || !owed) co_return;
        self->typed_.owed.push_back(*owed);
        // A new row needs a new panel; the cash and capital already entered come back from typed_.
        self->rebuild();
    }(self);
}

QCoro::Task<void> OpeningForm::post() {
    QPointer<OpeningForm> self(this);
    // The body is built before the wait, so typing during the request does not change what is
    // sent.
    QCoro::Task<OpeningResult> posting = settingsApiOf(scope_).postOpening(openingBody(preview_, typed_));
    const OpeningResult result = co_await std::move(posting);
    // After the wait the form may be gone, so members are reached only through the pointer. Only
    // the number is stored here; the reload started by the button brings the new preview.
    if (self) self->postedNumber_ = text(result.entryNumber);
}

QWidget* openingStepThree(const AccountingScope& scope, const AccountingLinks& links) {
    // Three steps are handed over: read the preview, build the form the first time, and update the
    // existing form on later reads. Scope and links are captured by copy because the references
    // may not outlive this call.
    return loaded<OpeningPreview>(
        [scope]() { return settingsApiOf(scope).openingPreview(); },
        [scope, links](const OpeningPreview& preview, Loaded::Reload reload) -> QWidget* {
            // The update step casts its content back to OpeningForm without a check, which holds
            // only as long as this step returns exactly that type.
            return new OpeningForm(scope, links, preview, std::move(reload));
        },
        [](QWidget* content, const OpeningPreview& preview) { static_cast<OpeningForm*>(content)->setPreview(preview); });
}

}  // namespace tovera::settings
