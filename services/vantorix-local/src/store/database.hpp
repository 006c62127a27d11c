#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

/// One prepared statement; values are bound by position, never spliced into SQL.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind_null(int index);

    /// True while a row is available.
    bool step();
    /// Runs to completion; for statements without result rows.
    void run();

    std::int64_t int_at(int column) const;
    double double_at(int column) const;
    std::string text_at(int column) const;
    bool is_null(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

/// The service's SQLite file. One connection, serialised by `lock()`.
class Database {
public:
    static std::unique_ptr<Database> open(const std::filesystem::path& file, std::string* error);
    ~Database();

    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }
    Statement prepare(std::string_view sql) { return Statement(db_, sql); }
    void exec(const char* sql);
    std::int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
    int changes() const { return sqlite3_changes(db_); }

private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_;
    std::mutex mutex_;
};

}  // namespace vx
