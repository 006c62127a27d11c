/*
 * Wraps one SQLite connection and its prepared statements, turning failures in preparing, stepping
 * and exec() into exceptions. Database::open() creates or upgrades the tables before anyone else
 * can hold the connection, and reports its own failures through a null pointer and an error text.
 * Afterwards callers take lock(), prepare, bind, then step or run. The lock must also cover
 * reading changes(), because that count belongs to the connection and not to a statement. The
 * mutex is not recursive, so a holder must not lock again.
 */
#include "store/database.hpp"

#include <stdexcept>

namespace vx {

namespace {

// Runs on each open, which is why everything here is IF NOT EXISTS. That leaves an existing table
// as it is, so a column added here also needs an ALTER TABLE step in open().
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY, email TEXT UNIQUE NOT NULL, name TEXT NOT NULL DEFAULT '',
  password_hash TEXT, plan TEXT NOT NULL DEFAULT 'free', created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS auth_sessions(
  token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS login_codes(
  email TEXT PRIMARY KEY, code_hash TEXT NOT NULL, expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0,
  tries_reset_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS tickets(
  ticket_hash TEXT PRIMARY KEY, provider TEXT NOT NULL, email TEXT NOT NULL, expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS approvals(
  state TEXT PRIMARY KEY, kind TEXT NOT NULL, status TEXT NOT NULL, email TEXT, error TEXT,
  created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS gateway_keys(
  user_id INTEGER PRIMARY KEY, key_hash TEXT UNIQUE NOT NULL, key_sealed TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS provider_keys(
  id TEXT PRIMARY KEY, user_id INTEGER NOT NULL, provider TEXT NOT NULL, label TEXT NOT NULL, base_url TEXT NOT NULL,
  key_sealed TEXT NOT NULL, masked TEXT NOT NULL, status TEXT NOT NULL, verify_state TEXT NOT NULL,
  verify_detail TEXT NOT NULL, models_json TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS calls(
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, model TEXT NOT NULL, provider TEXT NOT NULL,
  started_at INTEGER NOT NULL, input_tokens INTEGER NOT NULL, cached_tokens INTEGER NOT NULL,
  output_tokens INTEGER NOT NULL, reasoning_tokens INTEGER NOT NULL, cost_micro_usd INTEGER NOT NULL,
  latency_ms INTEGER NOT NULL, ttft_ms INTEGER NOT NULL, status INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS calls_by_time ON calls(started_at);
CREATE TABLE IF NOT EXISTS app_sessions(
  id TEXT PRIMARY KEY, user_id INTEGER NOT NULL, title TEXT NOT NULL, created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS app_messages(
  id TEXT PRIMARY KEY, session_id TEXT NOT NULL, seq INTEGER NOT NULL, role TEXT NOT NULL, text TEXT NOT NULL,
  model TEXT NOT NULL, tokens INTEGER NOT NULL, created_at INTEGER NOT NULL);
)sql";

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // On failure SQLite sets stmt_ to null, so nothing is left to finalize when the constructor
    // throws and the destructor doesn't run.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Parameter positions start at 1, while the column numbers of the getters start at 0.
Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}
Statement& Statement::bind(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
    return *this;
}
Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string may be gone
    // before step() runs. A view with a null data pointer binds NULL, not an empty string.
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}
Statement& Statement::bind_null(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Anything but a row or the end lands here, including constraint violations and a database
    // still busy after the timeout.
    throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::int_at(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::double_at(int column) const { return sqlite3_column_double(stmt_, column); }
bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::string Statement::text_at(int column) const {
    // The text is fetched before its byte count because fetching may convert the value, and the
    // count must describe the converted form. NULL becomes an empty string.
    const auto* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::unique_ptr<Database> Database::open(const std::filesystem::path& file, std::string* error) {
    sqlite3* raw = nullptr;
    if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. Its message has to be
        // copied before the close, and closing a null handle does nothing.
        if (error) *error = raw ? sqlite3_errmsg(raw) : "cannot open database";
        sqlite3_close(raw);
        return nullptr;
    }
    // Ownership starts before the setup statements, so the connection is closed when one of them
    // throws.
    std::unique_ptr<Database> db(new Database(raw));
    try {
        // WAL lets other connections read during a write; the busy timeout makes a statement wait
        // up to 5 seconds for another connection's lock before failing.
        db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA busy_timeout=5000;");
        db->exec(kSchema);
        // Data folders from before the try window have no column for it; 0 means "window over".
        if (!db->prepare("SELECT 1 FROM pragma_table_info('login_codes') WHERE name = 'tries_reset_at'").step())
            db->exec("ALTER TABLE login_codes ADD COLUMN tries_reset_at INTEGER NOT NULL DEFAULT 0");
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    return db;
}

// Statements must be destroyed first: sqlite3_close refuses to close a connection that still has
// unfinalized ones.
Database::~Database() { sqlite3_close(db_); }

void Database::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed and thrown.
        std::string text = message ? message : "sqlite exec failed";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

}  // namespace vx
