#pragma once

#include "core/theme/kestro_badge_variant.h"

#include <QIcon>
#include <QString>
#include <QWidget>

// The small pill that labels a state ("OPEN TILL", "Pending"). As wide as its
// text; given less room, the text ends in an ellipsis on one line.
class KestroBadge : public QWidget {
    Q_OBJECT

public:
    explicit KestroBadge(QString text, KestroBadgeVariant variant = KestroBadgeVariant::neutral,
                         QWidget* parent = nullptr);

    QString text() const;
    void setText(QString text);
    // A null icon shows none.
    void setIcon(QIcon icon);
    KestroBadgeVariant variant() const;
    void setVariant(KestroBadgeVariant variant);

    // The text as drawn in the current width (elided when too narrow).
    QString visibleText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Colors {
        QColor foreground;
        QColor background;
        QColor border;
    };

    Colors _colors() const;
    QFont _font() const;
    int _leadingWidth() const;
    int _textHeight() const;

    QString _text;
    QIcon _icon;
    KestroBadgeVariant _variant;
};
