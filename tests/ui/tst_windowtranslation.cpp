// The windows' and dialogs' texts pass through the installed translator: with a translator that
// answers every text in ASCII, no caption, button, accessible name, tooltip, menu entry or
// question is left in Japanese.

#include "ModalDriver.h"
#include "mainwindow_support.h"

#include "core/AlbumModel.h"
#include "platform/Pickers.h"
#include "platform/QtDialogService.h"
#include "ui/FontStyleDialog.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <functional>

namespace {

// Answers every text with its characters beyond ASCII as '#': what still holds Japanese did not
// pass through it.
class AsciiTranslator final : public QTranslator {
public:
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        QString text = QString::fromUtf8(sourceText);
        for (QChar& c : text) {
            if (c.unicode() > 0x7f)
                c = u'#';
        }
        return text;
    }
    bool isEmpty() const override { return false; }
};

// Kana, kanji and the full- and half-width forms; not the marks that patterns put around a
// text of their own (quotation marks, the list's comma, the full stop), which are no words.
bool HasJapanese(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'「' || u == u'」' || u == u'、' || u == u'。')
            continue;
        if ((u >= 0x3000 && u <= 0x30ff) || (u >= 0x4e00 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef))
            return true;
    }
    return false;
}

// Every text that top and the widgets and actions in it show or say.
QStringList TextsOf(QWidget& top)
{
    QList<QWidget*> widgets = top.findChildren<QWidget*>();
    widgets.prepend(&top);
    QStringList texts;
    for (QWidget* w : widgets) {
        texts << w->windowTitle() << w->accessibleName() << w->accessibleDescription() << w->toolTip() << w->statusTip()
              << w->whatsThis();
        if (const auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        if (const auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        if (const auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        if (const auto* edit = qobject_cast<QLineEdit*>(w))
            texts << edit->placeholderText();
        if (const auto* menu = qobject_cast<QMenu*>(w))
            texts << menu->title();
    }
    for (const QAction* action : top.findChildren<QAction*>())
        texts << action->text() << action->toolTip() << action->statusTip();
    texts.removeAll(QString());
    return texts;
}

// The texts of the next modal dialog of type Dialog, which show opens; the dialog is closed.
template <typename Dialog>
QStringList TextsOfModal(const std::function<void()>& show)
{
    QStringList texts;
    ModalDriver::OnNext<Dialog>([&texts](Dialog* dialog) {
        texts = TextsOf(*dialog);
        dialog->reject();
    });
    show();
    return texts;
}

}  // namespace

using TextsOfWindow = std::function<QStringList(const QString& folder)>;
Q_DECLARE_METATYPE(TextsOfWindow)

class TestWindowTranslation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyTextShownIsTranslated_data();
    void everyTextShownIsTranslated();

private:
    AsciiTranslator m_translator;
};

void TestWindowTranslation::initTestCase()
{
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void TestWindowTranslation::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
}

void TestWindowTranslation::everyTextShownIsTranslated_data()
{
    QTest::addColumn<TextsOfWindow>("texts");

    QTest::newRow("main window: every panel, the menus, the image list") << TextsOfWindow([](const QString& folder) {
        const std::unique_ptr<MainWindow> window = MainWindowSupport::OpenWindow(folder);
        return TextsOf(*window);
    });
    QTest::newRow("font style dialog") << TextsOfWindow([](const QString&) {
        FontStyleDialog dialog(FontStyle{}, nullptr);
        return TextsOf(dialog);
    });
    QTest::newRow("question before unsaved changes are lost") << TextsOfWindow([](const QString&) {
        return TextsOfModal<QMessageBox>([] {
            QtDialogService().AskSaveChanges(nullptr, QStringLiteral("title"), QStringLiteral("text"));
        });
    });
    QTest::newRow("question for a link's web address") << TextsOfWindow([](const QString&) {
        return TextsOfModal<QInputDialog>([] { PickWebAddress(nullptr, QString()); });
    });
    QTest::newRow("refusal of a web address, asked again") << TextsOfWindow([](const QString&) {
        QStringList texts;
        ModalDriver::OnNext<QInputDialog>([&texts](QInputDialog* question) {
            // The refusal opens once the typed text is taken; the question that follows is cancelled.
            ModalDriver::OnNext<QMessageBox>([&texts](QMessageBox* refusal) {
                texts = TextsOf(*refusal);
                ModalDriver::OnNext<QInputDialog>([](QInputDialog* again) { again->reject(); });
                refusal->accept();
            });
            question->setTextValue(QStringLiteral("no address"));
            question->accept();
        });
        PickWebAddress(nullptr, QString());
        return texts;
    });
}

void TestWindowTranslation::everyTextShownIsTranslated()
{
    QFETCH(TextsOfWindow, texts);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList shown = texts(folder.path());
    // A window with none of the translator's texts was not looked at.
    QVERIFY2(shown.join(QString()).contains(u'#'), qPrintable(shown.join(u'\n')));
    QStringList left;
    for (const QString& text : shown) {
        if (HasJapanese(text))
            left << text;
    }
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("not translated:\n") + left.join(u'\n')));
}

QTEST_MAIN(TestWindowTranslation)
#include "tst_windowtranslation.moc"
