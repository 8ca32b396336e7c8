// The outcome of an operation that can refuse outside input at the edge of the host (a file
// that is not what it should be, a name that cannot be written): success, or one line that
// says why. Broken invariants are asserts and DOS run-time errors are exceptions; neither
// is a refusal.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace host {

// Why an operation refused, as one line without a trailing full stop or line end.
struct Refusal {
  std::string message;
};

inline Refusal Refuse(std::string message) {
  assert(!message.empty());
  return Refusal{std::move(message)};
}

// Success, or a refusal.
class [[nodiscard]] Status {
 public:
  Status() = default;                                        // success
  Status(Refusal refusal) : refusal_(std::move(refusal)) {}  // NOLINT: converts on purpose

  bool Ok() const { return !refusal_.has_value(); }
  explicit operator bool() const { return Ok(); }
  // The refusal's line; empty on success.
  const std::string& Message() const {
    static const std::string none;
    return refusal_ ? refusal_->message : none;
  }

 private:
  std::optional<Refusal> refusal_;
};

// A value, or a refusal.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}            // NOLINT: converts on purpose
  Result(Refusal refusal) : state_(std::move(refusal)) {}  // NOLINT: converts on purpose
  Result(Status status) : state_(Refusal{status.Message()}) { assert(!status.Ok()); }  // NOLINT

  bool Ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return Ok(); }
  const std::string& Message() const {
    static const std::string none;
    return Ok() ? none : std::get<Refusal>(state_).message;
  }
  // The refusal alone, for a caller that passes it on.
  Status AsStatus() const { return Ok() ? Status() : Status(std::get<Refusal>(state_)); }

  T& Value() & {
    assert(Ok());
    return std::get<T>(state_);
  }
  const T& Value() const& {
    assert(Ok());
    return std::get<T>(state_);
  }
  T&& Value() && {
    assert(Ok());
    return std::get<T>(std::move(state_));
  }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

 private:
  std::variant<T, Refusal> state_;
};

}  // namespace host
