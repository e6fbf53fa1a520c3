/*
 * Keeps the draft of one supplier payment: lists come from the service, ticks and typed texts
 * change the draft, and the figures, the save check and the request body are worked out from it
 * afresh. A supplier must be loaded before anything is ticked, since ticking looks the row up in
 * the loaded lists. Changes end in changed(), with listChanged() before it when rows or ticks
 * moved. The network methods are coroutines, so this object may be gone or another supplier chosen
 * when an answer arrives; a QPointer and a load counter guard against that.
 */
#include "features/accounting/suppliers/record_payment_state.h"

#include <QPointer>

#include <algorithm>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "protocol/accounting/bills.h"
#include "protocol/core/business_days.h"

namespace tovera::accounting {
namespace {

// Dates written year first sort correctly as plain text, so a bill with no due date gets a key
// above them: "2025-03-01" comes before "9999" and undated bills land at the end.
std::string dueKey(const Bill& bill) { return bill.dueDate.value_or("9999"); }

// The request field a refusal names in its details, if any.
std::optional<std::string> namedField(const AccountingFailure& failure) {
    const std::optional<Json>& details = failure.details();
    if (failure.kind() != AccountingFailure::Kind::refused || !details || !details->is_object()) return std::nullopt;
    const auto field = details->find("field");
    if (field == details->end() || !field->is_string()) return std::nullopt;
    return field->get<std::string>();
}

}  // namespace

QCoro::Task<PaymentChoices> readPaymentChoices(CloudSuppliersApi api) {
    PaymentChoices choices;
    // co_await is not allowed inside a catch block, so the refusal is kept here and the second
    // read happens after the try.
    std::optional<AccountingFailure> refused;
    try {
        QCoro::Task<std::vector<SupplierTerms>> reading = api.suppliers();
        choices.suppliers = co_await std::move(reading);
    } catch (const AccountingFailure& failure) {
        if (failure.kind() != AccountingFailure::Kind::refused) throw;
        refused = failure;
    }
    if (refused) {
        // Without the inventory's list the suppliers owed something still show, with no terms.
        QCoro::Task<AgedPayables> ageing = api.agedPayables();
        const AgedPayables aged = co_await std::move(ageing);
        for (const AgedRow& row : aged.rows) choices.suppliers.push_back({row.supplier.id, row.supplier.name, {}, {}});
    }
    QCoro::Task<std::vector<MoneyAccount>> reading = api.moneyAccounts();
    std::vector<MoneyAccount> accounts = co_await std::move(reading);
    for (MoneyAccount& account : accounts) {
        if (!account.archived) choices.accounts.push_back(std::move(account));
    }
    co_return choices;
}

// The grouping commas are taken out so that the text suits an edit field: an amount shown as
// 1,234.50 becomes 1234.50.
QString amountInput(const std::string& amount) {
    return accountingAmount(QString::fromStdString(amount)).remove(QLatin1Char(','));
}

RecordPaymentState::RecordPaymentState(const AccountingScope& scope, PaymentChoices choices, const PaymentQuery& query,
                                       QObject* parent)
    : QObject(parent), scope_(scope), choices_(std::move(choices)) {
    draft_.supplierId = query.supplier;
    if (choices_.accounts.size() == 1) draft_.moneyAccountId = choices_.accounts.front().id;
    draft_.date = QString::fromStdString(todayIso());
    // The task can be dropped: a QCoro coroutine starts at once and runs on without its handle,
    // and loadSupplier() keeps an AccountingFailure in failure_ instead of throwing it.
    if (draft_.supplierId) static_cast<void>(loadSupplier(query.bill, query.note));
}

const SupplierTerms* RecordPaymentState::terms() const {
    for (const SupplierTerms& supplier : choices_.suppliers) {
        if (supplier.id == draft_.supplierId) return &supplier;
    }
    return nullptr;
}

const MoneyAccount* RecordPaymentState::money() const {
    for (const MoneyAccount& account : choices_.accounts) {
        if (account.id == draft_.moneyAccountId) return &account;
    }
    return nullptr;
}

PaymentRules RecordPaymentState::rules() const {
    const std::optional<AccountingSettings>& settings = scope_.workspace().settings();
    const SupplierTerms* supplier = terms();
    return {WithholdingRates::of(settings ? &settings->raw : nullptr),
            supplier ? supplier->withholdingType : std::nullopt, scope_.workspace().currency()};
}

PaymentFigures RecordPaymentState::figures() const { return paymentFigures(draft_, rules()); }

bool RecordPaymentState::canSave(const PaymentFigures& figures) const {
    // A payment may go without a money account only when bills are ticked and no money leaves, for
    // instance when credit notes of 100.00 cover bills of 100.00. An advance needs an account in
    // any case.
    const bool accountReady = draft_.moneyAccountId || (draft_.billMode() && figures.moneyLeaving <= 0);
    return draft_.supplierId && !figures.problem && figures.gross > 0 && accountReady && scope_.workspace().can("post");
}

// The lists are emptied before loadSupplier() starts, because it replaces them only once both
// answers are in; until then the old supplier's rows would stand under the new id. Account and
// date are kept.
void RecordPaymentState::chooseSupplier(const std::string& id) {
    draft_.supplierId = id;
    draft_.openBills.clear();
    draft_.notes.clear();
    // What was typed for the previous supplier never goes out to this one,
    // even while its lists load or after their read failed.
    dropTicks();
    draft_.advance.clear();
    latest_.reset();
    forgetRefusal("supplierId");
    emit listChanged();
    emit changed();
    static_cast<void>(loadSupplier());
}

void RecordPaymentState::chooseAccount(const std::string& id) {
    draft_.moneyAccountId = id;
    forgetRefusal("moneyAccountId");
    emit changed();
}

void RecordPaymentState::setDate(const QString& iso) {
    draft_.date = iso;
    forgetRefusal("date");
    emit changed();
}

void RecordPaymentState::tickBill(const std::string& id, bool ticked) {
    if (!ticked) {
        draft_.billAmounts.erase(id);
    } else {
        const auto found = std::find_if(draft_.openBills.begin(), draft_.openBills.end(), [&id](const Bill& bill) { return bill.id == id; });
        // An id not in the list, or a bill that cannot be paid, is passed over without a signal. A
        // second tick on the same bill puts the full outstanding amount back over what was typed.
        if (found == draft_.openBills.end() || !found->payable()) return;
        draft_.billAmounts[id] = amountInput(found->outstanding);
    }
    emit listChanged();
    emit changed();
}

void RecordPaymentState::tickNote(const std::string& id, bool ticked) {
    if (!ticked) {
        draft_.noteAmounts.erase(id);
    } else {
        const auto found = std::find_if(draft_.notes.begin(), draft_.notes.end(), [&id](const CreditNote& note) { return note.id == id; });
        if (found == draft_.notes.end()) return;
        draft_.noteAmounts[id] = amountInput(found->left);
    }
    emit listChanged();
    emit changed();
}

void RecordPaymentState::typeBill(const std::string& id, const QString& text) {
    // Text for an unticked row is ignored, so typing never ticks a bill. Only changed() follows,
    // because listChanged() would have the rows drawn again while the user types.
    if (const auto found = draft_.billAmounts.find(id); found != draft_.billAmounts.end()) found->second = text;
    emit changed();
}

void RecordPaymentState::typeNote(const std::string& id, const QString& text) {
    if (const auto found = draft_.noteAmounts.find(id); found != draft_.noteAmounts.end()) found->second = text;
    emit changed();
}

void RecordPaymentState::typeAdvance(const QString& text) {
    draft_.advance = text;
    forgetRefusal("amount");
    emit changed();
}

void RecordPaymentState::dropTicks() {
    draft_.billAmounts.clear();
    draft_.noteAmounts.clear();
}

void RecordPaymentState::forgetRefusal(const char* field) {
    if (refusedField_ == field) refusedField_.reset();
}

QCoro::Task<Payment> RecordPaymentState::save() {
    const QPointer<RecordPaymentState> self(this);
    // The body is fixed before changed() and the first wait, so edits made while the request is
    // under way do not alter what is sent.
    const Json body = paymentBody(draft_, figures().moneyLeaving);
    const CloudSuppliersApi api = suppliersApiOf(scope_);
    refusedField_.reset();
    emit changed();
    std::optional<AccountingFailure> refused;
    try {
        QCoro::Task<Payment> paying = api.pay(body);
        co_return co_await std::move(paying);
    } catch (const AccountingFailure& failure) {
        refused = failure;
    }
    // The caller gets the failure even when this object is gone; only storing the refused field
    // needs it alive.
    if (self) {
        self->refusedField_ = namedField(*refused);
        emit self->changed();
    }
    throw *refused;
}

QCoro::Task<void> RecordPaymentState::reloadAfterLoss() {
    if (!draft_.supplierId) co_return;
    // The payment may be recorded: nothing typed may go out again as it stands.
    dropTicks();
    draft_.advance.clear();
    emit listChanged();
    emit changed();
    const QPointer<RecordPaymentState> self(this);
    const CloudSuppliersApi api = suppliersApiOf(scope_);
    try {
        QCoro::Task<PaymentPage> reading = api.payments(draft_.supplierId);
        const PaymentPage page = co_await std::move(reading);
        if (!self) co_return;
        // The first entry is taken as the newest payment, which rests on the order the service
        // sends.
        latest_ = page.items.empty() ? std::nullopt : std::optional<Payment>(page.items.front());
        reloaded_ = true;
    } catch (const AccountingFailure&) {
        // The banner keeps what it said; the lists below are read again all the same.
    }
    if (!self) co_return;
    QCoro::Task<void> loading = loadSupplier();
    co_await std::move(loading);
}

QCoro::Task<void> RecordPaymentState::loadSupplier(std::optional<std::string> preBill, std::optional<std::string> preNote) {
    if (!draft_.supplierId) co_return;
    const std::string supplierId = *draft_.supplierId;
    // The number taken here is compared again after each wait. If load 1 is waiting when another
    // supplier is chosen, loads_ becomes 2; the answer to load 1 finds 1 != 2 and stops without
    // touching the draft or loading_, which load 2 settles.
    const int load = ++loads_;
    loading_ = true;
    failure_.reset();
    emit listChanged();
    emit changed();
    const QPointer<RecordPaymentState> self(this);
    const CloudSuppliersApi api = suppliersApiOf(scope_);
    try {
        QCoro::Task<BillPage> readingBills = api.bills(supplierId);
        BillPage bills = co_await std::move(readingBills);
        if (!self || load != loads_) co_return;
        // Nothing in draft_ is replaced until both reads have succeeded, so bills and notes come
        // from the same load and a failure in between leaves the lists as they were.
        QCoro::Task<std::vector<CreditNote>> readingNotes = api.creditNotes(supplierId);
        std::vector<CreditNote> notes = co_await std::move(readingNotes);
        if (!self || load != loads_) co_return;
        std::vector<Bill> open;
        for (Bill& bill : bills.items) {
            if ((bill.status == "CONFIRMED" || bill.status == "PARTLY_PAID") && amountUnits(bill.outstanding) > 0) {
                open.push_back(std::move(bill));
            }
        }
        // Earliest due first; the sort is stable, so bills due on the same day keep the order the
        // service gave.
        std::stable_sort(open.begin(), open.end(), [](const Bill& a, const Bill& b) { return dueKey(a) < dueKey(b); });
        draft_.openBills = std::move(open);
        draft_.notes.clear();
        for (CreditNote& note : notes) {
            if (note.usable()) draft_.notes.push_back(std::move(note));
        }
        loading_ = false;
        // Ticks made while the reads ran belong to the old rows. Clearing them before the given
        // ids are ticked keeps the amounts to ids found in the new lists.
        dropTicks();
        for (const Bill& bill : draft_.openBills) {
            // An empty preBill matches no id, and a bill settled in the meantime was filtered out
            // above, so it is simply not ticked.
            if (bill.id == preBill && bill.payable()) draft_.billAmounts[bill.id] = amountInput(bill.outstanding);
        }
        for (const CreditNote& note : draft_.notes) {
            if (note.id == preNote) draft_.noteAmounts[note.id] = amountInput(note.left);
        }
    } catch (const AccountingFailure& failure) {
        if (!self || load != loads_) co_return;
        loading_ = false;
        failure_ = failure;
    }
    emit listChanged();
    emit changed();
}

}  // namespace tovera::accounting
