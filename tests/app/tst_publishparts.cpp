// The parts of a publish that read what comes from outside or from the pages: the destination's
// address, the record at the destination, the references of a page, the names of files on their
// way, the set of files the pages use, and the digests kept between publishes.

#include "Fixture.h"
#include "publish_support.h"

#include "app/PageCreation.h"
#include "app/PublishDestination.h"
#include "app/PublishFiles.h"
#include "app/PublishRecord.h"
#include "core/ResponsivePage.h"
#include "core/PageTargets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Publish::Destination;

class TestPublishParts : public QObject {
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void addressWrittenBackReadsTheSame_data();
    void addressWrittenBackReadsTheSame();
    void refusedDestinations_data();
    void refusedDestinations();

    void recordRoundTrip();
    void refusedRecords_data();
    void refusedRecords();
    void namesOnTheWay_data();
    void namesOnTheWay();

    void references_data();
    void references();

    void filesOfSeveralPages();
    void filesOfLinkedPagesOfOurs();
    void referencesThatAreRefusedOrMissing();
    void digestsAreKeptButNeverStale();
};

// ---- destinations ------------------------------------------------------------------------------

void TestPublishParts::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("folder");

    QTest::newRow("user, host and folder") << u"sftp://alice@example.jp/var/www/album/"_qs << u"alice"_qs << u"example.jp"_qs << 22
                                           << u"/var/www/album/"_qs;
    QTest::newRow("no trailing slash") << u"sftp://alice@example.jp/var/www"_qs << u"alice"_qs << u"example.jp"_qs << 22
                                       << u"/var/www/"_qs;
    QTest::newRow("scheme in capitals, a port") << u"SFTP://bob@10.0.0.2:2222/srv/"_qs << u"bob"_qs << u"10.0.0.2"_qs << 2222
                                                << u"/srv/"_qs;
    QTest::newRow("no user") << u"sftp://example.jp/srv/site/"_qs << QString() << u"example.jp"_qs << 22 << u"/srv/site/"_qs;
    QTest::newRow("the server's root") << u"sftp://example.jp/"_qs << QString() << u"example.jp"_qs << 22 << u"/"_qs;
    QTest::newRow("from the login folder") << u"sftp://carol@example.jp/~/public_html/"_qs << u"carol"_qs << u"example.jp"_qs << 22
                                           << u"public_html/"_qs;
    QTest::newRow("the login folder itself") << u"sftp://carol@example.jp/~/"_qs << u"carol"_qs << u"example.jp"_qs << 22 << QString();
    QTest::newRow("IPv6 with a port") << u"sftp://dave@[2001:db8::1]:2200/x/"_qs << u"dave"_qs << u"2001:db8::1"_qs << 2200 << u"/x/"_qs;
    QTest::newRow("escapes: space, #, % and UTF-8") << u"sftp://e%20ve@example.jp/a%20b/%231/100%25/%E5%86%99%E7%9C%9F/"_qs
                                                    << u"e ve"_qs << u"example.jp"_qs << 22 << u"/a b/#1/100%/写真/"_qs;
    QTest::newRow("Japanese as it is") << u"sftp://example.jp/写真 夏/"_qs << QString() << u"example.jp"_qs << 22 << u"/写真 夏/"_qs;
    QTest::newRow("doubled slashes") << u"sftp://example.jp//a//b/"_qs << QString() << u"example.jp"_qs << 22 << u"/a/b/"_qs;
    QTest::newRow("blanks around it") << u"  sftp://example.jp/a/  "_qs << QString() << u"example.jp"_qs << 22 << u"/a/"_qs;
}

void TestPublishParts::addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, folder);
    const Publish::ParsedDestination parsed = Publish::ParseDestination(text);
    QVERIFY2(parsed.Ok, qPrintable(parsed.Problem));
    QCOMPARE(parsed.Value.Type, Destination::Kind::Sftp);
    QCOMPARE(parsed.Value.User, user);
    QCOMPARE(parsed.Value.Host, host);
    QCOMPARE(parsed.Value.Port, port);
    QCOMPARE(parsed.Value.RemoteFolder, folder);
}

void TestPublishParts::addressWrittenBackReadsTheSame_data()
{
    addresses_data();
}

void TestPublishParts::addressWrittenBackReadsTheSame()
{
    QFETCH(QString, text);
    const Publish::ParsedDestination parsed = Publish::ParseDestination(text);
    QVERIFY(parsed.Ok);
    const QString written = parsed.Value.Text();
    const Publish::ParsedDestination again = Publish::ParseDestination(written);
    QVERIFY2(again.Ok, qPrintable(written + u' ' + again.Problem));
    QCOMPARE(again.Value.User, parsed.Value.User);
    QCOMPARE(again.Value.Host, parsed.Value.Host);
    QCOMPARE(again.Value.Port, parsed.Value.Port);
    QCOMPARE(again.Value.RemoteFolder, parsed.Value.RemoteFolder);
    QCOMPARE(again.Value.Text(), written);
    // What would end a part of the address is written as its escape.
    QVERIFY(!written.mid(7).contains(u' ') && !written.contains(u'#'));
}

void TestPublishParts::refusedDestinations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    QTest::newRow("nothing") << QString() << u"指定されていません"_qs;
    QTest::newRow("a password in the address") << u"sftp://alice:secret@example.jp/www/"_qs << u"パスワード"_qs;
    QTest::newRow("no folder") << u"sftp://example.jp"_qs << u"フォルダーがありません"_qs;
    QTest::newRow("no host") << u"sftp:///www/"_qs << u"ホスト名がありません"_qs;
    QTest::newRow("a port of letters") << u"sftp://example.jp:ssh/www/"_qs << u"ポート番号"_qs;
    QTest::newRow("a port too large") << u"sftp://example.jp:70000/www/"_qs << u"ポート番号"_qs;
    QTest::newRow("an empty port") << u"sftp://example.jp:/www/"_qs << u"ポート番号"_qs;
    QTest::newRow("a bare #") << u"sftp://example.jp/photos#1/"_qs << u"%23"_qs;
    QTest::newRow("a bare ?") << u"sftp://example.jp/photos?/"_qs << u"%3F"_qs;
    QTest::newRow("a broken escape") << u"sftp://example.jp/a%zzb/"_qs << u"「%」"_qs;
    QTest::newRow("an escape cut short") << u"sftp://example.jp/a%2/"_qs << u"「%」"_qs;
    QTest::newRow("bytes that are not UTF-8") << u"sftp://example.jp/%FF%FE/"_qs << u"「%」"_qs;
    QTest::newRow("an escaped slash") << u"sftp://example.jp/a%2Fb/"_qs << u"使えない文字"_qs;
    QTest::newRow("an escaped control character") << u"sftp://example.jp/a%0Ab/"_qs << u"使えない文字"_qs;
    QTest::newRow("a step up") << u"sftp://example.jp/www/../etc/"_qs << u"「..」"_qs;
    QTest::newRow("a space in the host") << u"sftp://exa mple.jp/www/"_qs << u"使えない文字"_qs;
    QTest::newRow("an IPv6 address without its bracket") << u"sftp://[2001:db8::1/www/"_qs << u"「]」"_qs;
    QTest::newRow("another scheme") << u"ftp://example.jp/www/"_qs << u"SFTP"_qs;
    QTest::newRow("a relative folder") << u"site/album"_qs << u"絶対パス"_qs;
    QTest::newRow("a path into Qt's resources") << u":&/./.."_qs << u"絶対パス"_qs;
}

void TestPublishParts::refusedDestinations()
{
    QFETCH(QString, text);
    QFETCH(QString, said);
    const Publish::ParsedDestination parsed = Publish::ParseDestination(text);
    QVERIFY(!parsed.Ok);
    QVERIFY2(parsed.Problem.contains(said), qPrintable(parsed.Problem));
}

// ---- the record ---------------------------------------------------------------------------------

namespace {

QByteArray Digest(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

QByteArray RecordText(const QString& files, bool complete = true)
{
    return QStringLiteral("{\"format\": \"quillory-publish\", \"version\": 1, \"complete\": %1, \"files\": [%2], \"folders\": []}")
        .arg(complete ? u"true"_qs : u"false"_qs, files)
        .toUtf8();
}

QString Entry(const QString& path, const QString& size = u"3"_qs, const QString& digest = QString())
{
    const QString hex = digest.isEmpty() ? QString::fromLatin1(Digest("abc").toHex()) : digest;
    return QStringLiteral("{\"path\": \"%1\", \"size\": %2, \"sha256\": \"%3\"}").arg(path, size, hex);
}

}  // namespace

void TestPublishParts::recordRoundTrip()
{
    Publish::Record record;
    record.Complete = false;
    record.Files = {{u"index.htm"_qs, 120, Digest("page")},
                    {u"photos/写真 #1 100%.jpg"_qs, 5'000'000'000ll, Digest("photo")},
                    {u"index_thumbs/a.jpg"_qs, 0, Digest("")},
                    // While a publish changes the site, a path stands with what was there and what comes.
                    {u"index.htm"_qs, 130, Digest("new page")}};
    record.Folders = {u"photos"_qs, u"index_thumbs"_qs};
    const Publish::ParsedRecord read = Publish::ParseRecord(Publish::ComposeRecord(record));
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Complete, false);
    QCOMPARE(int(read.Value.Files.size()), 4);
    QCOMPARE(read.Value.Folders, (QStringList{u"index_thumbs"_qs, u"photos"_qs}));
    for (const Publish::RecordedFile& file : record.Files)
        QVERIFY2(std::find(read.Value.Files.begin(), read.Value.Files.end(), file) != read.Value.Files.end(), qPrintable(file.Path));
    // Written again, the same bytes.
    QCOMPARE(Publish::ComposeRecord(read.Value), Publish::ComposeRecord(record));
}

void TestPublishParts::refusedRecords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("said");
    const QString hex = QString::fromLatin1(Digest("abc").toHex());
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << u"JSON"_qs;
    QTest::newRow("another program's") << QByteArray("{\"format\": \"other\"}") << u"公開の記録ではありません"_qs;
    QTest::newRow("a newer version") << QByteArray(R"({"format": "quillory-publish", "version": 2})") << u"新しい版"_qs;
    QTest::newRow("a step up") << RecordText(Entry(u"../outside.htm"_qs)) << u"files[0]"_qs;
    QTest::newRow("a step up inside") << RecordText(Entry(u"a/../../b"_qs)) << u"files[0]"_qs;
    QTest::newRow("an absolute path") << RecordText(Entry(u"/etc/passwd"_qs)) << u"files[0]"_qs;
    QTest::newRow("a backslash") << RecordText(Entry(u"a\\\\..\\\\b"_qs)) << u"files[0]"_qs;
    QTest::newRow("an empty name") << RecordText(Entry(u"a//b"_qs)) << u"files[0]"_qs;
    QTest::newRow("a control character") << RecordText(Entry(u"a\\nb"_qs)) << u"files[0]"_qs;
    QTest::newRow("the record itself") << RecordText(Entry(u".quillory-publish.json"_qs)) << u"files[0]"_qs;
    QTest::newRow("a negative size") << RecordText(Entry(u"a"_qs, u"-1"_qs)) << u"大きさ"_qs;
    QTest::newRow("a fraction of a byte") << RecordText(Entry(u"a"_qs, u"1.5"_qs)) << u"大きさ"_qs;
    QTest::newRow("a size beyond 2^53") << RecordText(Entry(u"a"_qs, u"1e300"_qs)) << u"大きさ"_qs;
    QTest::newRow("a short digest") << RecordText(Entry(u"a"_qs, u"3"_qs, hex.left(63))) << u"sha256"_qs;
    QTest::newRow("a digest in capitals") << RecordText(Entry(u"a"_qs, u"3"_qs, hex.toUpper())) << u"sha256"_qs;
    QTest::newRow("one path twice in a complete record")
        << RecordText(Entry(u"a"_qs) + u',' + Entry(u"a"_qs, u"4"_qs, QString::fromLatin1(Digest("abcd").toHex())))
        << u"二度"_qs;
    QTest::newRow("a folder stepping up")
        << QByteArray(R"({"format": "quillory-publish", "version": 1, "complete": true, "files": [], "folders": [".."]})")
        << u"folders[0]"_qs;
    QTest::newRow("no list of files") << QByteArray(R"({"format": "quillory-publish", "version": 1, "complete": true})")
                                      << u"files"_qs;
}

void TestPublishParts::refusedRecords()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, said);
    const Publish::ParsedRecord read = Publish::ParseRecord(content);
    QVERIFY(!read.Ok);
    QVERIFY2(read.Problem.contains(said), qPrintable(read.Problem));
}

void TestPublishParts::namesOnTheWay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("kept");  // the original name can be told from the name on the way
    QTest::newRow("a page") << u"index.htm"_qs << true;
    QTest::newRow("a hidden name") << u".htaccess"_qs << true;
    QTest::newRow("Japanese") << u"写真 #1.jpg"_qs << true;
    QTest::newRow("a name at the longest") << QString(255, u'x') << false;
    QTest::newRow("Japanese at the longest") << QString(85, QChar(0x5199)) << false;  // 255 bytes
}

void TestPublishParts::namesOnTheWay()
{
    QFETCH(QString, name);
    QFETCH(bool, kept);
    for (const bool aside : {false, true}) {
        const QString made = aside ? Publish::AsideName(name, 0xdeadbeef) : Publish::SendingName(name, 0xdeadbeef);
        QVERIFY2(made.toUtf8().size() <= Publish::MaxNameBytes, qPrintable(made));
        bool isAside = !aside;
        QString original = u"?"_qs;
        QVERIFY2(Publish::IsPublishLeftover(made, &isAside, &original), qPrintable(made));
        QCOMPARE(isAside, aside);
        QCOMPARE(original, kept ? name : QString());
        QVERIFY(!Publish::IsPublishLeftover(name));
    }
    // Names that only look alike are someone else's.
    QVERIFY(!Publish::IsPublishLeftover(u".index.htm.0123abcz.quillory-sending"_qs));
    QVERIFY(!Publish::IsPublishLeftover(u"index.htm.0123abcd.quillory-sending"_qs));
    QVERIFY(!Publish::IsPublishLeftover(u"..0123abcd.quillory-sending"_qs));
    QVERIFY(!Publish::IsPublishLeftover(u".index.htm.0123abcd.quillory-sending.bak"_qs));
}

// ---- references ---------------------------------------------------------------------------------

void TestPublishParts::references_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("relative");  // the paths, in order
    QTest::addColumn<QStringList>("absolute");  // as written

    QTest::newRow("the classic page's attributes")
        << u"<body bgcolor=\"#ffffff\" background=\"bg.gif\"><a href=\"photos/a.jpg\"><img src=\"index_thumbs/a.jpg\" width=\"60\"></a>"_qs
        << QStringList{u"bg.gif"_qs, u"photos/a.jpg"_qs, u"index_thumbs/a.jpg"_qs} << QStringList();
    QTest::newRow("escapes and references decoded")
        << u"<img src=\"a%20b/%231%26%3F.jpg\"><img src=\"x&amp;y.jpg\"><img src=\"&#128512;.png\"><img src=\"&#x5199;.jpg\">"_qs
        << QStringList{u"a b/#1&?.jpg"_qs, u"x&y.jpg"_qs, u"😀.png"_qs, u"写.jpg"_qs} << QStringList();
    QTest::newRow("quotes of both kinds and none")
        << u"<IMG SRC='one.jpg'><img src=two.jpg alt=x><a\nhref = \"three.htm\" >"_qs
        << QStringList{u"one.jpg"_qs, u"two.jpg"_qs, u"three.htm"_qs} << QStringList();
    QTest::newRow("srcset candidates")
        << u"<img srcset=\"t/a-1x.jpg 1x, t/a-2x.jpg 2x\" src=\"t/a-1x.jpg\">"_qs
        << QStringList{u"t/a-1x.jpg"_qs, u"t/a-2x.jpg"_qs, u"t/a-1x.jpg"_qs} << QStringList();
    QTest::newRow("style sheets and style attributes")
        << u"<style>body { background-image: url(\"bg.png\"); } .x { background: url( 'dots.gif' ) }</style>"
           "<div style=\"background:url(tile.jpg)\">"_qs
        << QStringList{u"bg.png"_qs, u"dots.gif"_qs, u"tile.jpg"_qs} << QStringList();
    QTest::newRow("fragments and queries cut off")
        << u"<a href=\"page2.htm#top\"></a><a href=\"a.jpg?v=2\"></a><a href=\"#here\"></a><a href=\"\"></a>"_qs
        << QStringList{u"page2.htm"_qs, u"a.jpg"_qs} << QStringList();
    QTest::newRow("web addresses are no files")
        << u"<a href=\"https://example.jp/\"></a><a href=\"HTTP://x\"></a><a href=\"mailto:a@b\"></a><img src=\"data:image/png;base64,AA\">"
           "<a href=\"//cdn.example.jp/x.js\"></a><a href=\"javascript:void(0)\"></a>"_qs
        << QStringList() << QStringList();
    QTest::newRow("absolute references")
        << u"<img src=\"/srv/bg/tile.gif\"><a href=\"file:///home/u/a.jpg\"></a><img src=\"C:\\Photos\\a.jpg\">"_qs
        << QStringList() << QStringList{u"/srv/bg/tile.gif"_qs, u"file:///home/u/a.jpg"_qs, u"C:\\Photos\\a.jpg"_qs};
    QTest::newRow("comments and scripts skipped")
        << u"<!-- <img src=\"old.jpg\"> --><script>var s = '<img src=\"no.jpg\">';</script><img src=\"yes.jpg\">"_qs
        << QStringList{u"yes.jpg"_qs} << QStringList();
    QTest::newRow("a comment's own markup counts")
        << u"<td>夏の<a href=\"trip/day1.htm\">一日目</a>と<img src=\"trip/icon.gif\"></td>"_qs
        << QStringList{u"trip/day1.htm"_qs, u"trip/icon.gif"_qs} << QStringList();
    QTest::newRow("backslashes read as slashes") << u"<img src=\"sub\\a.jpg\">"_qs << QStringList{u"sub/a.jpg"_qs} << QStringList();
    QTest::newRow("a tag cut off at the end") << u"<img src=\"a.jpg"_qs << QStringList{u"a.jpg"_qs} << QStringList();
}

void TestPublishParts::references()
{
    QFETCH(QString, page);
    QFETCH(QStringList, relative);
    QFETCH(QStringList, absolute);
    QStringList gotRelative;
    QStringList gotAbsolute;
    for (const Publish::Reference& reference : Publish::PageReferences(page)) {
        if (reference.Type == Publish::Reference::Kind::Relative)
            gotRelative << reference.Path;
        else
            gotAbsolute << reference.Written;
    }
    QCOMPARE(gotRelative, relative);
    QCOMPARE(gotAbsolute, absolute);
}

// ---- the files of an album's pages --------------------------------------------------------------

namespace {

// Makes the album's pages as 作成 does; false with the reason in problem.
bool Create(const Album& album, QString& problem)
{
    QString outputPath;
    const PageCreation::Outcome created = PageCreation::Run(album, QString(), outputPath);
    problem = created.ErrorMessage();
    return created.Ok();
}

QStringList PathsOf(const Publish::FileSet& set)
{
    QStringList paths;
    for (const Publish::LocalFile& file : set.Files)
        paths << file.Path;
    return paths;
}

}  // namespace

void TestPublishParts::filesOfSeveralPages()
{
    QTemporaryDir folder;
    QStringList names;
    for (int i = 0; i < 9; ++i)
        names << QStringLiteral("p%1.jpg").arg(i);
    // Nine photos on pages of four: three pages, each with its thumbnails.
    Album album = PublishSupport::MakeAlbum(folder.path(), names, true, true);
    QString problem;
    QVERIFY2(Create(album, problem), qPrintable(problem));
    // A photo beside the others that no page shows, a page of an earlier, longer album and a
    // file of the user's: none is sent.
    QVERIFY(Fixture::WriteFile(folder.filePath(u"photos/unused.jpg"_qs), "x"));
    QVERIFY(QFile::copy(folder.filePath(u"index-3.htm"_qs), folder.filePath(u"index-4.htm"_qs)));
    QVERIFY(Fixture::WriteFile(folder.filePath(u"notes.txt"_qs), "x"));

    const Publish::FileSet set = Publish::CollectFiles(PageTargets::PagePaths(album));
    QVERIFY2(set.Ok(), qPrintable(set.Problem()));
    QVERIFY(set.Missing.isEmpty());
    QStringList expected = PublishSupport::Paths(folder.path());
    for (const QString& other : {u"photos/unused.jpg"_qs, u"index-4.htm"_qs, u"notes.txt"_qs})
        expected.removeAll(other);
    QStringList paths = PathsOf(set);
    // Pictures first, then the pages, the first page last.
    QCOMPARE(paths.last(), u"index.htm"_qs);
    QCOMPARE(set.Files.back().Rank, 2);
    const auto firstPage = std::find_if(set.Files.begin(), set.Files.end(), [](const auto& file) { return file.Rank > 0; });
    QVERIFY(std::all_of(firstPage, set.Files.end(), [](const auto& file) { return file.Path.endsWith(u".htm"); }));
    QVERIFY(std::none_of(set.Files.begin(), firstPage, [](const auto& file) { return file.Path.endsWith(u".htm"); }));
    paths.sort();
    QCOMPARE(paths, expected);
}

void TestPublishParts::filesOfLinkedPagesOfOurs()
{
    QTemporaryDir folder;
    // A second album in a subfolder that the first links as its Next page: its page is the
    // program's, so its photos go too; so do those of a photo page of today's style that the
    // first links as its Previous page; a hand-written page it links goes, but not what that uses.
    Album other = PublishSupport::MakeAlbum(folder.filePath(u"more"_qs), {u"o.jpg"_qs}, false);
    QString problem;
    QVERIFY2(Create(other, problem), qPrintable(problem));
    QVERIFY(Fixture::WriteFile(folder.filePath(u"about.html"_qs), "<html><img src=\"secret.jpg\"></html>"));
    QVERIFY(Fixture::WriteFile(folder.filePath(u"secret.jpg"_qs), "x"));
    // A page of today's style that the second album's page links: read in turn, in UTF-8.
    QVERIFY(QDir().mkpath(folder.filePath(u"more/index_photos"_qs)));
    QVERIFY(Fixture::WriteFile(folder.filePath(u"more/index_photos/o.html"_qs),
                               ResponsivePage::Signature()
                                   + "</head><body>"
                               "<img src=\"../photos/%E5%A4%A7%E3%81%8D%E3%81%84.jpg\" srcset=\"../photos/o.jpg 2x\">"
                               "<a href=\"../index.htm\">back</a></body></html>"));
    QVERIFY(Fixture::WriteFile(folder.filePath(u"more/photos/大きい.jpg"_qs), "large"));
    Album album = PublishSupport::MakeAlbum(folder.path(), {u"a.jpg"_qs}, false);
    album.Settings.Next.Target = folder.filePath(u"more/index.htm"_qs);
    album.Settings.Home.Target = folder.filePath(u"about.html"_qs);
    album.Settings.Previous.Target = folder.filePath(u"more/index_photos/o.html"_qs);
    QVERIFY2(Create(album, problem), qPrintable(problem));

    const Publish::FileSet set = Publish::CollectFiles(PageTargets::PagePaths(album));
    QVERIFY2(set.Ok(), qPrintable(set.Problem()));
    QStringList paths = PathsOf(set);
    paths.sort();
    QCOMPARE(paths, (QStringList{u"about.html"_qs, u"index.htm"_qs, u"more/index.htm"_qs, u"more/index_photos/o.html"_qs,
                                 u"more/photos/o.jpg"_qs, u"more/photos/大きい.jpg"_qs, u"photos/a.jpg"_qs}));
    const auto about = std::find_if(set.Files.begin(), set.Files.end(), [](const auto& file) { return file.Path == u"about.html"; });
    QCOMPARE(about->Rank, 0);  // no page of the program's: sent with the pictures
    const auto photoPage =
        std::find_if(set.Files.begin(), set.Files.end(), [](const auto& file) { return file.Path == u"more/index_photos/o.html"; });
    QCOMPARE(photoPage->Rank, 1);
}

void TestPublishParts::referencesThatAreRefusedOrMissing()
{
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.filePath(u"site"_qs)));
    QVERIFY(QDir().mkpath(folder.filePath(u"elsewhere"_qs)));
    Album album = PublishSupport::MakeAlbum(folder.filePath(u"site"_qs), {u"a.jpg"_qs}, false);
    QVERIFY(Fixture::WriteFile(folder.filePath(u"elsewhere/x.jpg"_qs), "x"));
    QVERIFY(QDir().mkpath(folder.filePath(u"site/.hidden"_qs)));
    QVERIFY(Fixture::WriteFile(folder.filePath(u"site/.hidden/h.jpg"_qs), "x"));
    album.Images.Append({folder.filePath(u"elsewhere/x.jpg"_qs), u"x"_qs});
    album.Images.Append({folder.filePath(u"site/.hidden/h.jpg"_qs), u"h"_qs});
    album.Images.Append({folder.filePath(u"site/photos/gone.jpg"_qs), u"gone"_qs});
    album.Settings.Rows = 4;
    QString problem;
    QVERIFY2(Create(album, problem), qPrintable(problem));

    const Publish::FileSet set = Publish::CollectFiles(PageTargets::PagePaths(album));
    QVERIFY(!set.Ok());
    QCOMPARE(set.Outside.size(), 2);  // the link and the picture of its cell
    QVERIFY(set.Outside.first().contains(u"../elsewhere/x.jpg"_qs));
    QCOMPARE(set.Hidden.size(), 1);
    QCOMPARE(set.Missing, QStringList{u"photos/gone.jpg"_qs});
    QVERIFY(set.Problem().contains(u"../elsewhere/x.jpg"_qs));
    QVERIFY(set.Problem().contains(u".hidden/h.jpg"_qs));
    QVERIFY(set.MissingMessage().contains(u"photos/gone.jpg"_qs));
}

void TestPublishParts::digestsAreKeptButNeverStale()
{
    QTemporaryDir folder;
    Album album = PublishSupport::MakeAlbum(folder.path(), {u"a.jpg"_qs, u"b.jpg"_qs}, false);
    QString problem;
    QVERIFY2(Create(album, problem), qPrintable(problem));
    const QString cacheFile = folder.filePath(u"cache/digests.json"_qs);

    Publish::FileSet set = Publish::CollectFiles(PageTargets::PagePaths(album));
    qint64 read = 0;
    {
        Publish::DigestCache cache(cacheFile);
        QVERIFY(Publish::DigestFiles(set, cache, [&read](qint64 bytes) { read = bytes; }));
        cache.Save();
    }
    QVERIFY(read > 0);
    for (const Publish::LocalFile& file : set.Files) {
        QCOMPARE(file.Sha256, Digest(Fixture::ReadFile(file.Source)));
        QCOMPARE(file.Size, QFileInfo(file.Source).size());
    }

    // Nothing changed: nothing read, the same digests.
    Publish::FileSet again = Publish::CollectFiles(PageTargets::PagePaths(album));
    read = 0;
    {
        Publish::DigestCache cache(cacheFile);
        QVERIFY(Publish::DigestFiles(again, cache, [&read](qint64 bytes) { read = bytes; }));
        cache.Save();
    }
    QCOMPARE(read, 0);
    for (size_t i = 0; i < set.Files.size(); ++i)
        QCOMPARE(again.Files[i].Sha256, set.Files[i].Sha256);

    // A photo replaced by another of the same size, its modification time set back (as cp -p
    // or rsync -t leave it): read again.
    const QString photo = folder.filePath(u"photos/b.jpg"_qs);
    QFile file(photo);
    const QDateTime modified = QFileInfo(photo).lastModified();
    QByteArray content = Fixture::ReadFile(photo);
    content[content.size() / 2] = char(content[content.size() / 2] ^ 0x55);
    QTest::qWait(20);
    QVERIFY(Fixture::WriteFile(photo, content));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(QFileInfo(photo).lastModified(), modified);
    Publish::FileSet changed = Publish::CollectFiles(PageTargets::PagePaths(album));
    {
        Publish::DigestCache cache(cacheFile);
        QVERIFY(Publish::DigestFiles(changed, cache));
    }
    const auto b = std::find_if(changed.Files.begin(), changed.Files.end(), [](const auto& f) { return f.Path == u"photos/b.jpg"; });
    QCOMPARE(b->Sha256, Digest(content));
}

QTEST_GUILESS_MAIN(TestPublishParts)
#include "tst_publishparts.moc"
