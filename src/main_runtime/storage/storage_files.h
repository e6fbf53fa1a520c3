#pragma once

#include <QString>

#include <string>

#include "protocol/core/failures.h"

namespace tovera {

// A file or folder of the Main database could not be created, moved or deleted.
TOVERA_FAILURE_TYPE(StorageFileError, ToveraFailure);

// Small file-system steps of the Main database, each failing with
// StorageFileError instead of answering false.
namespace storage_files {

bool exists(const QString& path);
// Creates the folder with every missing parent.
void makeFolders(const QString& folder);
// Deletes the file when it exists.
void removeIfExists(const QString& file);
// Renames `from` to `to`, replacing `to` in one step when it exists.
void replace(const QString& from, const QString& to);
// Puts `text` in place of `file` in one step: a new file beside it renamed
// over it, synced first when `sync`, so a crash leaves the old text or the new.
void replaceWhole(const QString& file, const std::string& text, bool sync);
// Renames `from` to `to`; fails rather than replace an existing `to`.
void moveTo(const QString& from, const QString& to);
// Whether the folder holds nothing at all, hidden entries included.
bool isEmptyFolder(const QString& folder);
// Deletes an empty folder (that folder only).
void removeEmptyFolder(const QString& folder);
// The current UTC time as 14 digits, year to second: the name of a set-aside folder.
QString utcStamp();
// Creates a new folder named `stamp` in `parent` (with every missing parent) and
// answers its path; when that name is taken, `stamp` followed by "-2", "-3", ...
QString makeStampFolder(const QString& parent, const QString& stamp);

}  // namespace storage_files
}  // namespace tovera
