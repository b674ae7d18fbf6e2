// The start-up floor: the least a Qt Quick Controls program with one window does before its first frame.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/StartupFloor/Floor.qml")));
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
