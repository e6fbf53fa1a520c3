#pragma once

#include <QString>

#include <vector>

namespace tovera::test {

class SeededBackOffice;

// The pages of the user-account workspace that open on their own location, as the seeded back office fills
// them: each section but accounting, which has its workspace, then the pages under the sections.
std::vector<QString> userAccountRoutes();

// The pages of the accounting workspace, as the seeded books fill them: each section, the pages under them,
// the seeded records' own pages (its books hold entries and bills), each report and each settings tab.
std::vector<QString> accountingRoutes(SeededBackOffice& office);

}  // namespace tovera::test
