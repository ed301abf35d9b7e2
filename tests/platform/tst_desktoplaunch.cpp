// View: the page goes to the desktop as a local file URL, whatever its name holds, and the
// program shows nothing of its own.

#include "OpenedUrls.h"
#include "ScriptedDialogs.h"
#include "core/PathHelpers.h"
#include "platform/DesktopLaunch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Calls DesktopLaunch::OpenPage and checks what reaches the desktop. Each test creates its
// OpenedUrls before the call and reads the recorded URLs or files afterwards, so the recorder must
// be alive while OpenPage runs. Two of the tests also hold a ScriptedDialogs and require that it
// recorded no prompt. The application directory is process-wide state: one test redirects it, and
// cleanup() resets it after each test function and data row.
class TestDesktopLaunch : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void pageGoesToTheDesktopAsAFileUrl_data();
    void pageGoesToTheDesktopAsAFileUrl();
    void nameWithoutFolderIsInTheApplicationDirectory();
    void everyPressOpensAgain();
};

void TestDesktopLaunch::cleanup()
{
    // QtTest calls this even after a failed check has left the test early, so a temporary
    // directory set by one test does not reach the next.
    Paths::SetApplicationDirectoryForTesting(QString());
}

void TestDesktopLaunch::pageGoesToTheDesktopAsAFileUrl_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("writePage");

    QTest::newRow("plain names") << "album" << "index.htm" << true;
    QTest::newRow("blanks and Japanese") << "夏の 写真/第 1 集" << "ページ 一.htm" << true;
    // Characters that mean something in a URL stay part of the file's name.
    QTest::newRow("URL characters are the name's own") << "a'b $(x) 100%" << "p;q &r #1?.htm" << true;
    // The desktop tells the user that the page is missing; the program asks nothing first.
    QTest::newRow("missing page still goes to the desktop") << "empty" << "Sample.htm" << false;
}

void TestDesktopLaunch::pageGoesToTheDesktopAsAFileUrl()
{
    QFETCH(QString, folder);
    QFETCH(QString, page);
    QFETCH(bool, writePage);

    QTemporaryDir pages;
    QVERIFY(pages.isValid());
    // The folder is made for the missing-page row too, so there just the file itself is absent.
    QVERIFY(QDir(pages.path()).mkpath(folder));
    const QString pagePath = QDir(pages.path()).filePath(folder + QLatin1Char('/') + page);
    if (writePage) {
        QFile file(pagePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html></html>\r\n");
    }

    ScriptedDialogs dialogs;
    OpenedUrls opened;
    // On Windows this passes backslashes, while the comparison below expects the forward slashes
    // of pagePath.
    DesktopLaunch::OpenPage(QDir::toNativeSeparators(pagePath));

    QCOMPARE(opened.Urls().size(), 1);
    const QUrl url = opened.Urls().first();
    QVERIFY2(url.isLocalFile(), qPrintable(url.toString()));
    // With "p;q &r #1?.htm" unescaped, parsing would end the path at '#' and turn "1?.htm" into a
    // fragment.
    QVERIFY2(!url.hasQuery() && !url.hasFragment(), qPrintable(url.toString()));
    QCOMPARE(url.toLocalFile(), pagePath);
    QVERIFY(dialogs.Prompts().isEmpty());
}

void TestDesktopLaunch::nameWithoutFolderIsInTheApplicationDirectory()
{
    QTemporaryDir application;
    QVERIFY(application.isValid());
    Paths::SetApplicationDirectoryForTesting(application.path());

    ScriptedDialogs dialogs;
    OpenedUrls opened;
    DesktopLaunch::OpenPage(QStringLiteral("Sample.htm"));

    QCOMPARE(opened.Files(), QStringList{QDir(application.path()).filePath(QStringLiteral("Sample.htm"))});
    QVERIFY(dialogs.Prompts().isEmpty());
}

void TestDesktopLaunch::everyPressOpensAgain()
{
    QTemporaryDir pages;
    QVERIFY(pages.isValid());
    const QString page = pages.filePath(QStringLiteral("index.htm"));

    OpenedUrls opened;
    DesktopLaunch::OpenPage(page);
    DesktopLaunch::OpenPage(page);
    // Two equal entries are expected: a repeated page is not merged with the one before.
    QCOMPARE(opened.Files(), (QStringList{page, page}));
}

QTEST_MAIN(TestDesktopLaunch)
#include "tst_desktoplaunch.moc"
