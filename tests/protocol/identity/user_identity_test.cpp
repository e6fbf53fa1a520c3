/*
 * Pins the decoding of logins, users, sections, owner branches and user accounts, and the currency
 * worked out from a branch's country. The builder functions return valid objects, which the tests
 * alter one way at a time before decoding, so an expected refusal text points at a single rule.
 * Several decoders treat similar input differently, for example repeated sections or a textual
 * isOwner, and the tests hold those differences in place. Currency runs from a country code,
 * through a branch, to a choice for the whole pharmacy.
 */
#include "protocol/identity/user_identity.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

constexpr const char* kUser = "11111111-1111-4111-8111-111111111111";
constexpr const char* kPharmacy = "22222222-2222-4222-8222-222222222222";
constexpr const char* kBranch = "33333333-3333-4333-8333-333333333333";

// The nullable fields are present as null here; another test erases them to show that absence is
// accepted too. The instants use the T form, one with Z and one with microseconds and an offset.
Json userObject() {
    return {
        {"id", kUser},
        {"pharmacyId", kPharmacy},
        {"displayName", "Mona"},
        {"usernameNormalized", "mona"},
        {"status", "ACTIVE"},
        {"emailNormalized", nullptr},
        {"createdAt", "2024-05-01T08:00:00Z"},
        {"updatedAt", "2024-05-02T08:00:00.123456+02:00"},
        {"lastLoginAt", nullptr},
        {"isOwner", true},
    };
}

// The values are deliberately uneven: latitude is an integer and longitude a fraction, since both
// must read as numbers, and the country code is padded and in lower case so that the currency
// lookup has to normalise it.
Json branchObject() {
    return {
        {"id", kBranch},
        {"pharmacyId", kPharmacy},
        {"code", "B1"},
        {"name", "Downtown"},
        {"locationType", "RETAIL_BRANCH"},
        {"status", "ACTIVE"},
        {"latitude", 30},
        {"longitude", 31.2},
        {"addressCountryCode", " eg "},
        {"extra", "kept"},
    };
}

TEST(UserIdentity, LoginReadsTokenAndUser) {
    const HumanLoginResponse login =
        HumanLoginResponse::fromJson({{"token", "secret"}, {"user", userObject()}, {"unread", 1}});
    EXPECT_EQ(login.token(), "secret");
    EXPECT_EQ(login.user().id(), kUser);
    EXPECT_EQ(login.user().pharmacyId(), kPharmacy);
    EXPECT_EQ(login.user().displayName(), "Mona");
    EXPECT_TRUE(login.user().isOwner());

    // Email and last login may be missing altogether, but isOwner may not: a user without it is
    // refused, so it is set to false here instead of erased.
    Json withoutOptional = userObject();
    withoutOptional.erase("emailNormalized");
    withoutOptional.erase("lastLoginAt");
    withoutOptional["isOwner"] = false;
    EXPECT_FALSE(HumanUser::fromJson(withoutOptional).isOwner());
}

TEST(UserIdentity, UserRefusals) {
    // A creation time with a space and a short offset is refused here, although a notification's
    // created_at accepts that form. isOwner has to be a real boolean; the text true is not
    // converted.
    const std::vector<test::NamedMutation> cases{
        {"id not a uuid", [](Json& u) { u["id"] = "user-1"; }, "Expected UUID id"},
        {"status missing", [](Json& u) { u.erase("status"); }, "Expected string status"},
        {"email a number", [](Json& u) { u["emailNormalized"] = 5; }, "Expected nullable string emailNormalized"},
        {"database form instant", [](Json& u) { u["createdAt"] = "2024-05-01 08:00:00+00"; },
         "Expected zoned protocol instant"},
        {"bad last login", [](Json& u) { u["lastLoginAt"] = "yesterday"; }, "Expected zoned protocol instant"},
        {"owner missing", [](Json& u) { u.erase("isOwner"); }, "Expected boolean isOwner"},
        {"owner as text", [](Json& u) { u["isOwner"] = "true"; }, "Expected boolean isOwner"},
    };
    for (const test::NamedMutation& c : cases) {
        Json user = userObject();
        c.mutate(user);
        EXPECT_EQ(formatRefusal([&] { HumanUser::fromJson(user); }), c.expected) << c.fault;
    }
    EXPECT_EQ(formatRefusal([] { HumanLoginResponse::fromJson({{"user", userObject()}}); }), "Expected string token");
    EXPECT_EQ(formatRefusal([] { HumanLoginResponse::fromJson({{"token", "t"}, {"user", nullptr}}); }),
              "Expected object user");
}

TEST(UserIdentity, SectionsKeepKnownKeysOnceInAnswerOrder) {
    // The unknown name is skipped without an error and the second reports is dropped, so four
    // entries become reports and inbox, in the order of their first appearance.
    const MySections sections = MySections::fromJson(
        {{"sections", {"reports", "no_such_section", "inbox", "reports"}}, {"isOwner", true}});
    EXPECT_EQ(sections.sections(), (std::vector<std::string>{"reports", "inbox"}));
    EXPECT_TRUE(sections.branches().empty());

    const MySections withBranches =
        MySections::fromJson({{"sections", Json::array()}, {"branches", Json::array({branchObject()})}});
    ASSERT_EQ(withBranches.branches().size(), 1u);
    EXPECT_EQ(withBranches.branches()[0].code(), "B1");
    // Null, an empty array and a missing key all mean no branches; an object in that place is
    // refused further down.
    EXPECT_TRUE(MySections::fromJson({{"sections", Json::array()}, {"branches", nullptr}}).branches().empty());
    EXPECT_TRUE(MySections::fromJson({{"sections", Json::array()}, {"branches", Json::array()}}).branches().empty());

    // An unknown name is skipped, but an element that is not a string refuses the whole answer.
    // Unlike branches, the sections key is required.
    EXPECT_EQ(formatRefusal([] { MySections::fromJson({{"sections", {"reports", 1}}}); }), "Expected section names");
    EXPECT_EQ(formatRefusal([] { MySections::fromJson({{"branches", Json::array()}}); }), "Expected section names");
    EXPECT_EQ(formatRefusal([] { MySections::fromJson({{"sections", "reports"}}); }), "Expected section names");
    EXPECT_EQ(formatRefusal([] { MySections::fromJson({{"sections", Json::array()}, {"branches", Json::object()}}); }),
              "Expected direct branch array");
}

TEST(UserIdentity, BranchKeepsCoordinatesAndWholeObject) {
    const OwnerBranch branch = OwnerBranch::fromJson(branchObject());
    EXPECT_EQ(branch.id(), kBranch);
    EXPECT_EQ(branch.name(), "Downtown");
    EXPECT_EQ(branch.locationType(), "RETAIL_BRANCH");
    EXPECT_EQ(branch.status(), "ACTIVE");
    // The integer 30 in the JSON reads back as the double 30.0.
    EXPECT_EQ(branch.latitude(), 30.0);
    EXPECT_EQ(branch.longitude(), 31.2);
    // object() keeps keys that have no getter, so data the class does not know is still reachable.
    EXPECT_EQ(branch.object().at("extra"), "kept");
    EXPECT_EQ(branch.currency(), "EGP");

    // A missing latitude and a null longitude both count as no value, so the pair is consistently
    // absent and the branch is accepted. Without a country code the branch has no currency of its
    // own, and EGP is not filled in at this level.
    Json noPlace = branchObject();
    noPlace.erase("latitude");
    noPlace["longitude"] = nullptr;
    noPlace.erase("addressCountryCode");
    const OwnerBranch unplaced = OwnerBranch::fromJson(noPlace);
    EXPECT_FALSE(unplaced.latitude());
    EXPECT_FALSE(unplaced.longitude());
    EXPECT_FALSE(unplaced.currency());
}

TEST(UserIdentity, BranchRefusals) {
    // Coordinates come as a pair: dropping longitude alone is refused even though each may be
    // absent. Neither numeric text nor a boolean passes as a number.
    const std::vector<test::NamedMutation> cases{
        {"pharmacy not a uuid", [](Json& b) { b["pharmacyId"] = "p"; }, "Expected UUID pharmacyId"},
        {"location missing", [](Json& b) { b.erase("locationType"); }, "Expected string locationType"},
        {"latitude as text", [](Json& b) { b["latitude"] = "30"; }, "Expected number latitude"},
        {"longitude as bool", [](Json& b) { b["longitude"] = true; }, "Expected number longitude"},
        {"latitude only", [](Json& b) { b.erase("longitude"); }, "Expected both latitude and longitude"},
    };
    for (const test::NamedMutation& c : cases) {
        Json branch = branchObject();
        c.mutate(branch);
        EXPECT_EQ(formatRefusal([&] { OwnerBranch::fromJson(branch); }), c.expected) << c.fault;
    }
    EXPECT_EQ(formatRefusal([] { OwnerBranch::decodeList(Json::array({branchObject(), 5})); }),
              "Expected branch object");
    // The first element is valid, so this shows that one bad branch refuses the whole list and the
    // good ones are not returned without it.
    Json bad = branchObject();
    bad["code"] = 1;
    EXPECT_EQ(formatRefusal([&] { OwnerBranch::decodeList(Json::array({branchObject(), bad})); }),
              "Expected string code");
}

TEST(UserIdentity, CurrencyOfCountry) {
    EXPECT_EQ(currencyOfCountry(" eg\t"), "EGP");
    EXPECT_EQ(currencyOfCountry("FR"), "EUR");
    EXPECT_EQ(currencyOfCountry("lb"), "LBP");
    // Trimming covers Unicode spaces as well, here a no-break space in front and an ideographic
    // space behind.
    EXPECT_EQ(currencyOfCountry("\u00A0Gb\u3000"), "GBP");
    // Letters outside ASCII whose upper case is ASCII: dotless i, long s.
    EXPECT_EQ(currencyOfCountry("\u0131q"), "IQD");
    EXPECT_EQ(currencyOfCountry("\u017Fa"), "SAR");
    // Full-width E and G look like the code but are not ASCII letters, and they are not folded
    // into them.
    EXPECT_FALSE(currencyOfCountry("\uFF25\uFF27"));
    // Spaces are removed at the ends, not inside. Wrong length, a two-letter code without a known
    // currency, a number and null give no currency either, and none of them throws.
    EXPECT_FALSE(currencyOfCountry("E G"));
    EXPECT_FALSE(currencyOfCountry(""));
    EXPECT_FALSE(currencyOfCountry("EGY"));
    EXPECT_FALSE(currencyOfCountry("CN"));
    EXPECT_FALSE(currencyOfCountry(818));
    EXPECT_FALSE(currencyOfCountry(nullptr));
}

TEST(UserIdentity, ThePharmacysCurrencyIsTheBranchsElseTheFirstKnownElseEgp) {
    // Makes a branch with the given id and country; nullopt erases the key, which leaves the
    // branch without a currency.
    const auto branch = [](const char* id, std::optional<const char*> country) {
        Json object = branchObject();
        object["id"] = id;
        if (country) {
            object["addressCountryCode"] = *country;
        } else {
            object.erase("addressCountryCode");
        }
        return OwnerBranch::fromJson(object);
    };
    const char* unplaced = "b1000000-0000-4000-8000-000000000001";
    const char* saudi = "b1000000-0000-4000-8000-000000000002";
    const char* emirati = "b1000000-0000-4000-8000-000000000003";
    // The order matters: the branch without a country comes first, so the fallback has to step
    // over it to reach SA before AE.
    const std::vector<OwnerBranch> branches{branch(unplaced, std::nullopt), branch(saudi, "SA"), branch(emirati, "AE")};
    EXPECT_EQ(pharmacyCurrency(branches, emirati), "AED") << "the branch's own";
    EXPECT_EQ(pharmacyCurrency(branches, unplaced), "SAR") << "the first branch whose country is known";
    EXPECT_EQ(pharmacyCurrency(branches), "SAR");
    // With no known country in the list the answer is EGP, so pharmacyCurrency yields a value
    // where a branch's own currency() may be empty.
    EXPECT_EQ(pharmacyCurrency({branch(unplaced, std::nullopt)}, unplaced), "EGP");
}

Json accountObject() {
    return {
        {"id", kUser},
        {"username", "mona"},
        {"displayName", "Mona"},
        {"status", "ACTIVE"},
        {"sections", {"reports", "unknown", "reports"}},
        {"branchIds", {kBranch}},
    };
}

// An account drops unknown section names as MySections does, but keeps repeats, so reports,
// unknown, reports becomes reports twice. A missing isOwner means false here, while HumanUser
// refuses it.
TEST(UserIdentity, AccountKeepsSectionRepeatsAndDefaultsOwner) {
    const UserAccount account = UserAccount::fromJson(accountObject());
    EXPECT_EQ(account.username(), "mona");
    EXPECT_EQ(account.displayName(), "Mona");
    EXPECT_FALSE(account.isOwner());
    EXPECT_TRUE(account.active());
    EXPECT_EQ(account.sections(), (std::vector<std::string>{"reports", "reports"}));
    EXPECT_EQ(account.branchIds(), (std::vector<std::string>{kBranch}));

    Json other = accountObject();
    // A textual isOwner counts as false and is not refused; the boolean true set further down is
    // what makes an owner. A null or missing branchIds reads as an empty list.
    other["isOwner"] = "true";
    other["status"] = "DISABLED";
    other["branchIds"] = nullptr;
    const UserAccount disabled = UserAccount::fromJson(other);
    EXPECT_FALSE(disabled.isOwner());
    EXPECT_FALSE(disabled.active());
    EXPECT_TRUE(disabled.branchIds().empty());

    other["isOwner"] = true;
    other.erase("branchIds");
    EXPECT_TRUE(UserAccount::fromJson(other).isOwner());
}

TEST(UserIdentity, AccountRefusals) {
    EXPECT_EQ(formatRefusal([] { UserAccount::decodeList(Json::object()); }), "Expected user accounts");
    EXPECT_EQ(formatRefusal([] { UserAccount::decodeList(Json::array({accountObject(), "x"})); }),
              "Expected a user account");
    Json noSections = accountObject();
    noSections.erase("sections");
    EXPECT_EQ(formatRefusal([&] { UserAccount::fromJson(noSections); }), "Expected section names");

    // Null is tolerated for branchIds, but a string, or an array holding a number, throws
    // TypeError. The test checks the exception type and not its text.
    for (const Json& branchIds : {Json("x"), Json::array({kBranch, 7})}) {
        Json account = accountObject();
        account["branchIds"] = branchIds;
        EXPECT_THROW(UserAccount::fromJson(account), TypeError) << branchIds;
    }
    // The same account twice stays two entries: decodeList does not merge by id.
    EXPECT_EQ(UserAccount::decodeList(Json::array({accountObject(), accountObject()})).size(), 2u);
}

}  // namespace
}  // namespace tovera
