// The start-up error window: the program's colours and control style, the reason in full, and OK closes it.
#include "app/app_color_schemes.h"
#include "app/app_style.h"
#include "app/theme_colors.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

class StartupErrorWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void showsReasonInOwnLookAndCloses()
    {
        ThemeColors colors([] { return false; });
        AppStyle style;
        QQmlApplicationEngine engine;
        const QString reason = QStringLiteral("the boxes in /home/u/Documents are in use by another running instance.");
        engine.setInitialProperties({{QStringLiteral("colors"), QVariant::fromValue(&colors)},
                                     {QStringLiteral("style"), QVariant::fromValue(&style)},
                                     {QStringLiteral("title_"), QStringLiteral("TORVIK MQTT Client cannot start")},
                                     {QStringLiteral("message"), reason},
                                     {QStringLiteral("okText"), QStringLiteral("OK")}});
        engine.load(QUrl(QStringLiteral("qrc:/Torvik/StartupErrorWindow.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QCOMPARE(QQuickStyle::name(), QStringLiteral("Material"));
        QCOMPARE(window->color(), lightAppScheme().surfaceContainerLow);
        auto *message = window->findChild<QQuickItem *>(QStringLiteral("startupErrorMessage"));
        QVERIFY(message);
        QCOMPARE(message->property("text").toString(), reason);
        const QImage frame = window->grabWindow();
        const QByteArray dir = qgetenv("TORVIK_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            frame.save(QString::fromLocal8Bit(dir) + QStringLiteral("/startup-error.png"));
        QCOMPARE(frame.pixelColor(4, 4), lightAppScheme().surfaceContainerLow);

        auto *ok = window->findChild<QQuickItem *>(QStringLiteral("startupErrorOk"));
        QVERIFY(ok);
        const QPointF centre = ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_VERIFY(!window->isVisible());
    }
};

QTEST_MAIN(StartupErrorWindowTest)
#include "test_startup_error_window.moc"
