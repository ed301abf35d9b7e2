#include "ui/CommandLine.h"

#include "core/AlbumFile.h"
#include "core/PageReader.h"
#include "core/PageTargets.h"
#include "ui/PageCreation.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace CommandLine {

namespace {

// A message on standard error, for a failure or a notice alike.
void PrintError(const QString& text)
{
    std::fprintf(stderr, "quillory: %s\n", text.toLocal8Bit().constData());
}

// Whether the arguments ask for no window at all: writing (and its output), help, the version.
bool WantsNoWindow(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--write" || arg.startsWith("--write=") || arg == "-w" || arg == "--help" || arg == "-h"
            || arg == "--version" || arg == "-v" || arg == "--help-all" || arg == "--output"
            || arg.startsWith("--output=") || arg == "-o" || arg == "--replace")
            return true;
    }
    return false;
}

int WritePage(const QString& albumPath, const QString& output, bool replace)
{
    Album album;
    const bool isPage = PageReader::IsPage(albumPath);
    if (isPage) {
        // The album that a page was written from; what it could not tell goes to standard error.
        const PageReader::ReadResult page = PageReader::Read(albumPath);
        if (!page.Ok) {
            PrintError(page.Problem);
            return AlbumUnreadable;
        }
        for (const QString& note : page.Notes)
            PrintError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(albumPath), note));
        album = page.Value;
    } else {
        const AlbumFile::ReadResult read = AlbumFile::Read(albumPath);
        if (!read.Ok) {
            PrintError(read.Problem);
            return AlbumUnreadable;
        }
        album = read.Value;
    }
    if (!output.isEmpty()) {
        album.Settings.OutputFile = QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath());
    } else if (const QString& page = album.Settings.OutputFile;
               !page.isEmpty() && PageTargets::NeedsConfirmation(page, QFileInfo(albumPath).absolutePath())) {
        // Nobody is there to be shown the place an album brought with it: it must be named.
        PrintError(QStringLiteral("the album's page would be written outside the album's folder, or under a name "
                                  "that is no page: %1\nname the page with --output to write it there")
                       .arg(QDir::toNativeSeparators(page)));
        return PageNotWritten;
    }
    const QString albumFile = isPage ? QString() : QFileInfo(albumPath).absoluteFilePath();
    if (const QString refusal = PageTargets::OwnFileRefusal(album, albumFile); !refusal.isEmpty()) {
        PrintError(refusal);
        return PageNotWritten;
    }
    PageCreation::Consent agreed;
    agreed.ReplaceOtherFiles = replace;
    if (!replace) {
        if (const QStringList others = PageCreation::OtherFilesAtPages(album); !others.isEmpty()) {
            QStringList names;
            for (const QString& other : others)
                names << QDir::toNativeSeparators(other);
            PrintError(QStringLiteral("not replaced, since Quillory did not write it (--replace replaces it):\n%1")
                           .arg(names.join(QLatin1Char('\n'))));
            return PageNotWritten;
        }
    }
    // Every page and thumbnail, as the window's Create makes them.
    QString outputPath;
    const PageCreation::Outcome result = PageCreation::Run(album, albumFile, outputPath, agreed);
    if (!result.Ok()) {
        PrintError(result.ErrorTitle() + QStringLiteral(": ") + result.ErrorMessage());
        return PageNotWritten;
    }
    if (const QString notice = result.Notice(); !notice.isEmpty())
        PrintError(notice);
    return 0;
}

}  // namespace

int Run(int argc, char* argv[])
{
    // Writing needs no display: the window's application is made only when a window is.
    std::unique_ptr<QCoreApplication> app;
    if (WantsNoWindow(argc, argv))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillory"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    if (auto* gui = qobject_cast<QGuiApplication*>(app.get()))
        gui->setDesktopFileName(QStringLiteral("org.quillory.Quillory"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds HTML album pages from pictures and their comments."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption write({QStringLiteral("w"), QStringLiteral("write")},
                                   QStringLiteral("Write the page of ALBUM (an album file, or a page to read the album from) without a window."),
                                   QStringLiteral("ALBUM"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("With --write: write the page to PAGE instead of the album's output file."),
                                    QStringLiteral("PAGE"));
    const QCommandLineOption replace(QStringLiteral("replace"),
                                     QStringLiteral("With --write: replace files at the pages' paths that Quillory did not write."));
    parser.addOption(write);
    parser.addOption(output);
    parser.addOption(replace);
    parser.addPositionalArgument(QStringLiteral("album"), QStringLiteral("An album file, or a page to read its album from, to open in the window."),
                                 QStringLiteral("[ALBUM]"));
    parser.process(*app);  // --help and --version print and exit here

    if (parser.isSet(write)) {
        if (!parser.positionalArguments().isEmpty()) {
            PrintError(QStringLiteral("--write takes one album; no other album may follow"));
            return 64;
        }
        return WritePage(parser.value(write), parser.value(output), parser.isSet(replace));
    }
    if (parser.isSet(output) || parser.isSet(replace)) {
        PrintError(QStringLiteral("%1 needs --write").arg(parser.isSet(output) ? QStringLiteral("--output")
                                                                             : QStringLiteral("--replace")));
        return 64;
    }
    if (parser.positionalArguments().size() > 1) {
        PrintError(QStringLiteral("one album at a time"));
        return 64;
    }
    Startup::Main(parser.positionalArguments().value(0));
    return app->exec();
}

}  // namespace CommandLine
