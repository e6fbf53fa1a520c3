/*
 * Holds one reading of a bank reconciliation and works out from it which bank lines are settled,
 * which book lines are still free and what difference remains. readRecon fetches the statement,
 * runs the other reads side by side and hands the result to a ReconData. Accessors that need
 * sorted data go through sets(), which builds its lookups on the first call and returns the stored
 * ones afterwards. Those lookups are raw pointers into the reading, so the reading must stay
 * unchanged while they are in use.
 */
#include "features/accounting/banks/recon_data.h"

#include <algorithm>
#include <exception>

#include "features/accounting/banks/cloud_banks_api.h"

#include "protocol/accounting/withholding.h"

namespace tovera::banks {

// The reading sits on the heap behind the shared pointer, so the addresses that sets() stores stay
// good when the ReconData itself is copied or moved.
ReconData::ReconData(Read read) : state_(std::make_shared<State>(State{std::move(read), std::nullopt})) {}

const ReconData::Sets& ReconData::sets() const {
    if (state_->sets) return *state_->sets;
    const Read& read = state_->read;
    Sets sets;
    // A later live match overwrites an earlier one for the same bank line. A match that is not
    // live leaves its bank lines and book lines free.
    for (const Match& match : read.matches) {
        if (!match.live()) continue;
        for (const MatchLine& line : match.bankLines) sets.matchOfLine[line.id] = &match;
        for (const BookLine& book : match.bookLines) sets.matchedBook[book.journalLineId] = true;
    }
    for (const OpenItem& item : read.openItems) {
        if (item.statementId != read.statement.id) {
            sets.carriedIn.push_back(&item);
            continue;
        }
        // When a line id comes twice, the later item wins but takes the earlier one's place in
        // keptHere: A, B and a second A give the second A, then B.
        auto [kept, added] = sets.keptOf.try_emplace(item.line.id, &item);
        if (added) {
            sets.keptHere.push_back(&item);
        } else {
            std::replace(sets.keptHere.begin(), sets.keptHere.end(), kept->second, &item);
            kept->second = &item;
        }
    }
    // A line both matched and kept is added once. With opening 100.00, closing 150.00 and settled
    // lines worth 30.00, the difference is 1,500,000 − (1,000,000 + 300,000) = 200,000 units, or
    // 20.00.
    BigInteger explained = 0;
    for (const StatementLine& line : read.lines) {
        if (sets.matchOfLine.contains(line.id) || sets.keptOf.contains(line.id)) {
            explained += amountUnits(line.amount);
        } else {
            sets.unmatched.push_back(&line);
        }
    }
    for (const BookLine& book : read.bookLines) {
        if (!sets.matchedBook.contains(book.journalLineId)) sets.freeBook.push_back(&book);
    }
    sets.difference = amountUnits(read.statement.closingBalance) - (amountUnits(read.statement.openingBalance) + explained);
    state_->sets = std::move(sets);
    return *state_->sets;
}

const Match* ReconData::matchOf(const std::string& lineId) const {
    const auto found = sets().matchOfLine.find(lineId);
    return found == sets().matchOfLine.end() ? nullptr : found->second;
}

const OpenItem* ReconData::keptOf(const std::string& lineId) const {
    const auto found = sets().keptOf.find(lineId);
    return found == sets().keptOf.end() ? nullptr : found->second;
}

// Counts the distinct bank line ids that live matches name, whether or not lines() holds them.
std::size_t ReconData::matchedLineCount() const { return sets().matchOfLine.size(); }
std::size_t ReconData::keptCount() const { return sets().keptOf.size(); }
const std::vector<const OpenItem*>& ReconData::keptHere() const { return sets().keptHere; }
const std::vector<const OpenItem*>& ReconData::carriedIn() const { return sets().carriedIn; }
const std::vector<const StatementLine*>& ReconData::unmatched() const { return sets().unmatched; }
const std::vector<const BookLine*>& ReconData::freeBook() const { return sets().freeBook; }
bool ReconData::bookMatched(const std::string& journalLineId) const { return sets().matchedBook.contains(journalLineId); }
const BigInteger& ReconData::difference() const { return sets().difference; }

bool ReconData::canFinish() const {
    return statement().inProgress() && unmatched().empty() && difference() == 0 && amountUnits(report().difference) == 0;
}

std::int64_t ReconData::matchingWindow() const { return place() ? place()->matchingWindowDays : 3; }

namespace {

// The value of one of several reads run together, or none once it failed;
// the first failure among them is kept.
template <class T>
QCoro::Task<std::optional<T>> settled(QCoro::Task<T> reading, std::shared_ptr<std::exception_ptr> failed) {
    // The failure is stored instead of thrown, so the caller can go on awaiting the other reads.
    // The slot is shared by value, which keeps it alive while a coroutine still needs it.
    try {
        T value = co_await std::move(reading);
        co_return value;
    } catch (...) {
        if (!*failed) *failed = std::current_exception();
    }
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<ReconData> readRecon(CloudBanksApi api, std::string statementId) {
    QCoro::Task<Statement> readingStatement = api.statement(statementId);
    // A failure here leaves at once, before the other reads have started.
    Statement statement = co_await std::move(readingStatement);
    // Every read is awaited even after one failed, so none outlives the reading.
    const auto failed = std::make_shared<std::exception_ptr>();
    // QCoro tasks start running when called, so these six are under way together and the awaits
    // below only collect their results.
    QCoro::Task<std::optional<StatementLines>> lines = settled(api.lines(statementId), failed);
    QCoro::Task<std::optional<std::vector<Match>>> matches = settled(api.matches(statementId), failed);
    QCoro::Task<std::optional<std::vector<BookLine>>> bookLines = settled(api.bookLines(statementId), failed);
    QCoro::Task<std::optional<std::vector<OpenItem>>> openItems = settled(api.openItems(statementId), failed);
    QCoro::Task<std::optional<ReconReport>> report = settled(api.report(statementId), failed);
    QCoro::Task<std::optional<std::vector<MoneyPlace>>> accounts = settled(api.moneyAccounts(), failed);
    std::optional<StatementLines> readLines = co_await std::move(lines);
    std::optional<std::vector<Match>> readMatches = co_await std::move(matches);
    std::optional<std::vector<BookLine>> readBooks = co_await std::move(bookLines);
    std::optional<std::vector<OpenItem>> readItems = co_await std::move(openItems);
    std::optional<ReconReport> readReport = co_await std::move(report);
    std::optional<std::vector<MoneyPlace>> places = co_await std::move(accounts);
    // Must come before the optionals are opened: a failed read left its own empty, and
    // dereferencing that is undefined behaviour.
    if (*failed) std::rethrow_exception(*failed);
    ReconData::Read read{.statement = std::move(statement),
                         .lines = linesOf(*readLines),
                         .matches = std::move(*readMatches),
                         .bookLines = std::move(*readBooks),
                         .openItems = std::move(*readItems),
                         .report = std::move(*readReport)};
    // readLines is looked at again here, so the lines above must not be moved out of it.
    if (const auto* capped = std::get_if<CappedLines>(&*readLines)) read.linesTotal = capped->total();
    // When no account has this id, place stays empty and matchingWindow() falls back to 3.
    for (MoneyPlace& place : *places) {
        if (place.id == read.statement.accountId) {
            read.place = std::move(place);
            break;
        }
    }
    co_return ReconData(std::move(read));
}

}  // namespace tovera::banks
