#include "ui/CommandLine.h"

#include "core/PageTargets.h"
#include "app/AlbumSource.h"
#include "app/PageCreation.h"
#include "app/PublishDestination.h"
#include "app/Publisher.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace CommandLine {

namespace {

// A message on standard error, for a failure or a notice alike.
void PrintError(const QString& text)
{
    std::fprintf(stderr, "quillory: %s\n", text.toLocal8Bit().constData());
}

// Exit status of a command line that is not understood.
constexpr int UsageError = 64;

// Qt's own options for the window's application ("-platform offscreen", "-style=fusion"),
// which it takes out of the arguments itself; those that take a value take the next argument
// unless given with "=".
struct QtOption {
    const char* Name;
    bool TakesValue;
};
constexpr QtOption QtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true}, {"name", true}, {"geometry", true}, {"style", true}, {"stylesheet", true},
    {"qmljsdebugger", true}, {"reverse", false}, {"widgetcount", false}, {"nograb", false},
    {"dograb", false}, {"sync", false},
};

struct Arguments {
    QStringList Program;     // the arguments without Qt's own options; the first is the program
    bool DisplayNamed = false;  // -platform or -display was among Qt's options
};

// The arguments, Qt's own options taken apart from the program's, for the program's parser.
Arguments SplitArguments(int argc, char* argv[])
{
    Arguments arguments;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (i > 0 && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("--")) {
            const QString bare = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
            const QString name = bare.section(QLatin1Char('='), 0, 0);
            const auto qt = std::find_if(std::begin(QtOptions), std::end(QtOptions),
                                         [&name](const QtOption& option) { return name == QLatin1String(option.Name); });
            if (qt != std::end(QtOptions)) {
                arguments.DisplayNamed |= name == QLatin1String("platform") || name == QLatin1String("display");
                if (qt->TakesValue && !bare.contains(QLatin1Char('=')))
                    ++i;
                continue;
            }
        }
        arguments.Program << argument;
    }
    return arguments;
}

// Exit status of a window asked for where there is no display.
constexpr int NoDisplay = 1;

// Whether a window can be shown: on X11 and Wayland systems a display must be named, unless a
// platform is chosen (offscreen, a frame buffer). Elsewhere the system always has one.
bool HasDisplay(const Arguments& arguments)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    return arguments.DisplayNamed || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    Q_UNUSED(arguments);
    return true;
#endif
}

void SetApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillory"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
}

// An album read for --write or --publish, with its page's place settled and the user's consent.
struct Prepared {
    Album Value;
    QString AlbumFile;
    PageCreation::Consent Agreed;
    int Failed = 0;  // the exit status when it cannot be written
};

Prepared PrepareAlbum(const QString& albumPath, const QString& output, bool replace)
{
    Prepared prepared;
    const AlbumSource::Opened opened = AlbumSource::Open(albumPath);
    if (!opened.Ok) {
        PrintError(opened.Problem);
        prepared.Failed = AlbumUnreadable;
        return prepared;
    }
    // What a page could not tell of the album it was written from goes to standard error.
    for (const QString& note : opened.Notes)
        PrintError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(albumPath), note));
    Album album = opened.Value;
    prepared.Failed = PageNotWritten;
    if (!output.isEmpty()) {
        // As the window's picker, a page goes only into a folder that is there.
        if (const QFileInfo page(output); !page.absoluteDir().exists()) {
            PrintError(QCoreApplication::translate("CommandLine", "the folder of the page does not exist: %1")
                           .arg(QDir::toNativeSeparators(page.absolutePath())));
            return prepared;
        }
        album.Settings.OutputFile = QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath());
    } else if (const QString& page = album.Settings.OutputFile;
               !page.isEmpty() && PageTargets::NeedsConfirmation(page, QFileInfo(albumPath).absolutePath())) {
        // Nobody is there to be shown the place an album brought with it: it must be named.
        PrintError(QCoreApplication::translate("CommandLine", "the album's page would be written outside the album's folder, or under a name "
                                  "that is no page: %1\nname the page with --output to write it there")
                       .arg(QDir::toNativeSeparators(page)));
        return prepared;
    }
    const QString& albumFile = opened.AlbumPath;
    if (const QString refusal = PageTargets::OwnFileRefusal(album, albumFile); !refusal.isEmpty()) {
        PrintError(refusal);
        return prepared;
    }
    prepared.Agreed.ReplaceOtherFiles = replace;
    if (!replace) {
        if (const QStringList others = PageCreation::OtherFilesAtPages(album); !others.isEmpty()) {
            QStringList names;
            for (const QString& other : others)
                names << QDir::toNativeSeparators(other);
            PrintError(QCoreApplication::translate("CommandLine", "not replaced, since Quillory did not write it (--replace replaces it):\n%1")
                           .arg(names.join(QLatin1Char('\n'))));
            return prepared;
        }
    }
    prepared.Value = album;
    prepared.AlbumFile = albumFile;
    prepared.Failed = 0;
    return prepared;
}

int WritePage(const QString& albumPath, const QString& output, bool replace)
{
    const Prepared prepared = PrepareAlbum(albumPath, output, replace);
    if (prepared.Failed != 0)
        return prepared.Failed;
    // Every page and thumbnail, as the window's Create makes them.
    QString outputPath;
    const PageCreation::Outcome result = PageCreation::Run(prepared.Value, prepared.AlbumFile, outputPath, prepared.Agreed);
    if (!result.Ok()) {
        PrintError(result.ErrorTitle() + QStringLiteral(": ") + result.ErrorMessage());
        return PageNotWritten;
    }
    if (const QString notice = result.Notice(); !notice.isEmpty())
        PrintError(notice);
    return 0;
}

// The command line's answers to what a publish asks: a new host key only with
// --accept-new-host-key (its fingerprint told either way); no passphrase or password, since
// nobody is there to type one: keys are taken from the agent or without a passphrase.
class CommandLineQuestions final : public Publish::Questions {
public:
    explicit CommandLineQuestions(bool acceptNewHostKey) : m_acceptNewHostKey(acceptNewHostKey) {}

    bool TrustNewHostKey(const QString& host, const QString& keyType, const QString& fingerprint) override
    {
        PrintError(m_acceptNewHostKey
                       ? QCoreApplication::translate("CommandLine", "the host key of %1 is not known yet: %2 %3; trusted and "
                                                                    "recorded (--accept-new-host-key)")
                             .arg(host, keyType, fingerprint)
                       : QCoreApplication::translate("CommandLine", "the host key of %1 is not known yet: %2 %3; compare it with "
                                                                    "the one your host tells you, then publish once with "
                                                                    "--accept-new-host-key")
                             .arg(host, keyType, fingerprint));
        return m_acceptNewHostKey;
    }
    std::optional<QString> Passphrase(const QString&, bool) override { return std::nullopt; }
    std::optional<QString> Password(const QString&, bool) override { return std::nullopt; }

private:
    bool m_acceptNewHostKey;
};

int PublishPages(const QString& albumPath, const QString& to, const QString& output, bool replace,
                 bool acceptNewHostKey)
{
    const Prepared prepared = PrepareAlbum(albumPath, output, replace);
    if (prepared.Failed != 0)
        return prepared.Failed;
    // --to names a folder as --output names a page: from the current folder.
    QString destination = to.isEmpty() ? prepared.Value.Destination : to;
    if (!to.isEmpty() && !Publish::IsSftpAddress(to) && !to.contains(QLatin1String("://")))
        destination = QFileInfo(to).absoluteFilePath();
    if (destination.isEmpty()) {
        PrintError(QCoreApplication::translate("CommandLine", "the album has no destination to publish to: name one with --to "
                                  "(sftp://user@host/folder/ or a folder)"));
        return NotPublished;
    }
    const Publish::ParsedDestination parsed = Publish::ParseDestination(destination);
    if (!parsed.Ok) {
        PrintError(parsed.Problem);
        return NotPublished;
    }
    Publish::Job job;
    job.Source = prepared.Value;
    job.AlbumFile = prepared.AlbumFile;
    job.Agreed = prepared.Agreed;
    job.To = parsed.Value;
    job.CacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    CommandLineQuestions questions(acceptNewHostKey);
    const Publish::JobOutcome result = Publish::Run(job, &questions);
    if (!result.Ok()) {
        PrintError(result.ErrorTitle() + QStringLiteral(": ") + result.ErrorMessage());
        return result.CreateFailed() ? PageNotWritten : NotPublished;
    }
    std::fprintf(stdout, "%s\n", result.Notice().toLocal8Bit().constData());
    return 0;
}

}  // namespace

int Run(int argc, char* argv[])
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("CommandLine", "Builds HTML album pages from pictures and their comments."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption write({QStringLiteral("w"), QStringLiteral("write")},
                                   QCoreApplication::translate("CommandLine", "Write the page of ALBUM (an album file, or a page to read the album from) without a window."),
                                   QStringLiteral("ALBUM"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QCoreApplication::translate("CommandLine", "With --write: write the page to PAGE instead of the album's output file."),
                                    QStringLiteral("PAGE"));
    const QCommandLineOption replace(QStringLiteral("replace"),
                                     QCoreApplication::translate("CommandLine", "With --write: replace files at the pages' paths that Quillory did not write."));
    const QCommandLineOption publish(QStringLiteral("publish"),
                                     QCoreApplication::translate("CommandLine", "Make the pages of ALBUM and publish them to its destination, without a window."),
                                     QStringLiteral("ALBUM"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QCoreApplication::translate("CommandLine", "With --publish: publish to DESTINATION (sftp://user@host[:port]/folder/ or a folder) "
                                                                           "instead of the album's destination."),
                                QStringLiteral("DESTINATION"));
    const QCommandLineOption acceptNewHostKey(QStringLiteral("accept-new-host-key"),
                                              QCoreApplication::translate("CommandLine", "With --publish: trust and record a server's host key that is not known yet "
                                                                                         "(a changed key is always refused)."));
    parser.addOption(write);
    parser.addOption(output);
    parser.addOption(replace);
    parser.addOption(publish);
    parser.addOption(to);
    parser.addOption(acceptNewHostKey);
    parser.addPositionalArgument(QStringLiteral("album"), QCoreApplication::translate("CommandLine", "An album file, or a page to read its album from, to open in the window."),
                                 QStringLiteral("[ALBUM]"));

    // The arguments are understood before any application is made: a command line that is not
    // understood is told the same with a display and without one, and only a window needs one.
    const Arguments arguments = SplitArguments(argc, argv);
    if (!parser.parse(arguments.Program)) {
        PrintError(parser.errorText());
        return UsageError;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")) || parser.isSet(version)) {
        QCoreApplication app(argc, argv);
        SetApplicationNames();
        parser.process(arguments.Program);  // prints, and ends the program
    }
    if (parser.isSet(publish)) {
        if (parser.isSet(write)) {
            PrintError(QCoreApplication::translate("CommandLine", "--publish writes the pages itself; --write may not come with it"));
            return UsageError;
        }
        if (!parser.positionalArguments().isEmpty()) {
            PrintError(QCoreApplication::translate("CommandLine", "--publish takes one album; no other album may follow"));
            return UsageError;
        }
        QCoreApplication app(argc, argv);
        SetApplicationNames();
        return PublishPages(parser.value(publish), parser.value(to), parser.value(output), parser.isSet(replace),
                            parser.isSet(acceptNewHostKey));
    }
    if (parser.isSet(to) || parser.isSet(acceptNewHostKey)) {
        PrintError(QCoreApplication::translate("CommandLine", "%1 needs --publish").arg(parser.isSet(to) ? QStringLiteral("--to")
                                                                           : QStringLiteral("--accept-new-host-key")));
        return UsageError;
    }
    if (parser.isSet(write)) {
        if (!parser.positionalArguments().isEmpty()) {
            PrintError(QCoreApplication::translate("CommandLine", "--write takes one album; no other album may follow"));
            return UsageError;
        }
        QCoreApplication app(argc, argv);
        SetApplicationNames();
        return WritePage(parser.value(write), parser.value(output), parser.isSet(replace));
    }
    if (parser.isSet(output) || parser.isSet(replace)) {
        PrintError(QCoreApplication::translate("CommandLine", "%1 needs --write or --publish")
                       .arg(parser.isSet(output) ? QStringLiteral("--output") : QStringLiteral("--replace")));
        return UsageError;
    }
    if (parser.positionalArguments().size() > 1) {
        PrintError(QCoreApplication::translate("CommandLine", "one album at a time"));
        return UsageError;
    }
    if (!HasDisplay(arguments)) {
        PrintError(QCoreApplication::translate("CommandLine", "the window needs a display, and none is set (DISPLAY, WAYLAND_DISPLAY); "
                                  "--write makes pages without one, or start the window on a virtual display: "
                                  "xvfb-run -a quillory"));
        return NoDisplay;
    }
    QApplication app(argc, argv);
    SetApplicationNames();
    app.setDesktopFileName(QStringLiteral("org.quillory.Quillory"));
    Startup::Main(parser.positionalArguments().value(0));
    return app.exec();
}

}  // namespace CommandLine
