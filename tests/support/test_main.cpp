#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Widget tests never open a real window; CTest sets this too, a plain run may not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KestroTests"));
    QApplication::setApplicationName(QStringLiteral("kestro_pos_tests"));
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // A case's end may answer work from the event loop (a route destroyed
    // with its navigator answers its caller with none), which the next case's
    // loop would run: after the last case, nothing else would, and the work
    // would wait for ever.
    QCoreApplication::sendPostedEvents();
    return status;
}
