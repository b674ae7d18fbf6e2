// Compares two folders of pictures of the same screens (such as one rendered with the GL scene graph and one with
// the software scene graph): for each PNG in both, the share of pixels whose largest channel difference exceeds the
// tolerance and the largest difference, worst first. With a third folder, writes there for each pair a picture of
// where they differ (the first picture dimmed, the differing pixels red).
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Difference {
    QString name;
    double share = 0;
    int maxDelta = 0;
    bool sizesDiffer = false;
};

int channelDelta(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

Difference compare(const QString &name, const QImage &a, const QImage &b, int tolerance, QImage *map)
{
    Difference result{name};
    if (a.size() != b.size()) {
        result.sizesDiffer = true;
        result.share = 1;
        return result;
    }
    if (map)
        *map = a.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        auto *lineMap = map ? reinterpret_cast<QRgb *>(map->scanLine(y)) : nullptr;
        for (int x = 0; x < a.width(); ++x) {
            const int delta = channelDelta(lineA[x], lineB[x]);
            result.maxDelta = std::max(result.maxDelta, delta);
            if (delta > tolerance)
                ++differing;
            if (lineMap) {
                const int grey = qGray(lineMap[x]) / 3 + 160;
                lineMap[x] = delta > tolerance ? qRgb(255, 0, 0) : qRgb(grey, grey, grey);
            }
        }
    }
    result.share = double(differing) / (qint64(a.width()) * a.height());
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int tolerance = 8;
    if (arguments.size() >= 2 && arguments[0] == QLatin1String("--tolerance")) {
        tolerance = arguments[1].toInt();
        arguments = arguments.mid(2);
    }
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: torvik-picture-diff [--tolerance N] FOLDER_A FOLDER_B [DIFF_FOLDER]\n");
        return 2;
    }
    const QDir first(arguments[0]);
    const QDir second(arguments[1]);
    const bool mapped = arguments.size() == 3;
    if (mapped)
        QDir().mkpath(arguments[2]);
    std::vector<Difference> differences;
    for (const QString &name : first.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        if (!second.exists(name))
            continue;
        const QImage a = QImage(first.filePath(name)).convertToFormat(QImage::Format_ARGB32);
        const QImage b = QImage(second.filePath(name)).convertToFormat(QImage::Format_ARGB32);
        QImage map;
        differences.push_back(compare(name, a, b, tolerance, mapped ? &map : nullptr));
        if (mapped && !map.isNull())
            map.save(QDir(arguments[2]).filePath(name));
    }
    std::sort(differences.begin(), differences.end(),
              [](const Difference &a, const Difference &b) { return a.share > b.share; });
    std::printf("%-36s %10s %9s   (tolerance %d)\n", "picture", "differing", "max delta", tolerance);
    for (const Difference &d : differences) {
        if (d.sizesDiffer)
            std::printf("%-36s %10s\n", qPrintable(d.name), "sizes differ");
        else
            std::printf("%-36s %9.3f%% %9d\n", qPrintable(d.name), 100 * d.share, d.maxDelta);
    }
    return 0;
}
