#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

class EasedSelection;
class KestroSpinner;

// A tappable pill that picks or filters (a category, a reason, a float preset,
// the till and orders shortcuts, a printer's transport): an optional icon, the
// label and an optional count or short badge text in a small pill after it. Selection is the owner's: a tap emits
// clicked() and the owner calls setSelected. At least 44 high.
//
// Its tone (a colour role, the accent unless set) marks it: selected and
// tinted, the chip takes a tint of the tone, a border of it two wide and a
// heavier label; selected and filled, a fill of the tone with black or white
// text, whichever reads better. A chip tinted while idle wears a light tint
// of its tone (a warning, a suggestion) before it is ever selected. Outlined in
// its tone, a chip wears the tone in both states and eases between them:
// idle, the surface with a faint outline of the tone, a secondary label and a
// faint badge; selected, a tint of the tone, its outline and a stronger badge.
class KestroChip : public QAbstractButton {
    Q_OBJECT

public:
    enum class SelectedLook { tinted, filled, outlinedInTone };

    static constexpr int minimumHeight = 44;

    explicit KestroChip(const QString& text, QWidget* parent = nullptr);

    void setIconName(QString iconName);
    // An icon after the label (a drop-down arrow, say).
    void setTrailingIconName(QString iconName);
    // Absent: no count pill.
    void setCount(std::optional<int> count);
    // A short text in the count's pill ("Port 9100"); empty: no pill.
    void setBadge(const QString& badge);
    void setTone(KestroColorRole tone);
    void setSelectedLook(SelectedLook look);
    void setTintedWhenIdle(bool isTinted);
    // Selected and tinted, the label takes the tone too (where a screen asks for
    // it); otherwise it keeps the text colour, which reads on every tint.
    void setLabelTakesTone(bool takesTone);
    bool isSelected() const;
    void setSelected(bool isSelected);
    // A spinner in the icon's place; taps are ignored meanwhile.
    bool isBusy() const;
    void setBusy(bool isBusy);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void busyChanged(bool isBusy);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Look {
        QColor fill;
        QColor border;
        double borderWidth;
        QColor label;
        QColor icon;
        QColor countFill;
        QColor countText;
    };

    Look _look() const;
    Look _outlinedInToneLook(const KestroColorsExtension& colors) const;
    QFont _labelFont() const;
    QFont _countFont() const;
    int _leadingWidth() const;
    int _countWidth() const;
    int _trailingWidth() const;

    QString _iconName;
    QString _trailingIconName;
    // The count or badge text; empty: no pill.
    QString _pillText;
    KestroColorRole _tone = &KestroColorsExtension::accent;
    SelectedLook _selectedLook = SelectedLook::tinted;
    bool _isTintedWhenIdle = false;
    bool _labelTakesTone = false;
    KestroSpinner* _spinner;
    // Only where the look eases: most chips never animate.
    EasedSelection* _easedSelection = nullptr;
};
