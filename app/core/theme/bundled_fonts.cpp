#include "core/theme/bundled_fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QStringList>

namespace {

// Regular first: its family is the one reported for the whole set.
const QStringList outfitFiles{
    QStringLiteral(":/fonts/Outfit-Regular.ttf"),   QStringLiteral(":/fonts/Outfit-Medium.ttf"),
    QStringLiteral(":/fonts/Outfit-SemiBold.ttf"),  QStringLiteral(":/fonts/Outfit-Bold.ttf"),
    QStringLiteral(":/fonts/Outfit-ExtraBold.ttf"),
};

QString registerOutfit()
{
    QString family;
    for (const QString& file : outfitFiles) {
        const int id = BundledFonts::addFromResource(file);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            qWarning().noquote() << QStringLiteral(
                                        "⚠️ [BundledFonts]: Could not load %1; text falls back to the system sans.")
                                        .arg(file);
        } else if (family.isEmpty()) {
            family = families.first();
        }
    }
    return family;
}

} // namespace

QString BundledFonts::outfitFamily()
{
    // The font database needs the application object; before it exists nothing is
    // registered and a later call tries again.
    if (QGuiApplication::instance() == nullptr) {
        return {};
    }
    static const QString family = registerOutfit();
    return family;
}

int BundledFonts::addFromResource(const QString& resourcePath)
{
    // The font database keeps the last font registered for a family and style.
    // Filled with the system's fonts only after ours, it would draw the icons
    // from the system's WOFF2 copy, which the font engine decompresses at first
    // use (about 10 ms on the first screen); filled first, it draws from ours.
    static const bool systemFontsListed = !QFontDatabase::families().isEmpty();
    Q_UNUSED(systemFontsListed);
    const QByteArray bytes = QResource(resourcePath).uncompressedData();
    return bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
}
