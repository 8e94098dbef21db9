#pragma once

#include <QColor>
#include <QFont>
#include <QMap>
#include <QString>

#include <optional>

// One text style of the register: what a label needs to draw its text. Properties
// left absent keep the toolkit's defaults.
struct TextStyle {
    QString fontFamily;
    double fontSize = 14;
    int fontWeight = 400;
    std::optional<double> letterSpacing;
    // Absent: the colour of the surrounding text.
    std::optional<QColor> color;
    // OpenType features by tag, e.g. {"tnum", 1}.
    QMap<QString, int> fontFeatures;
    bool isItalic = false;

    // The style's font with its size multiplied by textScale. Qt 6.4 has no way to
    // ask a QFont for OpenType features, so fontFeatures do not reach the font.
    QFont font(double textScale = 1.0) const;

    TextStyle withWeight(int weight) const;
    TextStyle italic() const;
    TextStyle withColor(std::optional<QColor> newColor) const;

    bool operator==(const TextStyle&) const = default;
};
