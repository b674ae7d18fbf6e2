// Start-up pieces: window options from the stored geometry, and the build information lines.
#include "app/window_options.h"
#include "utils/build_info.h"

#include <QTest>
#include <QTimeZone>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void windowOptions_data()
    {
        QTest::addColumn<bool>("savePos");
        QTest::addColumn<bool>("saveSize");
        QTest::addColumn<QVariantList>("xywh"); // invalid QVariant = absent
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QVariant>("position");

        const QVariant none;
        QTest::newRow("nothing stored") << true << true << QVariantList{none, none, none, none} << QSizeF(1280, 800)
                                        << true << none;
        QTest::newRow("size flag without height") << false << true << QVariantList{none, none, 900.0, none}
                                                  << QSizeF(1280, 800) << true << none;
        QTest::newRow("size stored") << false << true << QVariantList{none, none, 900.0, 600.0} << QSizeF(900, 600)
                                     << true << none;
        QTest::newRow("flags off") << false << false << QVariantList{10.0, 20.0, 900.0, 600.0} << QSizeF(1280, 800)
                                   << true << none;
        QTest::newRow("position stored") << true << false << QVariantList{10.0, 20.0, none, none}
                                         << QSizeF(1280, 800) << false << QVariant(QPointF(10, 20));
        QTest::newRow("position with only x") << true << false << QVariantList{10.0, none, none, none}
                                              << QSizeF(1280, 800) << true << none;
    }

    void windowOptions()
    {
        QFETCH(bool, savePos);
        QFETCH(bool, saveSize);
        QFETCH(QVariantList, xywh);
        QFETCH(QSizeF, size);
        QFETCH(bool, centre);
        QFETCH(QVariant, position);

        auto opt = [](const QVariant &v) { return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt; };
        const StoredWindowGeometry stored{savePos, saveSize, opt(xywh[0]), opt(xywh[1]), opt(xywh[2]), opt(xywh[3])};
        const WindowOptions options = windowOptionsFor(stored, QStringLiteral("T"));
        QCOMPARE(options.size, size);
        QCOMPARE(options.centre, centre);
        QCOMPARE(options.title, QStringLiteral("T"));
        QCOMPARE(options.position.has_value(), position.isValid());
        if (position.isValid())
            QCOMPARE(*options.position, position.toPointF());
    }

    void versionAndBuildTimeLines()
    {
        BuildInfo info;
        info.version = QStringLiteral("1.0.0");
        info.buildNumber = QStringLiteral("5");
        QCOMPARE(info.versionLine(), QStringLiteral("v1.0.0 (build 5)"));
        QCOMPARE(info.title(), QStringLiteral("TORVIK MQTT Client v1.0.0 (build 5)"));
        QCOMPARE(info.buildTimeLine(), QString());

        BuildInfo empty;
        QCOMPARE(empty.versionLine(), QStringLiteral("v (build )"));

        info.buildTime = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::LocalTime);
        QCOMPARE(info.buildTimeLine(), QStringLiteral("2024-12-31 23:59:59"));

        info.buildTime = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 2), Qt::LocalTime);
        QCOMPARE(info.buildTimeLine(), QStringLiteral("2025-03-07 09:05:02"));
    }

    void buildTimeInUtcIsShownInLocalTime()
    {
        // Run in a zone far from UTC so that the conversion is visible.
        qputenv("TZ", "Asia/Kathmandu"); // UTC+05:45
        tzset();
        BuildInfo info;
        info.buildTime = QDateTime(QDate(2025, 1, 1), QTime(22, 30, 0), QTimeZone::utc());
        QCOMPARE(info.buildTimeLine(), QStringLiteral("2025-01-02 04:15:00"));
        qunsetenv("TZ");
        tzset();
    }

    void loadedBuildInfoHasVersionAndExecutableTime()
    {
        const BuildInfo info = loadBuildInfo();
        QCOMPARE(info.appName, QStringLiteral("TORVIK MQTT Client"));
        QCOMPARE(info.version, QStringLiteral("0.1.0"));
        QVERIFY(!info.buildNumber.isEmpty());
        QVERIFY(info.buildTime.has_value());
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "test_startup.moc"
