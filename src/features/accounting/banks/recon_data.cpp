#include "features/accounting/banks/recon_data.h"

#include <algorithm>
#include <exception>

#include "features/accounting/banks/cloud_banks_api.h"

#include "protocol/accounting/withholding.h"

namespace tovera::banks {

ReconData::ReconData(Read read) : state_(std::make_shared<State>(State{std::move(read), std::nullopt})) {}

const ReconData::Sets& ReconData::sets() const {
    if (state_->sets) return *state_->sets;
    const Read& read = state_->read;
    Sets sets;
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
        auto [kept, added] = sets.keptOf.try_emplace(item.line.id, &item);
        if (added) {
            sets.keptHere.push_back(&item);
        } else {
            std::replace(sets.keptHere.begin(), sets.keptHere.end(), kept->second, &item);
            kept->second = &item;
        }
    }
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

QCoro::Task<ReconData> readRecon(CloudBanksApi api, std::string statementId) {
    QCoro::Task<Statement> readingStatement = api.statement(statementId);
    ReconData::Read read{.statement = co_await std::move(readingStatement)};
    QCoro::Task<StatementLines> lines = api.lines(statementId);
    QCoro::Task<std::vector<Match>> matches = api.matches(statementId);
    QCoro::Task<std::vector<BookLine>> bookLines = api.bookLines(statementId);
    QCoro::Task<std::vector<OpenItem>> openItems = api.openItems(statementId);
    QCoro::Task<ReconReport> report = api.report(statementId);
    QCoro::Task<std::vector<MoneyPlace>> accounts = api.moneyAccounts();
    // Every read is awaited even after one failed, so none outlives the reading.
    std::exception_ptr failed;
    const auto note = [&failed] {
        if (!failed) failed = std::current_exception();
    };
    std::optional<StatementLines> readLines;
    std::vector<MoneyPlace> places;
    try { readLines = co_await std::move(lines); } catch (...) { note(); }
    try { read.matches = co_await std::move(matches); } catch (...) { note(); }
    try { read.bookLines = co_await std::move(bookLines); } catch (...) { note(); }
    try { read.openItems = co_await std::move(openItems); } catch (...) { note(); }
    try { read.report = co_await std::move(report); } catch (...) { note(); }
    try { places = co_await std::move(accounts); } catch (...) { note(); }
    if (failed) std::rethrow_exception(failed);
    read.lines = linesOf(*readLines);
    if (const auto* capped = std::get_if<CappedLines>(&*readLines)) read.linesTotal = capped->total();
    for (MoneyPlace& place : places) {
        if (place.id == read.statement.accountId) {
            read.place = std::move(place);
            break;
        }
    }
    co_return ReconData(std::move(read));
}

}  // namespace tovera::banks
