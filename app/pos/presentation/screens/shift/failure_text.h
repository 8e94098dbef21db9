#pragma once

#include <QString>

#include <exception>

// A failure as the till screens show it: its text with every "Exception: "
// taken out (a refusal keeps its "ApiException [...]" form).
QString failureText(const std::exception& error);
