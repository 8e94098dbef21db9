/*
 * Builds the pairing page and keeps it in line with its controller. The constructor makes the
 * controller, lays out a top bar over a scrolling body with the card, then connects changed to
 * _render, which writes the state into the widgets. The button and the password field both end in
 * _signIn, which passes the raw texts to the controller and calls the paired callback if the
 * screen is still there. Whether the password is hidden is kept in the screen itself, not in the
 * controller's state.
 */
#include "pos/presentation/screens/auth/tenant_sign_in_screen.h"

#include "core/config/app_env.h"
#include "core/controls/app_version_text.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/services/app_version_service.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/components/brand_mark.h"
#include "pos/presentation/components/error_box.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int cardMaxWidth = 440;
constexpr int cardMinWidth = 360;
constexpr int pagePadding = 24;

QWidget* topBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(pagePadding, 16, pagePadding, 16);
    row->addWidget(new BrandMark(28, bar));
    row->addWidget(new ThemedLabel(QStringLiteral("KESTRO POS"), AppTypography::titleSmall(),
                                   &KestroColorsExtension::textPrimary, bar));
    row->addStretch();
    return bar;
}

} // namespace

TenantSignInScreen::TenantSignInScreen(AuthNotifier& auth, AppVersionService& versions, QString prefilledSubdomain,
                                       std::function<void(QWidget* screen)> onPaired, QWidget* parent)
    : QWidget(parent)
    , _controller(new TenantSignInController(auth, this))
    , _onPaired(std::move(onPaired))
{
    setObjectName(QStringLiteral("tenantSignInScreen"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(topBar(this));

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    // Together with the stretch after the version text, this centres the content vertically when
    // the page is taller than it needs.
    column->addStretch();
    // Centred in a row of its own rather than by alignment: the page then asks
    // the card's height for the card's own width, not the page's, and its
    // wrapped introduction never leaves the fields short.
    auto* cardRow = new QHBoxLayout();
    cardRow->addStretch();
    // _buildCard also assigns the field, button and error box members, so it has to run before the
    // prefill and the first _render below.
    cardRow->addWidget(_buildCard());
    cardRow->addStretch();
    column->addLayout(cardRow);
    auto* version = new AppVersionText(QStringLiteral("v"), versions.getCurrentVersionString(), body);
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addStretch();
    // Only the body scrolls: stretch 1 gives it the height the top bar leaves.
    page->addWidget(pageScrollArea(body, this), 1);

    _subdomain->setText(prefilledSubdomain);
    connect(_controller, &NotifierBase::changed, this, [this] { _render(_controller->state()); });
    // The signal reports changes only, so the first state is drawn by hand; it may already be busy
    // or carry an error from auth.
    _render(_controller->state());
}

QWidget* TenantSignInScreen::_buildCard()
{
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("pairingCard"));
    card->setMaximumWidth(cardMaxWidth);
    card->setMinimumWidth(cardMinWidth);
    // The card may take more width than its hint, but the bounds above hold it between 360 and
    // 440.
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(14);

    auto* title = new ThemedLabel(QStringLiteral("Pair POS Terminal"), AppTypography::headlineMedium(),
                                  &KestroColorsExtension::textPrimary, card);
    column->addWidget(title);
    auto* intro = new ThemedLabel(QStringLiteral("Sign in with your restaurant account to activate this register."),
                                  AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, card);
    intro->setWordWrap(true);
    column->addWidget(intro);

    _errorBox = new ErrorBox(card);
    _errorBox->setObjectName(QStringLiteral("pairingError"));
    column->addWidget(_errorBox);

    _subdomain = _buildField("subdomainField", QStringLiteral("Restaurant Subdomain"), QStringLiteral("e.g. ostravin"),
                             QStringLiteral("domain"));
    auto* domainSuffix = new QLabel(QLatin1Char('.') + AppEnv::baseDomain(), _subdomain);
    domainSuffix->setObjectName(QStringLiteral("subdomainSuffix"));
    // The field leaves the room after a suffix to it: a button brings its own, text does not.
    domainSuffix->setContentsMargins(0, 0, 14, 0);
    _subdomain->setSuffix(domainSuffix);
    column->addWidget(_subdomain);

    _login = _buildField("loginField", QStringLiteral("Email or Phone Number"),
                         QStringLiteral("03001234567 or owner@restaurant.com"), QStringLiteral("alternate_email"));
    column->addWidget(_login);

    _password = _buildField("passwordField", QStringLiteral("Password"), QStringLiteral("Enter your password"),
                            QStringLiteral("lock"));
    _showPassword =
        new KestroIconButton(QStringLiteral("visibility_off"), QStringLiteral("Show or hide the password"), _password);
    _showPassword->setObjectName(QStringLiteral("showPasswordButton"));
    connect(_showPassword, &QAbstractButton::clicked, this, &TenantSignInScreen::_togglePasswordShown);
    _password->setSuffix(_showPassword);
    // Submitting from the password field starts the same attempt as the button. A signal handler
    // cannot await, so the task runs detached under this name; the controller turns down a second
    // attempt while one is busy.
    connect(_password, &KestroTextField::submitted, this,
            [this] { runDetached(_signIn(), QStringLiteral("TenantSignInScreen")); });
    column->addWidget(_password);

    _pairButton = new KestroAsyncButton(QStringLiteral("Pair Register"), card);
    _pairButton->setObjectName(QStringLiteral("pairRegisterButton"));
    _pairButton->setIcon(AppIcons::icon(QStringLiteral("login")));
    _pairButton->setExpanded(true);
    _pairButton->setOnPressed([this] { return _signIn(); });
    column->addWidget(_pairButton);
    return card;
}

KestroTextField* TenantSignInScreen::_buildField(const char* objectName, const QString& label, const QString& hint,
                                                 const QString& icon)
{
    // The screen is a first parent only; adding the field to the card's layout moves it under the
    // card.
    auto* field = new KestroTextField(this);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setLabel(label);
    field->setHint(hint);
    field->setPrefixIcon(AppIcons::icon(icon));
    return field;
}

void TenantSignInScreen::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // The colour is looked up at each paint, so no copy of it has to be kept up to date here.
    QPainter(this).fillRect(rect(), KestroColorsBuildContext::colors(this).background);
}

// Sets each value from the state rather than from the previous look, so repeated calls give the
// same result. The card must be built first.
void TenantSignInScreen::_render(const TenantSignInState& state)
{
    _errorBox->setMessage(state.errorMessage.value_or(QString()));
    _subdomain->setErrorText(state.subdomainError);
    _login->setErrorText(state.loginError);
    _password->setErrorText(state.passwordError);
    // Locked while busy so the texts on show stay those of the running attempt.
    for (KestroTextField* field : {_subdomain, _login, _password}) {
        field->setEnabled(!state.isBusy);
    }
    _showPassword->setEnabled(!state.isBusy);
    // Comes from the screen's own flag. The icon shows the present mode, so a hidden password goes
    // with visibility_off.
    _password->setObscureText(_isPasswordHidden);
    _showPassword->setIconName(_isPasswordHidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
    _pairButton->setLoading(state.isBusy);
}

void TenantSignInScreen::_togglePasswordShown()
{
    _isPasswordHidden = !_isPasswordHidden;
    // The flag is outside the controller's state, so no changed signal comes and the redraw is
    // called here.
    _render(_controller->state());
}

QCoro::Task<> TenantSignInScreen::_signIn()
{
    // Taken before the wait because the screen can be destroyed while the sign-in runs.
    const QPointer<TenantSignInScreen> self(this);
    const bool paired = co_await _controller->signIn(_subdomain->text(), _login->text(), _password->text());
    // The order matters: the mounted check comes before _onPaired, a member that must not be read
    // once the screen is gone.
    if (paired && Route::isMounted(self) && _onPaired) {
        _onPaired(self);
    }
}
