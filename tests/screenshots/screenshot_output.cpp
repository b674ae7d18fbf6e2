#include "screenshot_output.h"

#include <QImage>
#include <cstdio>

std::optional<QDir> screenshotFolder(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return std::nullopt;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    return out;
}

QString screenshotSuffix(const QString &theme, const QString &language)
{
    return QLatin1Char('-') + theme + (language == QLatin1String("en") ? QString() : QStringLiteral("-ru"));
}

bool saveWindowPicture(QQuickWindow *window, const QString &path, const QRect &crop)
{
    const QImage whole = window->grabWindow();
    const QImage image = crop.isNull() ? whole : whole.copy(crop);
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}
