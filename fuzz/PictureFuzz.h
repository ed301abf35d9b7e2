#pragma once
// What the fuzz targets that decode pictures share: Qt started for the life of the process on
// the offscreen platform, with the image readers' complaints about bad files silenced (the
// fuzzer's own output is enough); the -seed_corpus=FOLDER flag, which writes a target's seeds
// and ends; and the two-coloured pattern that the seeds are made of.

#include <QImage>
#include <QPainter>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>

namespace PictureFuzz {

// Starts Qt as an App (QGuiApplication, or QApplication where the target shows widgets) from
// LLVMFuzzerInitialize's arguments. When they hold -seed_corpus=FOLDER, writes the seeds into
// FOLDER with writeSeeds and ends the process with its status.
template <typename App>
void Start(int argc, char** argv, int (*writeSeeds)(const QString& folder))
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps references to argc and argv for the application's life.
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    static App app(qtArgc, qtArgv);
    qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const char* flag = "-seed_corpus=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            std::exit(writeSeeds(QString::fromLocal8Bit(argv[i] + std::strlen(flag))));
    }
}

// Red on the left half, half-transparent blue on the top right, transparent (black where the
// format has no alpha) on the bottom right.
inline QImage Pattern(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, w / 2, h, QColor(200, 40, 30, 255));
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(20, 60, 210, 160));
    painter.end();
    return image;
}

}  // namespace PictureFuzz
