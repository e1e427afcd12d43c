#pragma once
// What a grammar rule gives back: its value, or the ParseError it failed with.
//
// Rules return through many levels on every success, and fail rarely (in
// ordinary text a failure is a backtracking point, or the one error of the
// parse), so the error is held out of line, in a box of its own: a result is
// the value and one pointer, cheap to move up the levels, and a failure pays
// one allocation. The interface is the part of std::expected the rules use:
// built from a value or from std::unexpected(ParseError), tested by bool or
// has_value(), read by *, -> and error().

#include <concepts>
#include <expected>
#include <memory>
#include <type_traits>
#include <utility>

#include "support/internal_failure.hpp"
#include "support/parse_error.hpp"

namespace qm {

namespace rule_result_detail {

// The error box of a failed result: copying a result copies its error.
class ErrorBox {
 public:
  ErrorBox() noexcept = default;
  explicit ErrorBox(ParseError&& e) : error_(std::make_unique<ParseError>(std::move(e))) {}
  ErrorBox(const ErrorBox& other) : error_(other.error_ ? std::make_unique<ParseError>(*other.error_) : nullptr) {}
  ErrorBox(ErrorBox&&) noexcept = default;
  ErrorBox& operator=(const ErrorBox& other) {
    if (this != &other) error_ = other.error_ ? std::make_unique<ParseError>(*other.error_) : nullptr;
    return *this;
  }
  ErrorBox& operator=(ErrorBox&&) noexcept = default;
  ~ErrorBox() = default;

  bool failed() const noexcept { return error_ != nullptr; }
  ParseError& get() const {
    if (!error_) [[unlikely]] internal_failure("the error of a rule result that holds a value");
    return *error_;
  }

 private:
  std::unique_ptr<ParseError> error_;
};

}  // namespace rule_result_detail

template <class T>
class PResult {
  static_assert(std::is_default_constructible_v<T>, "a failed result holds a default value beside its error");

 public:
  PResult() = default;
  // A value, or anything a T is built from (a node pointer converts to its base).
  template <class U = T>
    requires(std::constructible_from<T, U &&> && !std::same_as<std::remove_cvref_t<U>, PResult> &&
             !std::same_as<std::remove_cvref_t<U>, std::unexpected<ParseError>>)
  PResult(U&& value) : value_(std::forward<U>(value)) {}
  PResult(std::unexpected<ParseError>&& e) : error_(std::move(e.error())) {}
  PResult(const std::unexpected<ParseError>& e) : error_(ParseError(e.error())) {}

  bool has_value() const noexcept { return !error_.failed(); }
  explicit operator bool() const noexcept { return has_value(); }

  T& operator*() & noexcept { return value_; }
  const T& operator*() const& noexcept { return value_; }
  T&& operator*() && noexcept { return std::move(value_); }
  T* operator->() noexcept { return &value_; }
  const T* operator->() const noexcept { return &value_; }

  ParseError& error() & { return error_.get(); }
  const ParseError& error() const& { return error_.get(); }
  ParseError&& error() && { return std::move(error_.get()); }

 private:
  T value_{};
  rule_result_detail::ErrorBox error_;
};

// A rule that gives no value: success, or its error.
template <>
class PResult<void> {
 public:
  PResult() = default;
  PResult(std::unexpected<ParseError>&& e) : error_(std::move(e.error())) {}
  PResult(const std::unexpected<ParseError>& e) : error_(ParseError(e.error())) {}

  bool has_value() const noexcept { return !error_.failed(); }
  explicit operator bool() const noexcept { return has_value(); }

  ParseError& error() & { return error_.get(); }
  const ParseError& error() const& { return error_.get(); }
  ParseError&& error() && { return std::move(error_.get()); }

 private:
  rule_result_detail::ErrorBox error_;
};

}  // namespace qm
