#pragma once

#include <QString>

#include <exception>

namespace FailureText {

// What a cashier reads about a failure: the back end's message for a refused
// or failed request, else the exception's own text.
QString of(const std::exception& error);

} // namespace FailureText
