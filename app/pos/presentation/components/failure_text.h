#pragma once

#include <QString>

#include <exception>

// What a cashier reads about a failure, by the rule of the screen that shows it.
namespace FailureText {

// The back end's message for a refused or failed request, else the
// exception's own text (the customer hub).
QString of(const std::exception& error);

// The exception's text form with every "Exception: " taken out; a refusal
// keeps its "ApiException [...]" form (the till screens).
QString withoutExceptionMarks(const std::exception& error);

} // namespace FailureText
