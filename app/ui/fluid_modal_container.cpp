/*
 * Builds a card from a header, a scrolling body and an optional footer, and computes its size from
 * the screen it sits on. The constructor stores the parts that heightForWidth() later measures,
 * and sizeHint() combines the width rules with that height. A surrounding DialogRoute reads these
 * hints to place the card, and the close button completes that route.
 */
#include "ui/fluid_modal_container.h"

#include "core/controls/kestro_icon_button.h"
#include "core/theme/app_typography.h"
#include "core/theme/ui_scale_build_context.h"
#include "ui/route.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int closeIconSize = 22;
constexpr int closeButtonSize = 48;
constexpr int bodyPadding = 24;

// What a widget wants to be high at width, whether or not it wraps its text.
int preferredHeight(const QWidget* widget, int width)
{
    // Qt returns a negative height when a widget's height does not depend on its width; the size
    // hint then decides.
    const int height = widget->heightForWidth(width);
    return height >= 0 ? height : widget->sizeHint().height();
}

} // namespace

FluidModalContainer::FluidModalContainer(Parameters parameters, QWidget* parent)
    : QFrame(parent)
    , _wishedWidth(parameters.width)
{
    setObjectName(QStringLiteral("kestroModalCard"));
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    // An opacity of 12% becomes an alpha of 31 (30.6 rounded).
    shadow->setColor(QColor(0, 0, 0, qRound(0.12 * 255)));
    shadow->setOffset(0, 8);
    shadow->setBlurRadius(24);
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildHeader(parameters));
    // The body alone has a stretch factor, so it takes the height that the header and footer
    // leave.
    column->addWidget(_buildBody(parameters.child), 1);
    if (parameters.footer != nullptr) {
        column->addWidget(_buildFooter(parameters.footer));
    }
}

FluidModalContainer::WidthConstraint FluidModalContainer::widthFor(double wishedWidth, double screenWidth)
{
    // On a screen 1000 wide, a wish of 640 gives a width of 640 and a minimum of 320. On one 300
    // wide the same wish gives 282 and 270, so the card still fits.
    return {std::min(wishedWidth, 0.94 * screenWidth), std::min(320.0, 0.90 * screenWidth)};
}

double FluidModalContainer::maximumHeightFor(double screenHeight)
{
    return 0.88 * screenHeight;
}

QSize FluidModalContainer::sizeHint() const
{
    const WidthConstraint constraint = widthFor(_wishedWidth, _screenSize().width());
    // The minimum wins over a smaller wish: 200 on a screen 1000 wide becomes 320.
    const int width = qRound(std::max(constraint.width, constraint.minimumWidth));
    return {width, heightForWidth(width)};
}

QSize FluidModalContainer::minimumSizeHint() const
{
    const int minimumWidth = qRound(widthFor(_wishedWidth, _screenSize().width()).minimumWidth);
    // Only the header counts towards the minimum height, as the body can shrink and scroll.
    return {minimumWidth, preferredHeight(_header, minimumWidth)};
}

bool FluidModalContainer::hasHeightForWidth() const
{
    return true;
}

int FluidModalContainer::heightForWidth(int width) const
{
    const int frame = 2 * frameWidth();
    const int inner = width - frame;
    // Measures the scrolled content rather than the scroll area, whose own size hint Qt caps. On a
    // screen 800 high, parts that add up to 1000 give 704.
    int height = frame + preferredHeight(_header, inner) + preferredHeight(_bodyContent, inner);
    if (_footer != nullptr) {
        height += preferredHeight(_footer, inner);
    }
    // Past the maximum the body scrolls.
    return std::min(height, int(maximumHeightFor(_screenSize().height())));
}

bool FluidModalContainer::event(QEvent* event)
{
    // Polish arrives after construction and before the card is first shown, so the labels already
    // exist. A later style change sets the fonts again.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        _applyTypography();
    }
    return QFrame::event(event);
}

QWidget* FluidModalContainer::_buildHeader(const Parameters& parameters)
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("kestroModalHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 16, 20);
    row->setSpacing(0);
    if (parameters.leading != nullptr) {
        row->addWidget(parameters.leading, 0, Qt::AlignVCenter);
        row->addSpacing(12);
    }

    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    _title = new QLabel(parameters.title, header);
    _title->setObjectName(QStringLiteral("kestroModalTitle"));
    _title->setWordWrap(true);
    titles->addWidget(_title);
    if (parameters.subtitle.has_value()) {
        _subtitle = new QLabel(*parameters.subtitle, header);
        _subtitle->setObjectName(QStringLiteral("kestroModalSubtitle"));
        _subtitle->setWordWrap(true);
        _subtitle->setContentsMargins(0, 2, 0, 0);
        titles->addWidget(_subtitle);
    }
    row->addLayout(titles, 1);

    // Header actions take precedence: when they are given, no close button is made, whatever
    // showCloseButton says.
    if (parameters.headerActions != nullptr) {
        row->addWidget(parameters.headerActions, 0, Qt::AlignVCenter);
    } else if (parameters.showCloseButton) {
        _closeButton = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Close"), header);
        _closeButton->setObjectName(QStringLiteral("kestroModalClose"));
        _closeButton->setGlyphSize(closeIconSize);
        _closeButton->setFixedSize(closeButtonSize, closeButtonSize);
        connect(_closeButton, &QAbstractButton::clicked, this, &FluidModalContainer::_closeDialog);
        row->addWidget(_closeButton, 0, Qt::AlignVCenter);
    }
    _header = header;
    return header;
}

QWidget* FluidModalContainer::_buildBody(QWidget* child)
{
    _body = new QScrollArea(this);
    _body->setObjectName(QStringLiteral("kestroModalBody"));
    _body->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long text wraps instead of running out
    // sideways, where no scroll bar is offered.
    _body->setWidgetResizable(true);
    _body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ignoring the vertical hint lets the layout shrink the body below its content's height, which
    // is what makes it scroll.
    _body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    _bodyContent = new QWidget();
    _bodyContent->setObjectName(QStringLiteral("kestroModalBodyContent"));
    auto* column = new QVBoxLayout(_bodyContent);
    column->setContentsMargins(bodyPadding, bodyPadding, bodyPadding, bodyPadding);
    if (child != nullptr) {
        column->addWidget(child);
    }
    // The content's layout must be in place before this call, or Qt may not show the content. The
    // scroll area takes ownership here, which is why the content was created without a parent.
    _body->setWidget(_bodyContent);
    return _body;
}

QWidget* FluidModalContainer::_buildFooter(QWidget* footer)
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("kestroModalFooter"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 16, 24, 16);
    row->addWidget(footer);
    // Stays null when the card has no footer, and heightForWidth() then leaves it out.
    _footer = bar;
    return bar;
}

void FluidModalContainer::_applyTypography()
{
    const double scale = UiScaleBuildContext::textScale(this);
    _title->setFont(AppTypography::headlineMedium().withWeight(800).font(scale));
    if (_subtitle != nullptr) {
        _subtitle->setFont(AppTypography::bodySmall().font(scale));
    }
}

void FluidModalContainer::_closeDialog()
{
    // Completing without a value makes show() finish with none. A card outside a route ignores the
    // click.
    if (Route* route = Route::of(this)) {
        route->complete();
    }
}

QSize FluidModalContainer::_screenSize() const
{
    // Inside a dialog the parent is the route, so the card's limits follow the route's size.
    // Without a parent the display's available area is used, and failing that the card's own size.
    if (const QWidget* screen = parentWidget()) {
        return screen->size();
    }
    return this->screen() != nullptr ? this->screen()->availableSize() : size();
}
