#include "core/utils/uuid_generator.h"

#include "support/qstring_printer.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(UuidGenerator, GivesDistinctVersion4KeysInLowerCaseHex)
{
    const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    QSet<QChar> variantDigits;
    for (int i = 0; i < 2000; ++i) {
        const QString key = UuidGenerator::v4();
        ASSERT_TRUE(shape.match(key).hasMatch()) << key.toStdString();
        seen.insert(key);
        variantDigits.insert(key.at(19));
    }
    EXPECT_EQ(seen.size(), 2000);
    // Only the two fixed bits of the variant byte are set; the rest stay random.
    EXPECT_EQ(variantDigits.size(), 4);
}
