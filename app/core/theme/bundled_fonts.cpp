#include "core/theme/bundled_fonts.h"

#include <QDebug>
#include <QFont>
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

// Families that carry the whole Arabic script with Urdu's own letters, the
// compact UI cuts first (their lines fit the height of Outfit's).
const QStringList urduFamilies{
    QStringLiteral("Noto Sans Arabic UI"),
    QStringLiteral("Noto Naskh Arabic UI"),
    QStringLiteral("Noto Sans Arabic"),
    QStringLiteral("Noto Naskh Arabic"),
};

// Outfit draws Latin text only. Text a cashier types in the restaurant's own
// script (an Urdu note or name) is drawn from a family that has all of that
// script, named for Outfit ahead of the system's own fallbacks: those are
// chosen glyph by glyph, so one word mixed two families and lost the joins
// between its letters, and italic text took the system sans's oblique face,
// which has no Arabic letters at all and drew boxes.
void addScriptFallbacks(const QString& family)
{
    QStringList installed;
    for (const QString& fallback : urduFamilies) {
        if (QFontDatabase::hasFamily(fallback)) {
            installed.append(fallback);
        }
    }
    if (installed.isEmpty()) {
        qWarning().noquote() << QStringLiteral(
            "⚠️ [BundledFonts]: No font for Urdu is installed; text in Urdu may show as boxes.");
        return;
    }
    QFont::insertSubstitutions(family, installed);
}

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
    static const QString family = [] {
        const QString registered = registerOutfit();
        if (!registered.isEmpty()) {
            addScriptFallbacks(registered);
        }
        return registered;
    }();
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
