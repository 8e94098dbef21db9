#include "core/theme/app_icons.h"

#include "core/theme/bundled_fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

#include <algorithm>

namespace {

const QString fontFile = QStringLiteral(":/icons/MaterialIcons-Regular.ttf");

QString registerIconFont()
{
    const int id = BundledFonts::addFromResource(fontFile);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) {
        qWarning().noquote()
            << QStringLiteral("⚠️ [AppIcons]: Could not load %1; icons draw nothing.").arg(fontFile);
        return {};
    }
    return families.first();
}

QFont iconFont(int pixelSize)
{
    QFont font(AppIcons::fontFamily());
    font.setPixelSize(std::max(1, pixelSize));
    // Without this, a name the icon font cannot shape would be drawn as letters
    // taken from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

bool shapesToOneGlyph(const QString& name)
{
    if (name.isEmpty() || AppIcons::fontFamily().isEmpty()) {
        return false;
    }
    QTextLayout layout(name, iconFont(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        glyphs += run.glyphIndexes();
    }
    // Glyph 0 is the font's "missing" box.
    return glyphs.size() == 1 && glyphs.first() != 0;
}

// The colour an icon without one of its own is drawn in: the foreground of the
// application's palette, muted while disabled.
QColor themeForeground(QIcon::Mode mode)
{
    const QPalette palette = QGuiApplication::palette();
    return palette.color(mode == QIcon::Disabled ? QPalette::PlaceholderText : QPalette::WindowText);
}

// Draws the icon in a pixmap of the size asked for: a fixed colour looks the
// same in every mode and state (controls tint it themselves); without one the
// theme's foreground is read at each drawing.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(QString name, std::optional<QColor> color)
        : _name(std::move(name))
        , _color(std::move(color))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Q_UNUSED(state);
        AppIcons::paint(*painter, rect, _name, _color.value_or(themeForeground(mode)));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // `size` is already in device pixels here.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        Q_UNUSED(scale);
        return pixmap(size, mode, state);
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(_name, _color); }
    QString key() const override { return QStringLiteral("AppIcons"); }

private:
    QString _name;
    std::optional<QColor> _color;
};

} // namespace

QString AppIcons::fontFamily()
{
    // The font database needs the application object; before it exists nothing is
    // registered and a later call tries again.
    if (QGuiApplication::instance() == nullptr) {
        return {};
    }
    static const QString family = registerIconFont();
    return family;
}

bool AppIcons::hasIcon(const QString& name)
{
    static QHash<QString, bool> known;
    const auto found = known.constFind(name);
    if (found != known.constEnd()) {
        return *found;
    }
    const bool isIcon = shapesToOneGlyph(name);
    if (!isIcon) {
        qWarning().noquote() << QStringLiteral("⚠️ [AppIcons]: The icon font has no icon named \"%1\".").arg(name);
    }
    known.insert(name, isIcon);
    return isIcon;
}

QIcon AppIcons::icon(const QString& name, std::optional<QColor> color)
{
    hasIcon(name);
    return QIcon(new GlyphIconEngine(name, std::move(color)));
}

void AppIcons::paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color)
{
    if (!hasIcon(name)) {
        return;
    }
    // The font draws each icon on its whole em square: a font of the box's
    // size, centred, fills the box.
    const qreal size = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(qRound(size)));
    painter.setPen(color);
    painter.drawText(square, Qt::AlignCenter, name);
    painter.restore();
}
