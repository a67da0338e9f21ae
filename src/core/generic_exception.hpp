#pragma once
// The engine's exception: one message text. Nothing inside the engine catches it; the
// command boundary reports it as a fatal error.
#include <string>
#include <utility>

namespace tavro::ex {

class GenericException {
  public:
    explicit GenericException(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }

  private:
    std::string message_;
};

}  // namespace tavro::ex
