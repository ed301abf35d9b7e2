// The images panel as its user meets it: the comment box follows the selection, whatever
// changes it (a click, Ctrl+click, the keyboard, a screen reader), "削除" removes the selected
// image and nothing else, the comment box takes typing only while it edits an entry, goes from
// image to image with Alt+Down and Alt+Up, and says that comments are HTML.

#include "mainwindow_support.h"

#include "ScriptedDialogs.h"
#include "core/PathHelpers.h"
#include "images/ImageListModel.h"
#include "ui/MainWindow.h"
#include "ui/panels/ImageListPanel.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

using namespace MainWindowSupport;

class TestImageListPanel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ctrlClickTakingTheSelectionAwayRemovesNothing();
    void screenReaderSelectionMovesTheCommentBox();
    void commentBoxTakesNoTypingWhileItEditsNothing_data();
    void commentBoxTakesNoTypingWhileItEditsNothing();
    void filesOfSeveralFoldersKeepTheirOwnPaths();
    void deleteKeyOfTheListDoesNotRemoveBehindTheUsersBack();
    void altArrowsInTheCommentBoxGoToTheNextAndPreviousImage();
    void commentBoxSaysItsTextIsHtml();

private:
    void add(const QStringList& files);
    QPlainTextEdit* commentBox() const { return Control<QPlainTextEdit>(*m_window, QStringLiteral("FLD(3)")); }
    QListView* list() const { return ImageListBox(*m_window); }
    QStringList paths() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void TestImageListPanel::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
    ShowPanel(*m_window, 4);
}

void TestImageListPanel::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
}

void TestImageListPanel::add(const QStringList& files)
{
    m_dialogs->QueueFiles(files);
    Click(*m_window, PickerButton(*m_window, 7));
}

QStringList TestImageListPanel::paths() const
{
    QStringList result;
    const Album album = m_window->CurrentAlbum();
    for (const ImageEntry& entry : album.Images.Entries())
        result.append(entry.Path);
    return result;
}

void TestImageListPanel::ctrlClickTakingTheSelectionAwayRemovesNothing()
{
    add({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif"), QStringLiteral("/p/c.gif")});
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, LineRect(*list(), 1).center());
    commentBox()->selectAll();
    QTest::keyClicks(commentBox(), QStringLiteral("kept"));

    // Ctrl+click on the selected line takes the selection away; the focused line stays.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier, LineRect(*list(), 1).center());
    QCOMPARE(SelectedRow(*list()), -1);
    QCOMPARE(list()->currentIndex().row(), 1);
    // The change of selection stored the comment.
    QCOMPARE(m_window->CurrentAlbum().Images[1].Comment, QStringLiteral("kept"));
    QCOMPARE(m_window->Images().EditedIndex(), -1);

    Click(*m_window, PickerButton(*m_window, 8));
    QCOMPARE(paths(), (QStringList{"/p/a.gif", "/p/b.gif", "/p/c.gif"}));
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("3"));
}

void TestImageListPanel::screenReaderSelectionMovesTheCommentBox()
{
    add({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif"), QStringLiteral("/p/c.gif")});
    QCOMPARE(SelectedRow(*list()), 2);

    // A screen reader selects a line through the list's accessible interface, without moving
    // the focus or the current line.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list());
    QVERIFY(accessible);
    QAccessibleTableInterface* table = accessible->tableInterface();
    QVERIFY(table);
    QVERIFY(table->selectRow(0));

    QCOMPARE(SelectedRow(*list()), 0);
    QCOMPARE(commentBox()->toPlainText(), QStringLiteral("a.gif"));
    QCOMPARE(m_window->Images().EditedIndex(), 0);

    // "削除" removes the line the screen reader selected, and no other.
    Click(*m_window, PickerButton(*m_window, 8));
    QCOMPARE(paths(), (QStringList{"/p/b.gif", "/p/c.gif"}));
}

void TestImageListPanel::commentBoxTakesNoTypingWhileItEditsNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("after 削除") << QStringLiteral("remove");
    QTest::newRow("after 全消") << QStringLiteral("clear");
    QTest::newRow("after 作成") << QStringLiteral("create");
    QTest::newRow("at start") << QStringLiteral("none");
}

void TestImageListPanel::commentBoxTakesNoTypingWhileItEditsNothing()
{
    QFETCH(QString, action);
    if (action != QLatin1String("none"))
        add({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif")});
    const QString shownBefore = commentBox()->toPlainText();
    if (action == QLatin1String("remove")) {
        Click(*m_window, PickerButton(*m_window, 8));
    } else if (action == QLatin1String("clear")) {
        m_dialogs->QueueAnswer(Answer::Yes);
        Click(*m_window, PickerButton(*m_window, 9));
    } else if (action == QLatin1String("create")) {
        Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
        QVERIFY(WaitForCreate(*m_window));
    }

    QCOMPARE(m_window->Images().EditedIndex(), -1);
    QCOMPARE(commentBox()->toPlainText(), shownBefore);  // it keeps showing what it showed
    QVERIFY(commentBox()->isReadOnly());
    commentBox()->setFocus();
    QTest::keyClicks(commentBox(), QStringLiteral("lost?"));
    QCOMPARE(commentBox()->toPlainText(), shownBefore);
    // Tab passes it by: a box that takes no typing is no stop for the keyboard.
    QCOMPARE(commentBox()->focusPolicy(), Qt::ClickFocus);
}

void TestImageListPanel::filesOfSeveralFoldersKeepTheirOwnPaths()
{
    // A native dialog's recent or search view can return files of several folders at once.
    add({QStringLiteral("/trip/day1/a.jpg"), QStringLiteral("/home/pics/b.png"), QStringLiteral("/c.gif")});
    QCOMPARE(Lines(*list(), ImageListModel::PathRole), (QStringList{"/trip/day1/a.jpg", "/home/pics/b.png", "/c.gif"}));
    QCOMPARE(paths(), Lines(*list(), ImageListModel::PathRole));
    QCOMPARE(m_window->CurrentAlbum().Images[1].Comment, QStringLiteral("b.png"));
}

void TestImageListPanel::deleteKeyOfTheListDoesNotRemoveBehindTheUsersBack()
{
    // Moving through the list with the keyboard selects as it goes; nothing is removed until
    // "削除" is pressed, and then the selected line goes.
    add({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif"), QStringLiteral("/p/c.gif")});
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Up);
    QCOMPARE(SelectedRow(*list()), 1);
    QCOMPARE(commentBox()->toPlainText(), QStringLiteral("b.gif"));
    QCOMPARE(paths().size(), 3);
    Click(*m_window, PickerButton(*m_window, 8));
    QCOMPARE(paths(), (QStringList{"/p/a.gif", "/p/c.gif"}));
    QCOMPARE(SelectedRow(*list()), -1);
}

void TestImageListPanel::altArrowsInTheCommentBoxGoToTheNextAndPreviousImage()
{
    add({QStringLiteral("/trip/a.jpg"), QStringLiteral("/trip/b.jpg"), QStringLiteral("/trip/c.jpg")});
    SelectRow(*list(), 0);
    QPlainTextEdit* box = commentBox();
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    box->moveCursor(QTextCursor::End);
    TypeText(box, QStringLiteral(" 海"));

    // The comment typed is stored, the next image's comment comes up, the typing goes on there.
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(SelectedRow(*list()), 1);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->toPlainText(), QStringLiteral("b.jpg"));
    QCOMPARE(m_window->CurrentAlbum().Images[0].Comment, QStringLiteral("a.jpg 海"));

    // At the last image Alt+Down goes nowhere; Alt+Up goes back, up to the first.
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(SelectedRow(*list()), 2);
    QCOMPARE(box->toPlainText(), QStringLiteral("c.jpg"));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(box, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(SelectedRow(*list()), 0);
    QCOMPARE(box->toPlainText(), QStringLiteral("a.jpg 海"));
    QVERIFY(box->hasFocus());
    // Nothing moved: the keys go from image to image, they do not move images.
    QCOMPARE(paths(), (QStringList{"/trip/a.jpg", "/trip/b.jpg", "/trip/c.jpg"}));
}

void TestImageListPanel::commentBoxSaysItsTextIsHtml()
{
    QPlainTextEdit* box = commentBox();
    QVERIFY2(box->placeholderText().contains(QStringLiteral("HTML")), qPrintable(box->placeholderText()));
    QVERIFY(box->placeholderText().contains(QStringLiteral("<b>太字</b>")));
    // The tooltip shows the tags as they are typed, not as bold text.
    QTextDocument tip;
    tip.setHtml(box->toolTip());
    QVERIFY2(tip.toPlainText().contains(QStringLiteral("<b>太字</b>")), qPrintable(tip.toPlainText()));
    QVERIFY(box->accessibleDescription().contains(QStringLiteral("HTML")));
}

QTEST_MAIN(TestImageListPanel)
#include "tst_imagelistpanel.moc"
