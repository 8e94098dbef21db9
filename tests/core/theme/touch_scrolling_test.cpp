#include "core/theme/touch_scrolling.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Animation frames on demand: kinetic scrolling moves the content on
// animation frames, which the test steps instead of waiting for them.
class SteppedFrames : public QAnimationDriver {
public:
    SteppedFrames() { install(); }

    void step()
    {
        _elapsedMs += 16;
        advance();
    }

    qint64 elapsed() const override { return _elapsedMs; }

private:
    qint64 _elapsedMs = 0;
};

// A list taller than its scroll area, shown, as a touch screen shows it.
class TouchScrollingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TouchScrolling::installForApplication();
        auto* content = new QWidget();
        auto* column = new QVBoxLayout(content);
        for (int row = 0; row < 20; ++row) {
            auto* entry = new QPushButton(QStringLiteral("Row %1").arg(row), content);
            entry->setFixedHeight(60);
            column->addWidget(entry);
        }
        _first = content->findChild<QPushButton*>();
        _area.setWidget(content);
        _area.setWidgetResizable(true);
        _area.resize(240, 300);
        _area.show();
    }

    QWidget* viewport() { return _area.viewport(); }

    SteppedFrames _frames;
    // Ours to delete: the window system only keeps a pointer to it.
    const std::unique_ptr<QPointingDevice> _finger{QTest::createTouchDevice()};
    QScrollArea _area;
    QPushButton* _first = nullptr;
};

} // namespace

// The drag starts on a row: the row is not tapped by it.
TEST_F(TouchScrollingTest, AFingerDraggingTheContentScrollsIt)
{
    auto* row = qobject_cast<QPushButton*>(viewport()->childAt(120, 260));
    ASSERT_NE(row, nullptr);
    QSignalSpy clicks(row, &QPushButton::clicked);

    QTest::touchEvent(viewport(), _finger.get()).press(0, QPoint(120, 260), viewport());
    for (int y = 240; y >= 60; y -= 20) {
        QTest::touchEvent(viewport(), _finger.get()).move(0, QPoint(120, y), viewport());
        _frames.step();
    }
    EXPECT_GE(_area.verticalScrollBar()->value(), 150);
    QTest::touchEvent(viewport(), _finger.get()).release(0, QPoint(120, 60), viewport());

    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(row->isDown());
}

TEST_F(TouchScrollingTest, ATapStillReachesWhatTheListHolds)
{
    QSignalSpy clicks(_first, &QPushButton::clicked);
    const QPoint middle = _first->mapTo(viewport(), _first->rect().center());

    QTest::touchEvent(viewport(), _finger.get()).press(0, middle, viewport());
    QTest::touchEvent(viewport(), _finger.get()).release(0, middle, viewport());

    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(_area.verticalScrollBar()->value(), 0);
}
