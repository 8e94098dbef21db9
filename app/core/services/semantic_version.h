#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// A version number "major.minor.patch" with an optional "+build". A pre-release
// part ("-beta.1") is read past and not kept.
struct SemanticVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    std::optional<qint64> build;

    // Absent when text is not a version ("1.2", "1.2.x", "", "v").
    static std::optional<SemanticVersion> tryParse(const QString& text);

    // Negative, zero or positive. The build decides only when both have one, so
    // 1.2.3 and 1.2.3+7 share a place in the order without being equal.
    int compareTo(const SemanticVersion& other) const;
    bool operator<(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const = default;

    // "<major>.<minor>.<patch>" and "+<build>" when there is one.
    QString toString() const;
};

size_t qHash(const SemanticVersion& version, size_t seed = 0);
