#pragma once

#include <QDate>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/wire_json.h"
#include "support/fake_accounting_service.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/seeded_back_office.h"
#include "support/seeded_books.h"

namespace tovera::test {

// The seeded pharmacy's service answering the owner in this process, as the pages' requests reach it; or
// answering another of its users, signed in with `username` and `password`.
class OwnersBooks {
public:
    explicit OwnersBooks(const QDate& today = QDate(2026, 6, 17), const std::string& username = FakeHumanService::kOwnerName,
                         const std::string& password = FakeHumanService::kOwnerPassword)
        : office_(cloud_, today),
          today_(today.toString(Qt::ISODate).toStdString()),
          monthStart_(QDate(today.year(), today.month(), 1).toString(Qt::ISODate).toStdString()) {
        token_ = ask("POST", "/api/v1/identity/auth/login",
                     {{"accountNumber", FakeHumanService::kAccountNumber}, {"username", username}, {"password", password}})
                     .value("token", "");
    }

    // The service's answer, as the owner's page receives it.
    std::optional<FakeAnswer> send(const std::string& method, const std::string& target, const Json& body = nullptr) {
        RecordedRequest request{.method = method, .target = target, .headers = {{"Content-Type", "application/json"}}};
        if (!token_.empty()) request.headers.push_back({"Authorization", "Bearer " + token_});
        if (!body.is_null()) request.body = WireJson::javascript(body);
        std::optional<FakeAnswer> answer = cloud_.handler()(request);
        EXPECT_TRUE(answer.has_value()) << method << " " << target;
        return answer;
    }
    // The answer's body; the test fails on an answer that is not 2xx.
    Json ask(const std::string& method, const std::string& target, const Json& body = nullptr) {
        const std::optional<FakeAnswer> answer = send(method, target, body);
        if (!answer) return Json::object();
        EXPECT_TRUE(answer->status >= 200 && answer->status < 300) << target << ": " << answer->status << " " << answer->body;
        return parseJsonText(answer->body);
    }
    Json accounting(const std::string& method, const std::string& path, const Json& body = nullptr) {
        return ask(method, std::string(FakeAccountingService::kRoot) + path, body);
    }

    // Where the owner looks for what an action did: the month's net profit on the home and on the
    // income statement, the bank on the home and on the banks page, one account in the chart and
    // in the month's trial balance, the journal, and whether the books still balance.
    struct Figures {
        BigInteger homeNet;
        BigInteger statementNet;
        BigInteger homeBank;
        BigInteger banksPage;
        BigInteger chart;
        BigInteger trial;
        std::size_t entries = 0;
        Json balanceDifference;
        bool trialBalanced = false;
    };
    Figures read(const std::string& code) {
        const std::string month = "?from=" + monthStart_ + "&to=" + today_;
        const Json home = accounting("GET", "/home");
        const Json trial = accounting("GET", "/reports/trial-balance" + month);
        Figures figures{.homeNet = answerUnits(home["profit"]["netProfit"]["amount"]),
                        .statementNet = answerUnits(accounting("GET", "/reports/profit-and-loss" + month)["netProfit"]),
                        .entries = accounting("GET", "/journal?pageSize=500")["total"].get<std::size_t>(),
                        .balanceDifference = accounting("GET", "/reports/balance-sheet?asOf=" + today_)["totals"]["difference"],
                        .trialBalanced = trial["totals"]["debit"] == trial["totals"]["credit"]};
        for (const Json& account : home["money"]["accounts"]) {
            if (account["id"] == "bank-1") figures.homeBank = answerUnits(account["balance"]);
        }
        for (const Json& account : accounting("GET", "/money-accounts")) {
            if (account["id"] == "bank-1") figures.banksPage = answerUnits(account["balance"]);
        }
        const Json chart = accounting("GET", "/accounts");
        for (const Json& root : chart["items"]) {
            for (const Json& account : root["children"]) {
                if (account["code"] == code) figures.chart = answerUnits(account["balance"]);
            }
        }
        for (const Json& row : trial["rows"]) {
            if (row["code"] == code) figures.trial = answerUnits(row["debit"]) - answerUnits(row["credit"]);
        }
        return figures;
    }

    // What the tax and operational reports show of the same books: the month's audit trail and its newest
    // change, the drawer's days since the books started against 1110, the month's purchase VAT against
    // 1160 and the withholding's check.
    struct ReportFigures {
        std::size_t changes = 0;
        Json newest;
        BigInteger drawerMoved;
        BigInteger drawerAtEnd;
        BigInteger trialDrawer;
        BigInteger chartDrawer;
        BigInteger vatInput;
        std::size_t vatInputEntries = 0;
        BigInteger trialVat;
        Json withholdingDifference;
    };
    // The answers are read as they may be: a member the answer lacks reads as null and fails its check.
    ReportFigures reports() {
        const std::string month = "?from=" + monthStart_ + "&to=" + today_;
        ReportFigures figures;
        Json audit = accounting("GET", "/audit" + month);
        figures.changes = audit["total"].get<std::size_t>();
        figures.newest = audit["items"].empty() ? Json() : audit["items"][0];
        const std::string whole = "?from=" + office_.accountingStart().toString(Qt::ISODate).toStdString() + "&to=" + today_;
        Json drawer = accounting("GET", "/reports/cash-drawer" + whole);
        for (Json& day : drawer["days"]) {
            for (const char* part : {"cashSales", "payouts", "expenses", "moneyMoves", "shortOver", "other"}) {
                figures.drawerMoved += answerUnits(day[part]);
            }
            figures.drawerAtEnd = answerUnits(day["balanceAtEnd"]);
        }
        Json vat = accounting("GET", "/reports/vat-return?month=" + monthStart_);
        figures.vatInput = answerUnits(vat["input"]["ledger1160"]);
        figures.vatInputEntries = vat["input"]["otherEntries"].size();
        for (const auto& [period, code, moved] : {std::tuple{whole, "1110", &figures.trialDrawer}, {month, "1160", &figures.trialVat}}) {
            Json trial = accounting("GET", "/reports/trial-balance" + period);
            for (const Json& row : trial["rows"]) {
                if (row["code"] == code) *moved = answerUnits(row["debit"]) - answerUnits(row["credit"]);
            }
        }
        Json chart = accounting("GET", "/accounts");
        for (const Json& root : chart["items"]) {
            for (const Json& account : root["children"]) {
                if (account["code"] == "1110") figures.chartDrawer = answerUnits(account["balance"]);
            }
        }
        figures.withholdingDifference = accounting("GET", "/reports/withholding" + month)["ledgerCheck"]["difference"];
        return figures;
    }

    const std::string& today() const { return today_; }
    FakeCloud& cloud() { return cloud_; }
    SeededBackOffice& office() { return office_; }

    // Nile Care pays 500.00 of its sent claim into the bank, withholding 10.00 and refusing 50.00 of its line.
    Json payCompany() {
        return ask("POST", "/api/v1/pos/credit/insurance-payments",
                   {{"companyId", "ic-1"},
                    {"receivedOn", today_},
                    {"moneyAccountId", "bank-1"},
                    {"claims", Json::array({{{"claimId", "cl-1"},
                                             {"received", "500"},
                                             {"withheld", "10"},
                                             {"rejected", Json::array({{{"claimLineId", "cl-1-1"}, {"amount", "50"},
                                                                        {"reason", "No approval"}}})}}})}});
    }

    // The first seeded customer pays 300.00 into the drawer in the user account.
    Json payCustomer() {
        return ask("POST", "/api/v1/pos/credit/customer-payments",
                   {{"customerId", SeededBackOffice::kFirstCustomer}, {"amount", "300.00"}, {"receivedOn", today_},
                    {"moneyAccountId", "drawer-1"}});
    }

    // The owner closes the sent claim: the company will pay nothing more of it.
    Json closeClaim() {
        return ask("POST", "/api/v1/pos/credit/claims/cl-1/close", {{"reason", "The company refuses the rest"}});
    }

private:
    FakeCloud cloud_;
    SeededBackOffice office_;
    const std::string today_;
    const std::string monthStart_;
    std::string token_;
};

}  // namespace tovera::test
