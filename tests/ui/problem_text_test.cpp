/*
 * Checks the sentence that problemText gives for a stored exception. The table fixes the order: no
 * failure gives empty text, a failure that is no problem gives the general sentence, and status 0
 * gives the unreachable one. After that come the screen's special function, its words for the
 * code, its words for the status, the server's detail and at last the general sentence. A second
 * test repeats the main steps in Arabic.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "ui/look_fixture.h"
#include "ui/problem_text.h"

namespace tovera {
namespace {

// Builds the pointer without throwing. The body is passed both parsed and as raw text, and a
// status of 0 serves as a request that got no answer.
std::exception_ptr problem(int status, Json body = Json::object()) {
    return std::make_exception_ptr(ProblemFailure(ProblemDetails::fromJson(status, body, body.dump())));
}

const QString kDidNotWork = "That did not work. Try again.";
const QString kUnreachable = "Tovera cannot be reached. Check the internet and try again.";

ProblemTextWords screenWords() {
    ProblemTextWords words;
    words.codes = {{"DUPLICATE_NAME", {"That name is taken.", "الاسم مستخدم."}}};
    words.statuses = {{409, {"Someone changed it.", "غيّره شخص آخر."}}};
    return words;
}

class ProblemTextTest : public test::LookTest {};

TEST_F(ProblemTextTest, FollowsTheOrderOfPrecedence) {
    ProblemTextWords special = screenWords();
    // Returning nullopt passes the choice on: a 409 with DUPLICATE_NAME goes past this function to
    // the words for its code, while a 422 with the same code stops here.
    special.special = [](const ProblemDetails& problem) -> std::optional<QString> {
        if (problem.status() == 422) return QString("Special words");
        return std::nullopt;
    };
    ProblemTextWords quiet = screenWords();
    quiet.serverWords = false;
    struct Row {
        const char* name;
        std::exception_ptr failure;
        ProblemTextWords words;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"no failure", nullptr, screenWords(), ""},
        {"not a problem", std::make_exception_ptr(FormatException("bad")), screenWords(), kDidNotWork},
        {"state error", std::make_exception_ptr(StateError("No active Count")), screenWords(), kDidNotWork},
        {"no answer beats a code", problem(0, {{"code", "DUPLICATE_NAME"}}), special, kUnreachable},
        {"special", problem(422, {{"code", "DUPLICATE_NAME"}}), special, "Special words"},
        {"special says nothing", problem(409, {{"code", "DUPLICATE_NAME"}}), special, "That name is taken."},
        {"code over status", problem(409, {{"code", "DUPLICATE_NAME"}}), screenWords(), "That name is taken."},
        {"unknown code, known status", problem(409, {{"code", "OTHER"}}), screenWords(), "Someone changed it."},
        {"server words", problem(500, {{"detail", "Database unavailable"}}), screenWords(), "Database unavailable"},
        {"fallback detail", problem(502), screenWords(), "Request failed (HTTP 502)"},
        {"server words off", problem(500, {{"detail", "Database unavailable"}}), quiet, kDidNotWork},
    };
    for (const Row& row : rows) EXPECT_EQ(problemText(row.failure, row.words), row.expected) << row.name;
}

TEST_F(ProblemTextTest, ArabicPicksTheArabicWordsButKeepsTheServersDetail) {
    show("ar", false);
    EXPECT_EQ(problemText(problem(409, {{"code", "DUPLICATE_NAME"}}), screenWords()), "الاسم مستخدم.");
    EXPECT_EQ(problemText(problem(0)), "تعذر الوصول إلى توفيرا. تحقق من الإنترنت وحاول مرة أخرى.");
    EXPECT_EQ(problemText(std::make_exception_ptr(StateError("x"))), "لم يتم ذلك. حاول مرة أخرى.");
    EXPECT_EQ(problemText(problem(500, {{"detail", "Database unavailable"}})), "Database unavailable");
    EXPECT_EQ(otherWords(), "أخرى");
    // otherWords() takes no language, so this second call shows that the answer follows a switch
    // and is not kept from the first call.
    show("en", false);
    EXPECT_EQ(otherWords(), "Other");
}

}  // namespace
}  // namespace tovera
