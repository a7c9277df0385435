#pragma once
// Errors are values. A Result<T> carries either a value or an Error; Status is a Result without a
// value. An Error has a message to show the operator and a code for callers that act on the kind
// of failure: each area names its codes in an enum of its own (ScanFailure, MoveStatus, libcurl's
// CURLcode), stored here as a number; 0 means "not classified".
//
// Asking a failed Result for its value is a programming error and stops the program with the
// error's message (also in release builds), never undefined behaviour.
#include <QString>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace vemo {

struct Error {
    Error(QString text) : message(std::move(text)) {}
    Error(int errorCode, QString text) : code(errorCode), message(std::move(text)) {}
    template <typename Code>
        requires std::is_enum_v<Code>
    Error(Code errorCode, QString text) : code(static_cast<int>(errorCode)), message(std::move(text))
    {
    }

    template <typename Code>
        requires std::is_enum_v<Code>
    bool is(Code c) const
    {
        return code == static_cast<int>(c);
    }
    template <typename Code>
        requires std::is_enum_v<Code>
    Code codeAs() const
    {
        return static_cast<Code>(code);
    }

    int code = 0;
    QString message;
};

namespace detail {
[[noreturn]] void valueOfFailedResult(const Error& error);
}

template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    const T& value() const&
    {
        check();
        return *value_;
    }
    T& value() &
    {
        check();
        return *value_;
    }
    T&& value() &&
    {
        check();
        return std::move(*value_);
    }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    const T& operator*() const { return value(); }

    // The failure; an empty, unclassified error when the Result holds a value.
    const Error& error() const { return error_; }
    const QString& message() const { return error_.message; }
    int code() const { return error_.code; }

private:
    void check() const
    {
        if (!value_)
            detail::valueOfFailedResult(error_);
    }

    std::optional<T> value_;
    Error error_{QString()};
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }
    const QString& message() const { return error_.message; }
    int code() const { return error_.code; }

private:
    bool failed_ = false;
    Error error_{QString()};
};

using Status = Result<void>;

}  // namespace vemo
