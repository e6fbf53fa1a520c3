#pragma once

#include <QLocale>

#include <string>
#include <vector>

#include "../auth/human_session_fixture.h"
#include "frames/user_frame.h"
#include "support/fake_human_pricing.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// A user signed in against the fake's lots and payment methods: the owner,
// who works in "Downtown", or a clerk of the three pricing sections who works
// in "Downtown" and "Uptown".
class PricingFixture : public HumanSessionFixture {
protected:
    void SetUp() override {
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        downtown_ = service_.branches().front().id;
    }
    void TearDown() override { ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false); }

    void signInClerk() {
        uptown_ = service_.addBranch("Uptown");
        service_.addStaff("clerk", "clerk-password", {"change_lot_prices", "lot_discounts", "payment_methods"},
                          {downtown_, uptown_});
        signIn("clerk", "clerk-password");
    }
    FakeHumanPricing& pricing() { return service_.pricing(); }
    HumanLoginResponse login() const { return *controller_->response(); }
    std::vector<OwnerBranch> branches() const { return retailBranchesOf(controller_->branches()); }

    // The bodies sent with `method`, in order, but the sign-in's.
    std::vector<Json> bodies(const std::string& method) const {
        std::vector<Json> sent;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method == method && !request.path().starts_with("/api/v1/identity/")) {
                sent.push_back(Json::parse(request.body));
            }
        }
        return sent;
    }
    // The targets of every GET to a path ending with `tail`.
    std::vector<std::string> reads(const std::string& tail) const {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method == "GET" && request.path().ends_with(tail)) targets.push_back(request.target);
        }
        return targets;
    }

    // A lot of Downtown with a GS1 GTIN and a plain barcode.
    std::string addAmoxil(std::optional<std::string> price = std::string("45.00")) {
        return pricing().addLot({.branchId = downtown_,
                                 .productName = "Amoxil 500",
                                 .batch = std::string("B-7"),
                                 .expiry = std::string("2027-01-31"),
                                 .price = std::move(price),
                                 .codes = {kGtin, "622100"},
                                 .available = "1200.500"});
    }

    // The child under `key` that shows in the screen, or null.
    template <typename T = QWidget>
    static T* shownIn(QWidget* screen, const QString& key) {
        for (T* widget : screen->findChildren<T*>(key)) {
            if (widget->isVisibleTo(screen)) return widget;
        }
        return nullptr;
    }
    // The text the screen shows under `key`; empty when none shows.
    static QString textIn(QWidget* screen, const QString& key) {
        auto* view = shownIn<TextView>(screen, key);
        return view == nullptr ? QString() : view->text();
    }

    static constexpr const char* kGtin = "06221000000010";

    std::string downtown_;
    std::string uptown_;
};

}  // namespace tovera::test
