// The main window on a screen with two surface pixels per window unit.
#include <QApplication>

#include "tests/support/TempDatabase.h"
#include "tests/timer/test_window_support.h"

using namespace windowtest;

class HiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void automaticScaleFollowsTheSurface();
};

void HiDpiTest::automaticScaleFollowsTheSurface()
{
    Environment env;
    testsupport::TempDatabase db;
    QVERIFY(db.Ok());
    QCOMPARE(timer::SelectInitialDevelopment(), 1);
    Environment::OpenWindow();
    QWidget* window = timer::MainWindowWidget();
    QCOMPARE(window->devicePixelRatioF(), 2.0);
    QCOMPARE(timer::DetectBackingScale(), 2.0);
    QCOMPARE(timer::UiScale, 2.0);
    QCOMPARE(timer::ScaledTextFont->pixelSize(), 24);
    QCOMPARE(timer::CountdownFont->pixelSize(), 144);

    // The picture is drawn in surface pixels: the layout is twice as large in them, and looks
    // as it does on an ordinary screen.
    const QImage image = window->grab().toImage();
    image.save(ArtifactsDir() + QStringLiteral("/hidpi_window.png"));
    QCOMPARE(image.size(), QSize(1800, 1360));
    QCOMPARE(image.pixel(70, 400), qRgb(34, 37, 43));    // panel from (60, 200)
    QCOMPARE(image.pixel(70, 190), qRgb(22, 24, 28));
    QCOMPARE(image.pixel(70, 680), qRgb(60, 65, 75));    // selected row from 654
    QCOMPARE(image.pixel(70, 730), qRgb(22, 24, 28));

    // A wanted scale ignores the surface.
    storage::UiScaleSetting = 1.5;
    timer::UpdateUiScale();
    QCOMPARE(timer::UiScale, 1.5);
}

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_hidpi.moc"
