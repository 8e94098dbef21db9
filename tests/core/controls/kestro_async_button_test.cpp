#include "core/controls/kestro_async_button.h"

#include "core/controls/controls_fixture.h"
#include "core/services/log_capture.h"
#include "core/theme/kestro_colors_extension.h"

#include <QHBoxLayout>
#include <QPointer>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The button's actions: named coroutines taking their inputs as parameters.
QCoro::Task<> countAfter(const Clock* clock, int* runs, std::chrono::milliseconds delay)
{
    co_await clock->sleep(delay);
    ++*runs;
}

QCoro::Task<> failAfter(const Clock* clock, int* runs, std::chrono::milliseconds delay)
{
    co_await clock->sleep(delay);
    ++*runs;
    throw std::runtime_error("printer jammed");
}

QColor blend(const QColor& top, double opacity, const QColor& bottom)
{
    const auto channel = [opacity](int over, int under) { return qRound(over * opacity + under * (1 - opacity)); };
    return QColor(channel(top.red(), bottom.red()), channel(top.green(), bottom.green()),
                  channel(top.blue(), bottom.blue()));
}

} // namespace

class KestroAsyncButtonTest : public test::ControlsFixture {
protected:
    KestroAsyncButton* button(const QString& label = QStringLiteral("Settle Order"))
    {
        auto* created = new KestroAsyncButton(label, &_window);
        created->setIcon(QIcon(QPixmap(18, 18)));
        created->move(20, 20);
        created->resize(created->sizeHint());
        created->show();
        return created;
    }

    // A point on the pill's face beside the content.
    static QColor face(KestroAsyncButton* button)
    {
        return pixel(button, QPoint(14, KestroAsyncButton::fixedHeight / 2));
    }

    const KestroColorsExtension _colors = KestroColorsExtension::light();
};

TEST_F(KestroAsyncButtonTest, HeightStaysFixedWhileTheContentWidthFollowsTheTextScale)
{
    KestroAsyncButton* settle = button();
    int previousWidth = 0;
    for (const UiScale scale : UiScale::values()) {
        applyTheme(AppTheme::light(), scale);
        EXPECT_EQ(settle->sizeHint().height(), 52) << scale.toString().toStdString();
        EXPECT_GT(settle->sizeHint().width(), previousWidth) << scale.toString().toStdString();
        previousWidth = settle->sizeHint().width();
    }
    EXPECT_EQ(settle->height(), 52);
}

TEST_F(KestroAsyncButtonTest, ExpandedFillsItsRowAndShrinksItsLabelToFit)
{
    auto* row = new QWidget(&_window);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* wide = new KestroAsyncButton(QStringLiteral("Close shift and print Z-report"), row);
    wide->setExpanded(true);
    layout->addWidget(wide);
    row->setGeometry(0, 100, 600, 52);
    row->show();
    EXPECT_EQ(wide->width(), 600);

    row->setGeometry(0, 100, 120, 52);
    EXPECT_EQ(wide->width(), 120);
    EXPECT_LT(wide->minimumSizeHint().width(), wide->sizeHint().width());
}

TEST_F(KestroAsyncButtonTest, TwoQuickTapsRunTheActionOnce)
{
    KestroAsyncButton* settle = button();
    int runs = 0;
    settle->setOnPressed([this, &runs] { return countAfter(&_clock, &runs, 600ms); });

    tap(settle);
    EXPECT_TRUE(settle->isBusy());
    tap(settle);
    _clock.advance(600ms);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(settle->isBusy());

    tap(settle);
    _clock.advance(600ms);
    EXPECT_EQ(runs, 2);
}

TEST_F(KestroAsyncButtonTest, LoadingShowsTheSpinnerDimsTheFaceAndIgnoresTaps)
{
    KestroAsyncButton* settle = button();
    int runs = 0;
    settle->setOnPressed([this, &runs] { return countAfter(&_clock, &runs, 1ms); });
    const QColor idle = face(settle);
    EXPECT_TRUE(isClose(idle, _colors.accent)) << idle.name().toStdString();

    settle->setLoading(true);
    finishAnimations(); // the face fades
    EXPECT_TRUE(settle->isBusy());
    const QColor dimmed = face(settle);
    const QColor expected = blend(_colors.accent, 0.65, _colors.background);
    EXPECT_TRUE(isClose(dimmed, expected)) << dimmed.name().toStdString() << " vs " << expected.name().toStdString();

    tap(settle);
    _clock.advance(1s);
    EXPECT_EQ(runs, 0);

    settle->setLoading(false);
    finishAnimations();
    EXPECT_TRUE(isClose(face(settle), _colors.accent));
}

TEST_F(KestroAsyncButtonTest, WithoutAnActionItKeepsItsColoursAndIgnoresTaps)
{
    KestroAsyncButton* idle = button();
    tap(idle);
    EXPECT_FALSE(idle->isBusy());
    finishAnimations();
    EXPECT_TRUE(isClose(face(idle), _colors.accent));
}

TEST_F(KestroAsyncButtonTest, AFailingActionResetsTheButtonAndIsLoggedNotThrown)
{
    KestroAsyncButton* settle = button();
    int runs = 0;
    settle->setOnPressed([this, &runs] { return failAfter(&_clock, &runs, 2s); });
    const test::LogCapture log;

    tap(settle);
    EXPECT_TRUE(settle->isBusy());
    _clock.advance(2s);
    finishAnimations();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(settle->isBusy());
    EXPECT_TRUE(isClose(face(settle), _colors.accent));
    EXPECT_EQ(log.linesContaining(QStringLiteral("⚠️ [KestroAsyncButton]: printer jammed")).size(), 1);

    tap(settle);
    _clock.advance(2s);
    EXPECT_EQ(runs, 2);
}

TEST_F(KestroAsyncButtonTest, AButtonClosedWhileItsActionRunsIsLeftAlone)
{
    QPointer<KestroAsyncButton> settle = button();
    int runs = 0;
    settle->setOnPressed([this, &runs] { return countAfter(&_clock, &runs, 400ms); });
    tap(settle);
    delete settle.data();
    _clock.advance(400ms);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(settle.isNull());
}

TEST_F(KestroAsyncButtonTest, VariantsPaintTheirColours)
{
    const struct {
        KestroButtonVariant variant;
        QColor face;
    } cases[] = {
        {KestroButtonVariant::primary, _colors.accent},     {KestroButtonVariant::success, _colors.success},
        {KestroButtonVariant::warning, _colors.warning},    {KestroButtonVariant::danger, _colors.danger},
        {KestroButtonVariant::outline, _colors.background},
    };
    KestroAsyncButton* action = button();
    for (const auto& testCase : cases) {
        action->setVariant(testCase.variant);
        const QColor painted = face(action);
        EXPECT_TRUE(isClose(painted, testCase.face))
            << toString(testCase.variant).toStdString() << " " << painted.name().toStdString();
    }
}
