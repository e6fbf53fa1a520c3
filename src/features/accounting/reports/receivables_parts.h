#pragma once

#include <QString>

#include <string>

namespace tovera::accounting {

// The text between left-to-right isolates, so that "31–60" keeps its order in Arabic.
QString ltr(const QString& text);
// "/accounting/reports/customer-statement?contact=<id>", the id encoded as a query value.
QString statementPath(const std::string& contactId);
// A server explanation as it arrived: isolated on an Arabic page.
QString serverText(const QString& text);
// A server explanation made readable: its ISO days in English words, its
// four-decimal amounts as two-decimal amounts, isolated on an Arabic page.
QString serverLine(const std::string& text);

}  // namespace tovera::accounting
