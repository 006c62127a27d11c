#pragma once
// The one result type of every fallible path in the host. The error is a code the page decides
// by, the text shown to the user unchanged, and what the code's reader needs beside it (a
// CommandError at the bridge: {code, message, detail}).
#include <string>
#include <utility>
#include <variant>

namespace corvane {

/// The code of a failure nothing decides on: the page shows its text and that is all.
inline constexpr const char* kFailed = "FAILED";

struct Error {
    /// Stable, upper snake case ("SKILL_EXISTS", "CURLE_COULDNT_CONNECT").
    std::string code;
    std::string message;
    /// The code's own datum (SKILL_EXISTS: the file that is there), or empty.
    std::string detail;
};

inline Error fail(std::string message) { return Error{kFailed, std::move(message), {}}; }
inline Error fail(std::string code, std::string message, std::string detail = {}) {
    return Error{std::move(code), std::move(message), std::move(detail)};
}

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    /// The failure's text.
    const std::string& error() const { return std::get<1>(state_).message; }
    const Error& failure() const { return std::get<1>(state_); }
    Error take_error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, Error> state_;
};

struct Unit {};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_.message; }
    const Error& failure() const { return error_; }
    Error take_error() && { return std::move(error_); }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace corvane

// Propagates a failure to the caller, in standard C++ (no statement expressions, so MSVC builds
// it too): `CORVANE_TRY(auto paths, engine_paths(folders));` declares `paths` from the value.
#define CORVANE_TRY_CONCAT_(a, b) a##b
#define CORVANE_TRY_NAME_(line) CORVANE_TRY_CONCAT_(corvane_try_result_, line)
// NOLINTBEGIN(bugprone-macro-parentheses): the first argument is a declaration
#define CORVANE_TRY(declaration, expr)                                                                 \
    auto CORVANE_TRY_NAME_(__LINE__) = (expr);                                                         \
    if (!CORVANE_TRY_NAME_(__LINE__).ok()) return std::move(CORVANE_TRY_NAME_(__LINE__)).take_error(); \
    declaration = std::move(CORVANE_TRY_NAME_(__LINE__)).value()
// NOLINTEND(bugprone-macro-parentheses)
#define CORVANE_TRY_VOID(expr)                                                             \
    do {                                                                                   \
        auto corvane_try_result_ = (expr);                                                 \
        if (!corvane_try_result_.ok()) return std::move(corvane_try_result_).take_error(); \
    } while (0)
