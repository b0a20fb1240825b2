// The library file's layout and the steps that bring an older file up to date.
// The version is PRAGMA user_version: 0 for a new, empty file.
#pragma once

#include "library/sqlite_db.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace padloom {

struct Migration {
    int version; // user_version once applied
    std::string_view sql;
};

// Every step this program knows, oldest first.
std::span<const Migration> library_migrations();

enum class SchemaState { UpToDate, Newer };

// Applies the steps the file lacks, each in one transaction. Before a step
// changes an existing library, a copy of it is kept beside it as
// "<file>.before-vN". A file from a newer program is left unchanged.
tl::expected<SchemaState, std::string> migrate_library(sqlite::Database& db,
                                                       const std::filesystem::path& path,
                                                       std::span<const Migration> migrations);

std::filesystem::path before_migration_path(const std::filesystem::path& path, int version);

} // namespace padloom
