#pragma once

#include "ui/dialog_route.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QScrollArea;
class KestroIconButton;

// The card every back-office dialog and sheet sits in: a header with title,
// optional subtitle, leading control and actions (or a close button), a body that
// scrolls when the card meets its maximum height, and an optional footer bar.
// Its size follows the screen it is shown on (the widget it is placed in).
class FluidModalContainer : public QFrame {
    Q_OBJECT

public:
    struct Parameters {
        QString title;
        std::optional<QString> subtitle;
        // The widgets below become the card's children.
        QWidget* leading = nullptr;
        // Shown at the right end of the header, in place of the close button.
        QWidget* headerActions = nullptr;
        QWidget* child = nullptr;
        QWidget* footer = nullptr;
        double width = 640;
        bool showCloseButton = true;
    };

    // The card's width rules for a screen of screenWidth.
    struct WidthConstraint {
        double width;
        double minimumWidth;
    };

    explicit FluidModalContainer(Parameters parameters, QWidget* parent = nullptr);

    static WidthConstraint widthFor(double wishedWidth, double screenWidth);
    static double maximumHeightFor(double screenHeight);

    // Opens content (a FluidModalContainer, in practice) as a modal dialog over
    // context's window and completes with the value it is closed with, or none
    // when it is dismissed (barrier, close button). The dialog owns content.
    template <typename T>
    static QCoro::Task<std::optional<T>> show(QWidget* context, QWidget* content, bool barrierDismissible = true,
                                              QColor barrierColor = QColor::fromRgba(0x8A000000))
    {
        return showDialog<T>(context, content,
                             DialogOptions{.barrierDismissible = barrierDismissible, .barrierColor = barrierColor});
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    QWidget* _buildHeader(const Parameters& parameters);
    QWidget* _buildBody(QWidget* child);
    QWidget* _buildFooter(QWidget* footer);
    void _applyTypography();
    void _closeDialog();
    QSize _screenSize() const;

    double _wishedWidth;
    QWidget* _header = nullptr;
    QLabel* _title = nullptr;
    QLabel* _subtitle = nullptr;
    KestroIconButton* _closeButton = nullptr;
    QScrollArea* _body = nullptr;
    QWidget* _bodyContent = nullptr;
    QWidget* _footer = nullptr;
};
