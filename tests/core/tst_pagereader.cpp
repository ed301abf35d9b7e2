// The page reader's front: every expected page of the writer reads into an album whose page is
// the same bytes, a page is read from a path (relative or not) as its album's output, and the
// open command tells pages from album files. One page's layout, what is inferred and the joining
// of several pages have tests of their own (tst_pageparser, tst_pageinference, tst_pagesetreader).

#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/PageReader.h"
#include "core/PageSet.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include "pagereader_support.h"
#include "pagewriter_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PageWriterTestSupport;
using namespace PageReaderTestSupport;

class TestPageReader : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyExpectedPageReadsBackToItsBytes_data();
    void everyExpectedPageReadsBackToItsBytes();
    void readNamesThePageAndMakesItTheOutput();
    void pagesAreToldFromAlbumFiles_data();
    void pagesAreToldFromAlbumFiles();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    Place m_place;
};

void TestPageReader::init()
{
    QString error;
    QVERIFY2(MakePlace(&m_root, &m_place, &error), qPrintable(error));
}

void TestPageReader::cleanup()
{
    RemovePlace(&m_root);
}

void TestPageReader::everyExpectedPageReadsBackToItsBytes_data()
{
    QTest::addColumn<QString>("name");
    const QStringList pages = QDir(GoldenPagePath(QString())).entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
    QVERIFY(!pages.isEmpty());
    for (const QString& page : pages)
        QTest::newRow(qPrintable(page)) << page;
}

void TestPageReader::everyExpectedPageReadsBackToItsBytes()
{
    QFETCH(QString, name);
    const QByteArray golden = ReadFile(GoldenPagePath(name));
    QVERIFY(!golden.isEmpty());

    // Read where the writer's tests wrote it, among the same pictures.
    const PageReader::ReadResult read = PageReader::Parse(golden, m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Settings.OutputFile, m_place.Tree.Page);
    const QByteArray again = PageOf(read.Value, m_place.Tree.Page);
    const QString difference = FirstDifference(golden, again);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Read once more from the page written now: the same album.
    const PageReader::ReadResult reread = PageReader::Parse(again, m_place.Tree.Page);
    QVERIFY2(reread.Ok, qPrintable(reread.Problem));
    const QString albums = AlbumDifference(read.Value, reread.Value);
    QVERIFY2(albums.isEmpty(), qPrintable(albums));
    QCOMPARE(reread.Notes, read.Notes);
}

void TestPageReader::readNamesThePageAndMakesItTheOutput()
{
    const QString missing = m_place.At(QStringLiteral("album/none.htm"));
    const PageReader::ReadResult none = PageReader::Read(missing);
    QVERIFY(!none.Ok);
    QVERIFY2(none.Problem.contains(missing), qPrintable(none.Problem));
    const PageReader::ReadResult folder = PageReader::Read(m_place.At(QStringLiteral("album")));
    QVERIFY(!folder.Ok);
    QVERIFY2(folder.Problem.contains(QStringLiteral("フォルダ")), qPrintable(folder.Problem));

    // Read through a relative path: the output file is the page, absolute.
    const Album album = RichAlbum(m_place);
    QVERIFY(WriteFile(m_place.Tree.Page, PageOf(album, m_place.Tree.Page)));
    CurrentDirectoryGuard cwd(m_place.At(QStringLiteral("album/sub")));
    const PageReader::ReadResult read = PageReader::Read(QStringLiteral("../page.htm"));
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Settings.OutputFile, m_place.Tree.Page);
    QVERIFY(read.Value == album);
}

void TestPageReader::pagesAreToldFromAlbumFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // empty: no such file
    QTest::addColumn<bool>("page");

    QTest::newRow("named .htm, whatever it holds") << "a.htm" << QByteArray("{}") << true;
    QTest::newRow("named .HTML") << "a.HTML" << QByteArray("<html>") << true;
    QTest::newRow("an album file's name holding a page") << "a.quillory" << QByteArray("<html>\r\n") << false;
    QTest::newRow("no extension, JSON") << "album-file" << QByteArray("  \n{\"format\": 1}") << false;
    QTest::newRow("no extension, JSON after a byte order mark") << "album-file" << QByteArray("\xEF\xBB\xBF{}") << false;
    QTest::newRow("another extension, a page") << "old.txt" << QByteArray("<html>\r\n\r\n") << true;
    QTest::newRow("no such file, no page name") << "gone" << QByteArray() << false;
    QTest::newRow("no such file named as a page") << "gone.htm" << QByteArray() << true;
}

void TestPageReader::pagesAreToldFromAlbumFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, page);
    const QString path = m_place.At(name);
    if (!content.isEmpty())
        QVERIFY(WriteFile(path, content));
    QCOMPARE(PageReader::IsPage(path), page);
}

QTEST_GUILESS_MAIN(TestPageReader)
#include "tst_pagereader.moc"
