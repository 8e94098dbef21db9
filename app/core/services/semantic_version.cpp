/*
 * Parses version texts into numbers, orders them and writes them back. Parsing peels off the
 * optional parts first and then needs three readable numbers; a failure there yields no value
 * rather than an error.
 */
#include "core/services/semantic_version.h"

#include "core/utils/json_read.h"

#include <QHashFunctions>
#include <QStringList>

// For " v1.4.2-beta.1+7 " the spaces and the v go first, then the build 7 is taken, the text is
// cut at the hyphen to "1.4.2", and the three numbers are read.
std::optional<SemanticVersion> SemanticVersion::tryParse(const QString& text)
{
    QString rest = text.trimmed();
    if (rest.isEmpty()) {
        return std::nullopt;
    }
    if (rest.startsWith(u'v') || rest.startsWith(u'V')) {
        rest = rest.mid(1).trimmed();
    }

    SemanticVersion version;
    // The build is taken before the pre-release cut, which would otherwise drop it. An unreadable
    // build is left absent without rejecting the version.
    if (rest.contains(u'+')) {
        const QStringList pieces = rest.split(u'+');
        version.build = JsonRead::parseDecimalInteger(pieces[1].trimmed());
        rest = pieces[0];
    }
    const qsizetype preRelease = rest.indexOf(u'-');
    if (preRelease >= 0) {
        rest.truncate(preRelease);
    }

    const QStringList numbers = rest.split(u'.');
    if (numbers.size() < 3) {
        return std::nullopt;
    }
    const auto major = JsonRead::parseDecimalInteger(numbers[0]);
    const auto minor = JsonRead::parseDecimalInteger(numbers[1]);
    const auto patch = JsonRead::parseDecimalInteger(numbers[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

// The first differing number decides: 1.10.0 is above 1.9.5, as 10 and 9 compare as numbers, not
// text.
int SemanticVersion::compareTo(const SemanticVersion& other) const
{
    const auto order = [](qint64 left, qint64 right) { return left < right ? -1 : (left > right ? 1 : 0); };
    if (const int byMajor = order(major, other.major); byMajor != 0) {
        return byMajor;
    }
    if (const int byMinor = order(minor, other.minor); byMinor != 0) {
        return byMinor;
    }
    if (const int byPatch = order(patch, other.patch); byPatch != 0) {
        return byPatch;
    }
    return build && other.build ? order(*build, *other.build) : 0;
}

bool SemanticVersion::operator<(const SemanticVersion& other) const
{
    return compareTo(other) < 0;
}

QString SemanticVersion::toString() const
{
    QString text = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    if (build) {
        text += QStringLiteral("+%1").arg(*build);
    }
    return text;
}

// Hashes the build's presence as well as its value, so 1.2.3 and 1.2.3+0, which are unequal, feed
// different input to the hash.
size_t qHash(const SemanticVersion& version, size_t seed)
{
    return qHashMulti(seed, version.major, version.minor, version.patch, version.build.has_value(),
                      version.build.value_or(0));
}
