#pragma once

#include <QString>

#include <optional>

// The outcome of one reachability test of a printer.
struct PingResult {
    bool isSuccess = false; // the printer answered
    std::optional<qint64> latencyMs;
    std::optional<QString> error; // why it failed

    static PingResult success(qint64 latencyMs);
    static PingResult failure(const QString& error, std::optional<qint64> latencyMs = std::nullopt);

    // "Connected (<latency>ms)" or "Failed: <error>".
    QString toString() const;

    bool operator==(const PingResult&) const = default;
};
