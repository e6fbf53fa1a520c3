/*
 * Reads the accounts, money moves, transit money and statements in one load, then lays them out as
 * an action bar and three panels for a phone or a wide window. The load yields one BanksRead,
 * which the panel builders take as plain input. Button and tap handlers hold copies of what they
 * need and a QPointer to the screen, because they run long after the build. Handlers either
 * navigate or start a coroutine that asks in a dialog, and a saved account or a reversal then
 * calls reload to read the page again. The refusal line sits outside the reloaded body, so a
 * failure message survives a reload.
 */
#include "features/accounting/banks/banks_screen.h"

#include <QBoxLayout>
#include <QPointer>

#include <algorithm>

#include "features/accounting/banks/bank_account_dialog.h"
#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/new_statement_dialog.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/scoped_dialog.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera::banks {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

QString text(const std::string& value) { return QString::fromStdString(value); }

// Sort key for shownAccounts. Banks and any unknown kind share rank 2, so among themselves they
// keep the order they were read in.
int kindRank(const std::string& kind) {
    if (kind == "DRAWER") return 0;
    if (kind == "PETTY_CASH") return 1;
    return 2;
}

// Builds the small line under an account name. A bank with an IBAN shows the IBAN and its
// reconciled basis; a bank without one shows the reconciled basis and then the plain basis; a
// drawer or petty cash shows the plain basis alone.
QString subLineOf(const MoneyPlace& place) {
    QStringList parts;
    const bool withIban = place.isBank() && place.iban && !place.iban->empty();
    if (withIban) parts << QStringLiteral("IBAN ") + text(*place.iban);
    if (place.isBank() && place.reconciledBasis) parts << accounting::readableIsoDates(text(*place.reconciledBasis));
    if (!place.isBank() || !place.iban) parts << accounting::readableIsoDates(text(place.basis));
    // A null QString equals any empty one, so this drops blank parts and the join leaves no stray
    // separator.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

// Meant for banks only: a drawer passed here would read as not reconciled yet, so the callers test
// isBank first.
StatusChip* reconciledChip(const MoneyPlace& bank) {
    if (!bank.reconciledTo) return new StatusChip(say(u"Not reconciled yet", u"لم تتم المطابقة بعد"), TvTone::neutral);
    const QString day = accounting::shortDay(text(*bank.reconciledTo));
    return new StatusChip(say(u"Reconciled to %1", u"مطابق حتى %1").arg(day), TvTone::info);
}

// A cell or a card end whose contents stand at the end of the row.
QWidget* atEnd(QWidget* child) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    // A null child is allowed and leaves an empty holder, which keeps the cell count of a row
    // right when there is nothing to show.
    if (child) line->addWidget(child);
    // A table row speaks its cells' names.
    if (const auto* shown = qobject_cast<TextView*>(child)) holder->setAccessibleName(shown->text());
    // qobject_cast gives null for a null child or another widget type, so a holder around a button
    // or around nothing gets no name here.
    if (const auto* chip = qobject_cast<StatusChip*>(child)) holder->setAccessibleName(chip->label()->text());
    return holder;
}

// The text direction is set apart from the page's own, so an amount keeps its reading order inside
// Arabic text. An empty key leaves the object name unset.
TextView* amountText(const QString& amount, const QString& key = {}, bool strong = false) {
    auto* shown = new TextView(amount, {.size = 15, .weight = strong ? QFont::Bold : QFont::Normal});
    shown->setLayoutDirection(moneyDirection());
    if (!key.isEmpty()) shown->setObjectName(key);
    return shown;
}

// Adds the waiting amounts as whole units in a BigInteger, so the sum neither rounds nor
// overflows. No methods gives 0.
BigInteger transitWaiting(const TransitList& transit) {
    BigInteger sum = 0;
    for (const TransitMethod& method : transit.methods) sum += accounting::units(text(method.waiting));
    return sum;
}

// The press handler is called without a check, so it must not be empty. The button is also the
// context object of the connection, which therefore ends with the button.
TvButton* actionButton(TvButtonKind kind, const QString& label, const QString& key, bool enabled, std::function<void()> onPress) {
    auto* button = new TvButton(actionStyle(kind), label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    QObject::connect(button, &QPushButton::clicked, button, [onPress = std::move(onPress)] { onPress(); });
    return button;
}

struct StatementChip {
    QString label;
    TvTone tone;
};

// The order of the tests matters: an unbalanced draft is caught before the plain draft case, which
// would otherwise invite matching too early. Whatever is neither a draft nor in progress is shown
// as finished.
StatementChip statementChip(const Statement& statement) {
    if (statement.draft() && !statement.balanced) return {say(u"Opening + lines ≠ closing", u"الافتتاحي + السطور ≠ الختامي"), TvTone::warn};
    if (statement.draft()) return {say(u"Imported · start matching", u"مستورد · ابدأ المطابقة"), TvTone::info};
    if (statement.inProgress()) return {say(u"Being matched", u"قيد المطابقة"), TvTone::info};
    const QString day = accounting::shortDay(text(statement.endsOn));
    return {say(u"Finished · reconciled to %1", u"منتهٍ · مطابق حتى %1").arg(day), TvTone::ok};
}

}  // namespace

// QCoro tasks start when they are called, so the accounts and moves requests overlap. Transit is
// asked for only after the accounts arrive, and statements only after the other reads have ended
// without a failure. The api is taken by value so that it lives in the coroutine frame across each
// wait.
QCoro::Task<BanksRead> readBanks(CloudBanksApi api) {
    QCoro::Task<std::vector<MoneyPlace>> accountsRead = api.moneyAccounts();
    QCoro::Task<MoneyMovePage> movesRead = api.moves();
    BanksRead read;
    // Failures are stored rather than handled at once, because C++ forbids co_await inside a catch
    // block and the moves read still has to be awaited.
    std::exception_ptr failed;
    try {
        read.accounts = co_await std::move(accountsRead);
    } catch (...) {
        failed = std::current_exception();
    }
    // After a failed accounts read the page cannot be shown, so no transit request is started.
    if (!failed) {
        try {
            QCoro::Task<TransitList> transitRead = api.transit();
            read.transit = co_await std::move(transitRead);
        } catch (const AccountingFailure& failure) {
            // A refusal leaves transit unset and the load goes on; any other kind of failure fails
            // the whole load.
            if (failure.kind() != AccountingFailure::Kind::refused) failed = std::current_exception();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    // The moves read runs already; it is awaited whatever became of the accounts.
    try {
        read.moves = co_await std::move(movesRead);
    } catch (...) {
        // The earliest failure is the one reported: if both accounts and moves fail, the accounts
        // error is kept.
        if (!failed) failed = std::current_exception();
    }
    if (failed) std::rethrow_exception(failed);
    try {
        QCoro::Task<std::vector<Statement>> statementsRead = api.statements();
        read.statements = co_await std::move(statementsRead);
    } catch (const AccountingFailure& failure) {
        // A refusal leaves the list empty and the rest of the page still shows. Other kinds, such
        // as a lost reply, go on to the caller.
        if (failure.kind() != AccountingFailure::Kind::refused) throw;
    }
    co_return read;
}

// Works on a copy, so the read itself keeps its order. For example bank A, petty cash, bank B,
// drawer becomes drawer, petty cash, bank A, bank B; the stable sort is what keeps A before B.
std::vector<MoneyPlace> shownAccounts(const std::vector<MoneyPlace>& accounts) {
    std::vector<MoneyPlace> shown;
    std::ranges::copy_if(accounts, std::back_inserter(shown), [](const MoneyPlace& place) { return !place.archived; });
    std::ranges::stable_sort(shown, {}, [](const MoneyPlace& place) { return kindRank(place.kind); });
    return shown;
}

// For an id of 7, a draft gives "/accounting/banks/statements/7/import" and a statement in
// progress gives the path with no ending. newStatement spells out the import path itself, so the
// two must change together.
QString statementPath(const Statement& statement) {
    const QString path = QStringLiteral("/accounting/banks/statements/") + text(statement.id);
    if (statement.draft()) return path + QStringLiteral("/import");
    if (statement.finished()) return path + QStringLiteral("/report");
    return path;
}

BanksScreen::BanksScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)), refusal_(errorLine(QString(), QStringLiteral("move-refusal"))) {
    setObjectName(QStringLiteral("banks-screen"));
    // Stays hidden until reverse() fails, and is hidden again only by a later reversal that
    // succeeds.
    refusal_->hide();
    // The load function captures this api by value and not the screen, so a read in flight does
    // not depend on the screen's members.
    const CloudBanksApi api = banksApiOf(scope_);
    // The second function turns each finished read into widgets. The reload it receives is wrapped
    // to drop its result, so the panels can pass it around as a plain void function.
    auto* body = accounting::loaded<BanksRead>(
        [api] { return readBanks(api); },
        [this](const BanksRead& read, accounting::LoadedBody::Reload reload) {
            return content(read, [reload] { static_cast<void>(reload()); });
        });
    auto* page = new AccountingPage(
        scope_, {.title = say(u"Banks and cash", u"البنوك والنقدية"),
                 .permissions = {"post", "setup"},
                 .subtitle = say(u"Every place money is kept, and moving money between them.", u"كل مكان تُحفظ فيه الأموال، ونقل الأموال بينها."),
                 .titleKey = QStringLiteral("banks-title"),
                 .children = {refusal_, body}});
    holdPage(this, page);
}

QWidget* BanksScreen::content(const BanksRead& read, std::function<void()> reload) {
    // Read and reload are captured by copy because the builder is kept after this call returns,
    // and either layout can then be built from the same data without a new request.
    return new PhoneSwitch([this, read, reload](bool phone) {
        return column({actionBar(read, phone, reload), accountsPanel(read, phone, reload), statementsPanel(read),
                       movesPanel(read, phone, reload)},
                      24);
    });
}

QWidget* BanksScreen::actionBar(const BanksRead& read, bool phone, std::function<void()> reload) {
    AccountingWorkspace& workspace = scope_.workspace();
    const std::vector<MoneyPlace> accounts = shownAccounts(read.accounts);
    // Archived accounts are already gone here, so an archived bank neither enables Reconcile nor
    // appears among the choices for a new statement.
    std::vector<MoneyPlace> banks;
    std::ranges::copy_if(accounts, std::back_inserter(banks), [](const MoneyPlace& place) { return place.isBank(); });
    // Turns null when the screen is destroyed. The handlers test it before touching the screen,
    // since a bare this could dangle.
    QPointer<BanksScreen> self(this);
    TvButton* add = actionButton(TvButtonKind::secondary, say(u"Add bank account", u"إضافة حساب بنكي"), QStringLiteral("banks-add-bank"),
                                 workspace.can("setup"), [self, reload] {
                                     if (self) static_cast<void>(self->editBank(std::nullopt, reload));
                                 });
    // Needs at least one shown bank as well as the "post" permission, because with no open
    // statement it falls back to the new statement dialog, which is given these banks.
    TvButton* reconcile = actionButton(
        TvButtonKind::secondary, say(u"Reconcile bank", u"مطابقة البنك"), QStringLiteral("banks-reconcile"),
        !banks.empty() && workspace.can("post"), [self, banks, statements = read.statements] {
            if (!self) return;
            std::vector<Statement> open;
            std::ranges::copy_if(statements, std::back_inserter(open), [](const Statement& s) { return !s.finished(); });
            // Open statements of all accounts are pooled and the earliest start wins. With one
            // starting 2024-03-01 and another 2024-02-10, the February one opens. The stable sort
            // keeps the read order for equal starts.
            std::ranges::stable_sort(open, {}, &Statement::startsOn);
            // The path depends on the state, so a draft opens at its import and one in progress at
            // its matching. Only when none is open is a new statement offered.
            if (!open.empty()) self->links_.navigate(statementPath(open.front()));
            else static_cast<void>(self->newStatement(banks, statements));
        });
    TvButton* move = actionButton(TvButtonKind::primary, say(u"Move money", u"نقل أموال"), QStringLiteral("banks-move"),
                                  workspace.can("post"), [self] {
                                      if (self) self->links_.navigate(QStringLiteral("/accounting/banks/move"));
                                  });
    if (phone) return column({add, reconcile, move}, 12);
    auto* bar = new QWidget;
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addStretch(1);
    for (QWidget* button : {static_cast<QWidget*>(add), static_cast<QWidget*>(reconcile), static_cast<QWidget*>(move)}) line->addWidget(button);
    return bar;
}

// Fills either cards or table rows in one pass, depending on the layout, and adds up the total on
// the way, so a row and its share of the total come from the same test.
QWidget* BanksScreen::accountsPanel(const BanksRead& read, bool phone, std::function<void()> reload) {
    const bool canSetup = scope_.workspace().can("setup");
    QPointer<BanksScreen> self(this);
    const std::vector<MoneyPlace> accounts = shownAccounts(read.accounts);
    std::vector<QWidget*> cards;
    std::vector<TvTableRow> rows;
    BigInteger total = 0;
    bool hidden = false;
    for (const MoneyPlace& place : accounts) {
        const QString key = QStringLiteral("money-account-") + text(place.id);
        // An account without a balance adds nothing to the total and switches the note under it.
        // With 500, a missing balance and 200, plus 50 in transit, the total is 750 and the note
        // says that accounts are left out.
        if (place.balance) total += accounting::units(text(*place.balance));
        else hidden = true;
        const QString balance = place.balance ? accounting::money(scope_, text(*place.balance)) : say(u"Not shown", u"غير معروض");
        // Stays empty for drawers, petty cash and users without "setup", so those entries carry no
        // edit action.
        std::function<void()> onTap;
        if (place.isBank() && canSetup) {
            onTap = [self, place, reload] {
                if (self) static_cast<void>(self->editBank(place, reload));
            };
        }
        if (phone) {
            QStringList detail{placeKind(place.kind)};
            if (const QString sub = subLineOf(place); !sub.isEmpty()) detail << sub;
            // An account that is not a bank gets an empty widget where the chip would stand, so
            // the column is never handed a null.
            QWidget* end = column({amountText(balance), place.isBank() ? static_cast<QWidget*>(reconciledChip(place)) : new QWidget}, 4);
            auto* card = new ListItemCard(placeName(place), detail.join(QStringLiteral(" · ")), end);
            card->setObjectName(key);
            card->setOnTap(onTap);
            cards.push_back(card);
        } else {
            rows.push_back({.key = key,
                            .cells = {twoLines(placeName(place), subLineOf(place)), new TextView(placeKind(place.kind), {.size = 14}),
                                      atEnd(amountText(balance)), atEnd(place.isBank() ? reconciledChip(place) : nullptr)},
                            .onTap = onTap});
        }
    }
    // Transit is absent when its read was refused; then no entry is added and the total covers the
    // accounts alone.
    if (read.transit) {
        const BigInteger waiting = transitWaiting(*read.transit);
        // Money in transit has left the sale but not reached a bank balance, so it is added to the
        // total as one more place.
        total += waiting;
        const QString name = say(u"Payments in transit", u"مدفوعات في الطريق");
        const QString detail = say(u"card, InstaPay and wallets · waiting for bank statements or clearing by hand",
                                   u"البطاقات وإنستاباي والمحافظ · بانتظار كشوف البنك أو التسوية اليدوية");
        const QString amount = accounting::money(scope_, text(moneyText(waiting)));
        const auto toSales = [self] {
            if (self) self->links_.navigate(QStringLiteral("/accounting/sales"));
        };
        if (phone) {
            auto* card = new ListItemCard(name, detail, amountText(amount));
            card->setObjectName(QStringLiteral("money-transit"));
            card->setOnTap(toSales);
            cards.push_back(card);
        } else {
            rows.push_back({.key = QStringLiteral("money-transit"),
                            .cells = {twoLines(name, detail), new TextView(say(u"In transit", u"قيد التحويل"), {.size = 14}),
                                      atEnd(amountText(amount))},
                            .onTap = toSales});
        }
    }
    QWidget* list = nullptr;
    if (phone) {
        list = column(cards, 8);
    } else {
        // The four columns match the four cells that each row above supplies, in the same order; a
        // new column needs a cell in both the account rows and the transit row.
        list = new TvTable({{say(u"Account", u"الحساب"), 460}, {say(u"Kind", u"النوع"), 150}, {say(u"Balance", u"الرصيد"), 160, true}, {QString(), 220, true}},
                           std::move(rows));
    }
    const QString note = hidden ? say(u"Accounts you may not see are left out", u"الحسابات غير المسموح لك برؤيتها مستبعدة")
                                : say(u"Every account above plus payments in transit", u"كل الحسابات أعلاه مع مدفوعات في الطريق");
    // The total is kept in units until here and turned into money text once, so no rounding builds
    // up between accounts.
    QWidget* totalLine = amountLine(say(u"Total", u"الإجمالي"), accounting::money(scope_, text(moneyText(total))), true, note,
                                    QStringLiteral("money-total"));
    return new TitledPanel({.title = say(u"Money accounts", u"حسابات الأموال"), .child = column({list, totalLine}, 12), .phone = phone});
}

// Takes no layout flag, because statements are cards in both layouts.
QWidget* BanksScreen::statementsPanel(const BanksRead& read) {
    const std::vector<MoneyPlace> accounts = shownAccounts(read.accounts);
    std::vector<MoneyPlace> banks;
    std::ranges::copy_if(accounts, std::back_inserter(banks), [](const MoneyPlace& place) { return place.isBank(); });
    QPointer<BanksScreen> self(this);
    // The banks and statements are copied into the handler, since the read passed in may be gone
    // by the time of the press.
    TvButton* add = actionButton(TvButtonKind::secondary, say(u"New statement", u"كشف جديد"), QStringLiteral("banks-new-statement"),
                                 !banks.empty() && scope_.workspace().can("post"), [self, banks, statements = read.statements] {
                                     if (self) static_cast<void>(self->newStatement(banks, statements));
                                 });
    std::vector<QWidget*> cards;
    for (const Statement& statement : read.statements) {
        // The Arabic name is used only if there is one; otherwise the main name stands in, so the
        // card is not left without a title.
        const bool arabic = ToveraLanguage::isArabic() && !statement.accountNameAr.empty();
        const QString name = text(arabic ? statement.accountNameAr : statement.accountName) + QStringLiteral(" · ") +
                             dayRange(text(statement.startsOn), text(statement.endsOn));
        const QString count = QString::number(statement.lineCount);
        // An unbalanced draft shows its gap in place of the balances. With opening 1,000, lines
        // adding up to 250 and closing 1,300, the gap is 1,300 − 1,250 = 50. The figure comes with
        // the statement and is not worked out here. Passing the values to arg together fills the
        // places in one pass, so a value containing a percent sign is not filled again.
        const QString detail =
            statement.draft() && !statement.balanced
                ? say(u"Difference %1: closing − (opening + %2 lines)", u"الفرق %1: الختامي − (الافتتاحي + %2 سطر)")
                      .arg(accounting::money(scope_, text(statement.difference)), count)
                : say(u"%1 lines · opening %2 · closing %3", u"%1 سطر · افتتاحي %2 · ختامي %3")
                      .arg(count, accounting::money(scope_, text(statement.openingBalance)), accounting::money(scope_, text(statement.closingBalance)));
        const StatementChip chip = statementChip(statement);
        auto* card = new ListItemCard(name, detail, new StatusChip(chip.label, chip.tone, true));
        card->setObjectName(QStringLiteral("statement-") + text(statement.id));
        // The path is fixed when the card is built, so it follows the state at the last read, not
        // at the tap.
        card->setOnTap([self, path = statementPath(statement)] {
            if (self) self->links_.navigate(path);
        });
        cards.push_back(card);
    }
    QWidget* child = nullptr;
    if (!cards.empty()) {
        child = column(cards, 8);
    } else {
        // The advice depends on the first missing step: with no bank there is nothing to import
        // into, so that is said first.
        child = noteLine(banks.empty() ? say(u"Add a bank account first, then import its statement.", u"أضف حسابًا بنكيًا أولًا، ثم استورد كشفه.")
                                       : say(u"No statement imported yet.", u"لم يُستورد أي كشف بعد."),
                         QStringLiteral("statements-empty"));
    }
    return new TitledPanel({.title = say(u"Bank statements", u"كشوف البنك"),
                            .subtitle = say(u"Any dates, not tied to a month · each opening equals the last closing",
                                            u"أي تواريخ، غير مرتبطة بشهر · كل افتتاحي يساوي آخر ختامي"),
                            .trailing = add,
                            .child = child});
}

QWidget* BanksScreen::movesPanel(const BanksRead& read, bool phone, std::function<void()> reload) {
    const bool canPost = scope_.workspace().can("post");
    QPointer<BanksScreen> self(this);
    // Captures by reference, which holds only because it is called before this method returns. The
    // button handler inside it outlives the call and so copies the move and the reload.
    const auto statusCell = [&](const MoneyMove& move) -> QWidget* {
        // Tested before the permission, so users who may not post still see that a move was
        // reversed and why, and a reversed move offers no second Reverse.
        if (move.reversed()) {
            return new StatusChip(say(u"Reversed · %1", u"معكوس · %1").arg(text(move.reverseReason.value_or(""))), TvTone::error);
        }
        // Null is a valid answer here: both callers wrap the result in atEnd, which turns it into
        // an empty holder.
        if (!canPost) return nullptr;
        return rowAction(say(u"Reverse", u"عكس"), [self, move, reload] {
            if (self) static_cast<void>(self->reverse(move, reload));
        }, QStringLiteral("move-reverse-") + text(move.id));
    };
    std::vector<QWidget*> cards;
    std::vector<TvTableRow> rows;
    for (const MoneyMove& move : read.moves.items) {
        const QString key = QStringLiteral("move-") + text(move.id);
        QStringList under{text(move.number)};
        if (move.note) under << text(*move.note);
        const QString amount = accountingMoney(scope_.workspace().currency(), text(move.amount), ToveraLanguage::isArabic());
        if (phone) {
            // A card has no date column, so the date leads the detail line, before the number and
            // the note.
            QStringList detail{accounting::shortDay(text(move.date))};
            detail << under;
            auto* card = new ListItemCard(moveWords(move), detail.join(QStringLiteral(" · ")), column({amountText(amount), atEnd(statusCell(move))}, 4));
            card->setObjectName(key);
            cards.push_back(card);
        } else {
            rows.push_back({.key = key,
                            .cells = {new TextView(accounting::shortDay(text(move.date)), {.size = 14}),
                                      twoLines(moveWords(move), under.join(QStringLiteral(" · "))), atEnd(amountText(amount)),
                                      atEnd(statusCell(move))}});
        }
    }
    std::vector<QWidget*> parts;
    // An empty list replaces both layouts with a note, so no table is shown with headings alone.
    if (read.moves.items.empty()) {
        parts.push_back(noteLine(say(u"No money moved yet.", u"لم تُنقل أموال بعد."), QStringLiteral("moves-empty")));
    } else if (phone) {
        parts.push_back(column(cards, 8));
    } else {
        parts.push_back(new TvTable({{say(u"Date", u"التاريخ"), 90}, {say(u"Move", u"التحرك"), 520}, {say(u"Amount", u"المبلغ"), 160, true}, {QString(), 220, true}},
                                    std::move(rows)));
    }
    // Cast to a signed type so the comparison with total does not mix signed and unsigned values.
    const auto listed = static_cast<std::int64_t>(read.moves.items.size());
    std::optional<QString> subtitle;
    // With 20 moves read out of 57 the subtitle says "The latest 20 of 57"; with 20 of 20 there is
    // none.
    if (read.moves.total > listed) {
        subtitle = say(u"The latest %1 of %2", u"أحدث %1 من %2").arg(QString::number(listed), QString::number(read.moves.total));
    }
    return new TitledPanel({.title = say(u"Recent moves", u"آخر التحركات"), .subtitle = subtitle, .child = column(parts, 12), .phone = phone});
}

// Passing no existing account asks for a new one. The arguments are taken by value because the
// coroutine outlives the press that started it, and references would dangle after the first wait.
QCoro::Task<void> BanksScreen::editBank(std::optional<MoneyPlace> existing, std::function<void()> reload) {
    QPointer<BanksScreen> self(this);
    QCoro::Task<std::optional<MoneyPlace>> asking = showBankAccountDialog(this, scope_, std::move(existing));
    const std::optional<MoneyPlace> saved = co_await std::move(asking);
    // No value means that nothing was saved. The saved account itself is not put in the list; a
    // reload fetches it along with fresh balances.
    if (saved && self) reload();
}

QCoro::Task<void> BanksScreen::newStatement(std::vector<MoneyPlace> banks, std::vector<Statement> statements) {
    QPointer<BanksScreen> self(this);
    QCoro::Task<std::optional<Statement>> asking = showNewStatementDialog(this, scope_, std::move(banks), std::move(statements));
    const std::optional<Statement> made = co_await std::move(asking);
    // Goes straight to the import of the new statement instead of reloading, as this page is being
    // left. links_ is a member, so it is touched only after self is tested.
    if (made && self) links_.navigate(QStringLiteral("/accounting/banks/statements/") + text(made->id) + QStringLiteral("/import"));
}

// Asks for a reason, sends the reversal, then reads the page again. Nothing is sent without a
// reason, and after each wait self is tested before any member is used, since the screen can close
// while a dialog or a request is open.
QCoro::Task<void> BanksScreen::reverse(MoneyMove move, std::function<void()> reload) {
    QPointer<BanksScreen> self(this);
    // Chooses both the wording and the request below. The two must agree, as a wallet clearing is
    // undone by its own call and not by the general reversal.
    const bool clearing = move.kind == "WALLET_CLEARING";
    ReasonAsk ask = clearing ? ReasonAsk{.title = say(u"Undo this wallet clearing?", u"إلغاء تسوية المحفظة هذه؟"),
                                         .confirmLabel = say(u"Undo", u"إلغاء"),
                                         .body = say(u"Its sales days wait in Payments in transit again.", u"تعود أيام مبيعاتها للانتظار في مدفوعات في الطريق.")}
                             : ReasonAsk{.title = say(u"Reverse this move?", u"عكس هذا التحرك؟"),
                                         .confirmLabel = say(u"Reverse", u"عكس"),
                                         .body = say(u"The mirror entry is posted today; the move stays listed as reversed.",
                                                     u"يُرحّل القيد المعاكس اليوم؛ ويبقى التحرك ظاهرًا كمعكوس.")};
    ask.kind = TvButtonKind::delete_;
    QCoro::Task<std::optional<QString>> asking = askReason(this, scope_, std::move(ask));
    const std::optional<QString> reason = co_await std::move(asking);
    if (!reason || !self) co_return;
    const CloudBanksApi api = banksApiOf(scope_);
    try {
        if (clearing) {
            QCoro::Task<void> undoing = withSpinner(this, api.undoWalletClearing(move.id, reason->toStdString()));
            co_await std::move(undoing);
        } else {
            QCoro::Task<MoneyMove> reversing = withSpinner(this, api.reverseMove(move.id, reason->toStdString()));
            co_await std::move(reversing);
        }
    } catch (const AccountingFailure& failure) {
        // The screen may have closed during the request; then there is no line left to write the
        // message on.
        if (!self) co_return;
        refusal_->setText(refusalWords(scope_, failure, say(u"Recent moves", u"آخر التحركات")));
        refusal_->show();
        // A lost reply reads the moves again, so the list shows whether the reversal happened.
        if (failure.kind() == AccountingFailure::Kind::unconfirmed) reload();
        // Leaves before the success path below, which would hide the message that was just set.
        co_return;
    }
    if (!self) co_return;
    // Clears the words of an earlier failed attempt, which would otherwise stay above a list that
    // now shows the reversal.
    refusal_->hide();
    // Reads the whole page and not just the moves, because a reversal also changes balances or the
    // money in transit.
    reload();
}

}  // namespace tovera::banks
