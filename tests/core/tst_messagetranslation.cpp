// The messages that core builds for the user pass through the installed translator, every
// fragment of them: with a translator that answers every text in ASCII, no Japanese is left.

#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/AtomicFile.h"
#include "core/PageReader.h"
#include "core/PageSet.h"
#include "core/PageTargets.h"
#include "core/PageWriter.h"
#include "core/PhotoPages.h"
#include "core/ResponsivePage.h"
#include "core/SystemReason.h"
#include "core/TextEncoding.h"

#include "pagereader_support.h"
#include "pagewriter_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <functional>

using namespace PageReaderTestSupport;

namespace {

// Answers every text with its characters beyond ASCII as '#': what still holds Japanese did not
// pass through it.
class AsciiTranslator final : public QTranslator {
public:
    // Context, disambiguation and number are ignored; the answer is the source text with each
    // UTF-16 unit beyond ASCII replaced. Placeholders such as %1 are ASCII and survive, so
    // arguments can still be filled in afterwards: a source of "%1枚" gives "%1#". The '#' doubles
    // as the sign that a text came through here, which the test looks for.
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        QString text = QString::fromUtf8(sourceText);
        for (QChar& c : text) {
            if (c.unicode() > 0x7f)
                c = u'#';
        }
        return text;
    }
    // No translation file is loaded, so the base class would answer true, and installTranslator()
    // returns false for an empty translator, which would fail initTestCase().
    bool isEmpty() const override { return false; }
};

// Kana, kanji and the full- and half-width forms; not the marks that patterns put around a
// text of their own (quotation marks, the list's comma, the full stop, the bullet, the wave dash
// of a range), which are no words.
bool IsJapanese(QChar c)
{
    const char16_t u = c.unicode();
    // These marks lie inside the ranges tested below, so they have to be let through first.
    if (u == u'「' || u == u'」' || u == u'、' || u == u'。' || u == u'・' || u == u'～')
        return false;
    return (u >= 0x3000 && u <= 0x30ff) || (u >= 0x4e00 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef);
}

// The parts of text around its first Japanese character, or empty when it has none.
QString JapaneseIn(const QString& text)
{
    // Gives up to 20 characters before the first hit and 20 from it on: a hit at 100 gives
    // characters 80 to 119, a hit at 5 starts at 0. The start is held at 0 because mid() with a
    // negative position would give a shorter piece.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsJapanese(text[i]))
            return text.mid(std::max<qsizetype>(0, i - 20), 40);
    }
    return QString();
}

// The album file of the start album with the member at path (dotted) set to value, or removed
// for an undefined one.
QByteArray AlbumFileWith(const QString& albumPath, const QString& path, const QJsonValue& value)
{
    // Starting from a complete composed file means that the one altered member is the only thing
    // for the parser to object to.
    QJsonObject root = QJsonDocument::fromJson(AlbumFile::Compose(AlbumDefaults::StartAlbum(QString()), albumPath)).object();
    const QStringList keys = path.split(u'.');
    // A std::function, because the lambda calls itself by name, one level of the path deeper each
    // time; at is the index of the key to handle.
    std::function<void(QJsonObject&, qsizetype)> set = [&](QJsonObject& object, qsizetype at) {
        if (at == keys.size() - 1) {
            if (value.isUndefined())
                object.remove(keys[at]);
            else
                object[keys[at]] = value;
            return;
        }
        // toObject() gives a copy, so the altered inner object must be stored back at every level
        // on the way out. For images.width, width changes in a copy of images, and that copy then
        // replaces images in the root. A key that is absent gives an empty object and so is
        // created.
        QJsonObject inner = object[keys[at]].toObject();
        set(inner, at + 1);
        object[keys[at]] = inner;
    };
    set(root, 0);
    return QJsonDocument(root).toJson();
}

// The page of album with the first occurrence of from replaced by to, read back.
PageReader::ReadResult PageReadWith(const Album& album, const QString& pagePath, const QString& from, const QString& to)
{
    // Decoded before searching, so that from is matched as characters and not against half of a
    // two-byte one; the result is encoded again before it is parsed.
    QString text = TextEncoding::FromCodePage932(PageOf(album, pagePath));
    const qsizetype at = text.indexOf(from);
    // A page that does not hold from gives a default result, not a reading of the unaltered page,
    // so a replacement that no longer fits the writer's output is not taken for the case under
    // test.
    if (at < 0)
        return {};
    text.replace(at, from.size(), to);
    return PageReader::Parse(TextEncoding::ToCodePage932(text), pagePath);
}

// The responsive pages of album, with the first occurrence of from in the first replaced by to,
// written where they go; the first page read back.
PageReader::ReadResult ResponsiveReadWith(Album album, const QByteArray& from, const QByteArray& to)
{
    // album is a copy, so the caller's stays in its own style and can be passed again for the next
    // replacement.
    album.Settings.Style = PageStyle::Responsive;
    QString outputPath;
    PageSet::ComposedPages composed;
    if (!PageSet::ComposePages(album, outputPath, composed).Ok())
        return {};
    for (qsizetype i = 0; i < composed.Paths.size(); ++i) {
        QByteArray content = composed.Contents[size_t(i)];
        // An empty from leaves the pages as composed, which the row on notes uses to read them
        // back unaltered.
        if (i == 0 && !from.isEmpty())
            content.replace(from, to);
        // All the pages go to disk, not just the one read, since the reader is given a path here
        // and not bytes.
        if (!Fixture::WriteFile(composed.Paths[i], content))
            return {};
    }
    return PageReader::Read(composed.Paths.front());
}

}  // namespace

using MessageOf = QStringList (*)(const Place&);
// A test table can only hold types known to the meta-type system. The rows' lambdas convert to
// this plain function pointer because they capture nothing; whatever they need of the test's files
// comes through the Place they are given.
Q_DECLARE_METATYPE(MessageOf)

class TestMessageTranslation : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() and cleanupTestCase() once, but init() and cleanup() around
    // every row. The translator therefore stays for the whole run, while each row starts with a
    // new set of files and may alter or remove them freely.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void everyFragmentIsTranslated_data();
    void everyFragmentIsTranslated();

private:
    // Installed by address, not copied, so it has to live as long as it is installed; as a member
    // it outlasts every row.
    AsciiTranslator m_translator;
    std::unique_ptr<QTemporaryDir> m_root;
    Place m_place;
};

void TestMessageTranslation::initTestCase()
{
    // Must come before any message is built, since a text is translated at the moment it is looked
    // up, not when it is shown.
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void TestMessageTranslation::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
}

void TestMessageTranslation::init()
{
    QString error;
    QVERIFY2(MakePlace(&m_root, &m_place, &error), qPrintable(error));
}

void TestMessageTranslation::cleanup()
{
    RemovePlace(&m_root);
}

void TestMessageTranslation::everyFragmentIsTranslated_data()
{
    // The column holds functions and not finished messages because this table is filled before
    // init() has made the files for any row; each function runs later, with the place of its own
    // row.
    QTest::addColumn<MessageOf>("messages");

    QTest::newRow("file replacement: the reason of every step") << MessageOf([](const Place&) {
        QStringList reasons;
        // Walks the enum by number, so a step added between these two is covered by itself, while
        // one added outside them needs the bounds moved.
        for (int step = int(Files::ReplaceStep::OpenFolder); step <= int(Files::ReplaceStep::Journal); ++step)
            reasons << Files::ReplaceResult{Files::ReplaceStep(step), EIO, QStringLiteral("io")}.Reason();
        return reasons;
    });
    QTest::newRow("file replacement refused: a folder or a foreign file at the path") << MessageOf([](const Place& p) {
        // The GIF does not begin with this signature, so it counts as a foreign file, which
        // Existing::Own does not allow to be replaced.
        const QByteArray signature("<html>");
        return QStringList{Files::ReplaceFile(p.At("album"), "x", signature, Files::Existing::Own).Reason(),
                           Files::ReplaceFile(p.At("album/a.gif"), "x", signature, Files::Existing::Own).Reason()};
    });
    QTest::newRow("system reasons of its own: none known, a full disk") << MessageOf([](const Place&) {
        return QStringList{Files::SystemReason(0), Files::SystemReason(ENOSPC)};
    });
    QTest::newRow("page write: every error with every state after it, both titles") << MessageOf([](const Place&) {
        QStringList messages;
        for (const PageWriter::WriteError error : {PageWriter::WriteError::NoOutputFile, PageWriter::WriteError::CannotWrite,
                                                   PageWriter::WriteError::SystemError, PageWriter::WriteError::GridTooLarge}) {
            // Every error is paired with every state, whether or not a real write could end that
            // way, so that no branch of the wording is left out. The errors are listed by hand: a
            // new one must be added above.
            for (int state = int(Files::PathState::EarlierFileKept); state <= int(Files::PathState::Unknown); ++state) {
                PageWriter::WriteResult result;
                result.Error = error;
                result.Path = QStringLiteral("/p.htm");
                result.Reason = QStringLiteral("why");
                result.State = Files::PathState(state);
                messages << result.Message() << result.Title();
            }
        }
        return messages;
    });
    QTest::newRow("page write: the grid too large, with its size") << MessageOf([](const Place& p) {
        Album album = SmallAlbum(p);
        // Each number alone fits in 16 bits; it is their product, 1024000000 cells, that is too
        // large.
        album.Settings.Rows = album.Settings.Columns = 32'000;
        PageWriter::WriteResult result;
        PageWriter::ComposeAlbumPage(album, p.Tree.Page, &result);
        return QStringList{result.Reason, result.Message()};
    });
    QTest::newRow("page write: a folder at the page's path") << MessageOf([](const Place& p) {
        PageWriter::WriteResult result;
        PageWriter::GridCursors cursors;
        PageWriter::ComposeCheckedPage(SmallAlbum(p), p.Folder, PageWriter::PageLinks{}, cursors, result);
        return QStringList{result.Reason};
    });
    QTest::newRow("pages of a Create: a failure among them, pages left unlinked") << MessageOf([](const Place&) {
        // Filled in by hand, as a write that fails at page 2 of 3 is hard to bring about. The
        // message is taken twice, before and after PagesInPlace is set, because the wording
        // depends on whether any page already stands.
        PageSet::Result failed;
        failed.Write.Error = PageWriter::WriteError::CannotWrite;
        failed.Pages = 3;
        failed.Page = 2;
        const QString noneInPlace = failed.Message();
        failed.PagesInPlace = 1;
        PageSet::Result done;
        done.Pages = 2;
        done.Unlinked = QStringList{QStringLiteral("/p-3.htm")};
        return QStringList{noneInPlace, failed.Message(), done.UnlinkedMessage()};
    });
    QTest::newRow("page targets: outside, hidden, not a page's name, an own file") << MessageOf([](const Place& p) {
        Album album = SmallAlbum(p);
        // The same GIF is an image of the album and its output file, so writing the page would
        // replace one of the album's own pictures: the case for the refusal.
        Add(album, p.At("album/a.gif"), QString());
        album.Settings.OutputFile = p.At("album/a.gif");
        return QStringList{PageTargets::ConfirmationQuestion(p.At("elsewhere/page.htm"), p.Folder),
                           PageTargets::ConfirmationQuestion(p.At("album/.page.htm"), p.Folder),
                           PageTargets::ConfirmationQuestion(p.At("album/page.txt"), p.Folder),
                           PageTargets::OwnFileRefusal(album, QString())};
    });

    QTest::newRow("album file: not JSON, no album") << MessageOf([](const Place&) {
        // The first text breaks off and is no JSON; the second is valid JSON without anything of
        // an album in it.
        return QStringList{AlbumFile::Parse("{", QString()).Problem, AlbumFile::Parse("{}", QString()).Problem};
    });
    QTest::newRow("album file: a bad version, a newer one") << MessageOf([](const Place&) {
        return QStringList{AlbumFile::Parse(AlbumFileWith(QString(), QStringLiteral("version"), 0.5), QString()).Problem,
                           AlbumFile::Parse(AlbumFileWith(QString(), QStringLiteral("version"), 99), QString()).Problem};
    });
    QTest::newRow("album file: a member missing, of the wrong type, out of range") << MessageOf([](const Place&) {
        const auto problem = [](const char* path, const QJsonValue& value) {
            return AlbumFile::Parse(AlbumFileWith(QString(), QString::fromLatin1(path), value), QString()).Problem;
        };
        // In order: an undefined value removes the member; text stands where a number belongs; a
        // number of the right type is too large; and a number stands for a truth value and for a
        // text.
        return QStringList{problem("images", QJsonValue::Undefined), problem("images.width", QStringLiteral("w")),
                           problem("images.width", 99999), problem("images.makeThumbnails", 1),
                           problem("page.title", 1)};
    });
    QTest::newRow("album file: a bad colour, an unknown alignment") << MessageOf([](const Place&) {
        const auto problem = [](const char* path, const QJsonValue& value) {
            return AlbumFile::Parse(AlbumFileWith(QString(), QString::fromLatin1(path), value), QString()).Problem;
        };
        // "middle" is a real value, but of the vertical alignment, so it is refused for a heading,
        // which is aligned horizontally.
        return QStringList{problem("headings.upper.font.textColor", QStringLiteral("red")),
                           problem("headings.upper.align", QStringLiteral("middle"))};
    });
    QTest::newRow("album file: missing, cannot be saved") << MessageOf([](const Place& p) {
        return QStringList{AlbumFile::Read(p.At("no.quillory")).Problem,
                           AlbumFile::Save(AlbumDefaults::StartAlbum(QString()), p.At("no/such/folder/a.quillory")).Message};
    });

    QTest::newRow("page: a folder, a missing file") << MessageOf([](const Place& p) {
        return QStringList{PageReader::Read(p.Folder).Problem, PageReader::Read(p.At("album/none.htm")).Problem};
    });
    QTest::newRow("page: empty, not code page 932, a line ending without CR LF") << MessageOf([](const Place& p) {
        return QStringList{PageReader::Parse(QByteArray(), p.Tree.Page).Problem,
                           PageReader::Parse("<html>\r\n\x80\r\n", p.Tree.Page).Problem,
                           PageReader::Parse("<html>", p.Tree.Page).Problem};
    });
    QTest::newRow("page: a number and an alignment that the writer never writes") << MessageOf([](const Place& p) {
        const Album album = SmallAlbum(p);
        // The second replacement puts an x before whatever value stands there, so it need not know
        // which alignment the album has. The line ending and indent in the search text pick a
        // valign that begins a line.
        return QStringList{PageReadWith(album, p.Tree.Page, QStringLiteral("border=\"0\""), QStringLiteral("border=\"x\"")).Problem,
                           PageReadWith(album, p.Tree.Page, QStringLiteral("\r\n          valign=\""), QStringLiteral("\r\n          valign=\"x")).Problem};
    });
    QTest::newRow("page notes: blank cells of an unknown rule, an illustration alone, a break, a value out of range")
        << MessageOf([](const Place& p) {
               Album album = SmallAlbum(p);
               album.Settings.BlankEmptyCells = false;
               album.Settings.BlankMissingFiles = true;
               Add(album, p.At("album/a.gif"), QStringLiteral("a\r\nb"));
               album.Settings.Upper = {false, HorizontalAlign::Right, QString(), IllustrationPlacement::Below, p.At("pics/c.gif")};
               album.Settings.ImageWidth = 9999;
               const PageReader::ReadResult read = PageReader::Parse(PageOf(album, p.Tree.Page), p.Tree.Page);
               // A failed read gives one empty text instead of an empty list, so the row fails on
               // the missing '#'. Otherwise each note is checked by itself, and then the message
               // made of them.
               return read.Ok ? read.Notes + QStringList{read.NotesMessage()} : QStringList{QString()};
           });
    QTest::newRow("responsive page: a line changed, bytes that are no UTF-8, a number its name does not have")
        << MessageOf([](const Place& p) {
               // Each reading starts from the same intact album and changes one thing. The byte
               // 0xFF never occurs in UTF-8, and the page numbers are altered together so that
               // they agree with each other and clash only with the file name.
               const Album album = SmallAlbum(p);
               return QStringList{ResponsiveReadWith(album, "* { box-sizing", "* { sizing").Problem,
                                  ResponsiveReadWith(album, "<main>", "<main>\xff").Problem,
                                  ResponsiveReadWith(album, "data-page=\"1\" data-pages=\"1\"", "data-page=\"2\" data-pages=\"2\"").Problem,
                                  ResponsiveReadWith(album, "--columns: 3;", "--columns: x;").Problem};
           });
    QTest::newRow("responsive page notes: a heading without its text, an illustration alone, a break, several pages")
        << MessageOf([](const Place& p) {
               Album album = SmallAlbum(p);
               album.Settings.SplitIntoPages = true;
               album.Settings.Upper = {false, HorizontalAlign::Right, QString(), IllustrationPlacement::Below, p.At("pics/c.gif")};
               // Four more pictures, each with a line break in its comment, take the album past a
               // single page.
               for (int i = 0; i < 4; ++i)
                   Add(album, p.At("album/a.gif"), QStringLiteral("a\r\nb"));
               const PageReader::ReadResult read = ResponsiveReadWith(album, QByteArray(), QByteArray());
               return read.Ok ? read.Notes + QStringList{read.NotesMessage()} : QStringList{QString()};
           });
    QTest::newRow("photo pages: their folder a link, a file") << MessageOf([](const Place& p) {
        Album album = SmallAlbum(p);
        album.Settings.Style = PageStyle::Responsive;
        Add(album, p.At("album/a.gif"), QString());
        // The last character is cut off so that the link and the file made below stand at the
        // folder's own name.
        const QString folder = PhotoPages::FolderFor(p.Tree.Page).chopped(1);
        QStringList messages;
        QString outputPath;
        if (QFile::link(p.At("pics"), folder))
            messages << PageSet::WritePages(album, outputPath).Message();
        // Takes away the link, not the folder it leads to, and makes room for the plain file of
        // the second case.
        QFile::remove(folder);
        if (Fixture::WriteFile(folder, "x"))
            messages << PageSet::WritePages(album, outputPath).Message();
        return messages;
    });
}

void TestMessageTranslation::everyFragmentIsTranslated()
{
    QFETCH(MessageOf, messages);
    const QStringList texts = messages(m_place);
    // A row that gathers no message would otherwise pass without checking anything, as the loop
    // would not run.
    QVERIFY(!texts.isEmpty());
    for (const QString& text : texts) {
        // Each message holds a text of the translator's: one that did not come about is caught.
        QVERIFY2(text.contains(u'#'), qPrintable(QStringLiteral("no translated text in: ") + text));
        // The '#' proves only that some fragment was translated. A message put together from
        // several may still hold one that was not, and this finds it.
        const QString left = JapaneseIn(text);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("not translated: ") + left + QStringLiteral("\nin: ") + text));
    }
}

// Makes a QCoreApplication without a GUI before the tests run; installTranslator() needs one to
// exist.
QTEST_GUILESS_MAIN(TestMessageTranslation)
#include "tst_messagetranslation.moc"
