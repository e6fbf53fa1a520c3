/*
 * Turns a stored failure into one sentence for the screen. problemText rethrows the exception to
 * learn its type and hands the problem of a ProblemFailure to wordsOf, which goes from the most
 * specific source of words to the least. Failures of other types get the general kDidNotWork
 * sentence.
 */
#include "ui/problem_text.h"

#include "protocol/core/problem_details.h"

namespace tovera {
namespace {

const Words kDidNotWork = {"That did not work. Try again.", "لم يتم ذلك. حاول مرة أخرى."};

QString wordsOf(const ProblemDetails& problem, const ProblemTextWords& words) {
    if (problem.status() == 0) return ToveraLanguage::tr(words.unreachable);
    if (words.special) {
        // An empty optional falls through to the tables; one that holds a text ends the search,
        // even if that text is empty.
        if (std::optional<QString> text = words.special(problem)) return *text;
    }
    if (const std::optional<std::string> refusal = problem.refusal()) {
        // A code the table lacks does not end the search: the status table is still tried.
        if (const auto found = words.codes.find(*refusal); found != words.codes.end()) {
            return ToveraLanguage::tr(found->second);
        }
    }
    if (const auto found = words.statuses.find(problem.status()); found != words.statuses.end()) {
        return ToveraLanguage::tr(found->second);
    }
    if (words.serverWords) return QString::fromStdString(problem.detail());
    return ToveraLanguage::tr(kDidNotWork);
}

}  // namespace

Words serviceUnreachableWords() {
    return {QStringLiteral("Tovera cannot be reached. Check the internet and try again."),
            QStringLiteral("تعذر الوصول إلى توفيرا. تحقق من الإنترنت وحاول مرة أخرى.")};
}

QString problemText(const std::exception_ptr& failure, const ProblemTextWords& words) {
    // std::rethrow_exception needs a non-null pointer, so the case of no failure has to leave
    // first.
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& thrown) {
        return wordsOf(thrown.problem(), words);
    } catch (...) {
        return ToveraLanguage::tr(kDidNotWork);
    }
}

QString otherWords() { return ToveraLanguage::tr("Other", "أخرى"); }

}  // namespace tovera
