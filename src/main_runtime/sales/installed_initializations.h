#pragma once

#include <memory>
#include <set>
#include <string>

namespace tovera {

class MainStoreScope;
class SqliteConnection;

// The pharmacy products the installed checkpoint's item initializations set
// up at the scope's branch. Only those three members are read, where the rows
// are stored, and the answer is held while the installed rows stay put.
std::shared_ptr<const std::set<std::string>> installedInitializedProducts(SqliteConnection& db,
                                                                          const MainStoreScope& scope);

}  // namespace tovera
