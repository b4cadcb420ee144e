// Results that carry a readable reason when a step fails. The caller decides
// what the user sees; nothing here shows or logs anything.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace trellan {

struct Error {
    std::string message;
};

// Success, or an Error with its reason.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}

    static Status failure(std::string message) { return Status(Error{std::move(message)}); }

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return error_->message; }

private:
    std::optional<Error> error_;
};

// A value, or an Error with its reason.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& message() const { return std::get<Error>(state_).message; }
    Status status() const { return ok() ? Status() : Status(std::get<Error>(state_)); }

private:
    std::variant<T, Error> state_;
};

} // namespace trellan
