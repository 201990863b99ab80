/*
 * Throws EAssertionFailed whose message is the given text, or a default when it is empty, followed
 * by the condition in parentheses.
 */
#include "core/base/Errors.h"

namespace kelvix {

void ThrowAssertion(const char* condition, const char* text)
{
    std::string message = (text != nullptr && *text != '\0') ? std::string(text) : std::string("Assertion failed");
    message += " (";
    message += condition;
    message += ")";
    throw EAssertionFailed(message);
}

}  // namespace kelvix
