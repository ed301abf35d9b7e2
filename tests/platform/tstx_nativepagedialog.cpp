// The page-file picker with a native dialog: the GTK file chooser that Debian's platform theme
// gives Qt, under a real X server. The chooser is no Qt widget, so it is driven from outside as
// a user would drive it: xdotool types into its focused name field and presses Return. What the
// chooser shows (its action, its buttons, the text in its name field) is read from GTK itself.

#include "ModalDriver.h"
#include "platform/Pickers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <dlfcn.h>

namespace {

// Runs xdotool with arguments while the event loop goes on (the chooser is drawn and answers
// the keys in this very loop). A run that fails says so; what it should have done then does
// not show in the chooser, which the test checks.
void Xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    const bool finished = process.waitForStarted()
        && QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
        qWarning() << "xdotool" << arguments << "did not start or ran out of time";
    } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "xdotool" << arguments << "failed:" << process.readAllStandardError();
    }
}

// The file dialog being shown; with a native dialog in use it is no window on the screen.
QFileDialog* ShownFileDialog()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// What the GTK file chooser shows, read from GTK as the platform theme loaded it. The test
// links no GTK of its own; it looks, and leaves the driving to the keyboard.
class GtkChooserProbe {
public:
    struct State {
        bool shown = false;         // a file chooser dialog is mapped
        bool active = false;        // it is the window that takes the keyboard
        bool nameFocused = false;   // its keyboard focus is in a text field
        QString name;               // the text of that field
        QString folder;             // the folder it shows
        int action = -1;            // GtkFileChooserAction: 0 open, 1 save
        QString acceptLabel;        // the label of the button that accepts
        bool confirmsReplacing = true;
        bool questionShown = false; // another dialog of GTK's is shown
    };

    static constexpr int SaveAction = 1;

    GtkChooserProbe() = default;
    GtkChooserProbe(const GtkChooserProbe&) = delete;
    GtkChooserProbe& operator=(const GtkChooserProbe&) = delete;

    // False when GTK is not loaded: the platform theme did not load.
    bool Load()
    {
        gtk_ = dlopen("libgtk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        gobject_ = dlopen("libgobject-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
        glib_ = dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!gtk_ || !gobject_ || !glib_)
            return false;
        return Resolve(gtk_, "gtk_window_list_toplevels", listToplevels_)
            && Resolve(glib_, "g_list_free", listFree_)
            && Resolve(gobject_, "g_type_check_instance_is_a", isA_)
            && Resolve(gtk_, "gtk_file_chooser_dialog_get_type", chooserDialogType_)
            && Resolve(gtk_, "gtk_dialog_get_type", dialogType_)
            && Resolve(gtk_, "gtk_entry_get_type", entryType_)
            && Resolve(gtk_, "gtk_widget_get_mapped", mapped_)
            && Resolve(gtk_, "gtk_window_is_active", isActive_)
            && Resolve(gtk_, "gtk_window_get_focus", focus_)
            && Resolve(gtk_, "gtk_entry_get_text", entryText_)
            && Resolve(gtk_, "gtk_file_chooser_get_action", action_)
            && Resolve(gtk_, "gtk_file_chooser_get_do_overwrite_confirmation", confirms_)
            && Resolve(gtk_, "gtk_file_chooser_get_current_folder", currentFolder_)
            && Resolve(glib_, "g_free", free_)
            && Resolve(gtk_, "gtk_dialog_get_widget_for_response", widgetForResponse_)
            && Resolve(gtk_, "gtk_button_get_label", buttonLabel_);
    }

    ~GtkChooserProbe()
    {
        for (void* library : {gtk_, gobject_, glib_}) {
            if (library)
                dlclose(library);
        }
    }

    State Read() const
    {
        State state;
        ListNode* toplevels = listToplevels_();
        for (ListNode* node = toplevels; node; node = node->next) {
            void* window = node->data;
            if (!mapped_(window))
                continue;
            if (!isA_(window, chooserDialogType_())) {
                state.questionShown = state.questionShown || isA_(window, dialogType_());
                continue;
            }
            state.shown = true;
            state.active = isActive_(window);
            if (void* focused = focus_(window); focused && isA_(focused, entryType_())) {
                state.nameFocused = true;
                state.name = QString::fromUtf8(entryText_(focused));
            }
            if (char* folder = currentFolder_(window)) {
                state.folder = QString::fromUtf8(folder);
                free_(folder);
            }
            state.action = action_(window);
            state.confirmsReplacing = confirms_(window);
            // Qt's chooser accepts with GTK_RESPONSE_OK.
            if (void* accept = widgetForResponse_(window, -5))
                state.acceptLabel = QString::fromUtf8(buttonLabel_(accept));
        }
        listFree_(toplevels);
        return state;
    }

private:
    struct ListNode {
        void* data;
        ListNode* next;
        ListNode* prev;
    };

    template <typename Function>
    static bool Resolve(void* library, const char* name, Function*& function)
    {
        function = reinterpret_cast<Function*>(dlsym(library, name));
        return function != nullptr;
    }

    void* gtk_ = nullptr;
    void* gobject_ = nullptr;
    void* glib_ = nullptr;
    ListNode* (*listToplevels_)() = nullptr;
    void (*listFree_)(ListNode*) = nullptr;
    int (*isA_)(void*, unsigned long) = nullptr;
    unsigned long (*chooserDialogType_)() = nullptr;
    unsigned long (*dialogType_)() = nullptr;
    unsigned long (*entryType_)() = nullptr;
    int (*mapped_)(void*) = nullptr;
    int (*isActive_)(void*) = nullptr;
    void* (*focus_)(void*) = nullptr;
    const char* (*entryText_)(void*) = nullptr;
    int (*action_)(void*) = nullptr;
    int (*confirms_)(void*) = nullptr;
    char* (*currentFolder_)(void*) = nullptr;
    void (*free_)(void*) = nullptr;
    void* (*widgetForResponse_)(void*, int) = nullptr;
    const char* (*buttonLabel_)(void*) = nullptr;
};

// What the run of one native dialog saw.
struct NativeRun {
    bool dialogShown = false;
    bool native = false;              // the dialog was the platform's, not Qt's own
    bool gtkLoaded = false;
    bool ready = false;               // the chooser showed, took the keyboard, name field focused
    GtkChooserProbe::State seen;      // the chooser as it was then
    bool nameTaken = false;           // the typed name stood in the name field
    QString nameShown;                // what stood there
    bool asked = false;               // the chooser asked a question
    bool closedByKeys = false;        // the keys closed the dialog, with no question between
};

// Schedules keys for the native dialog that the next picker call shows: once the chooser takes
// the keyboard, typed goes into its name field and key is pressed; the dialog is then expected
// to close, asking nothing. One that stays open is cancelled by the driver. A native dialog is
// the active modal widget like Qt's own, though it shows nothing of its own on the screen.
// The waits are long: under the sanitizers GTK takes its time over every key.
void DriveNextNativeDialog(NativeRun& run, const QString& typed, const QString& key)
{
    ModalDriver::OnNext<QFileDialog>([&run, typed, key](QFileDialog* dialog) {
        run.dialogShown = true;
        // Qt's own dialog shows itself as a widget with a name field; a native one does neither.
        run.native = dialog->testAttribute(Qt::WA_DontShowOnScreen)
            && !dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        GtkChooserProbe gtk;
        run.gtkLoaded = gtk.Load();
        if (!run.native || !run.gtkLoaded)
            return;

        // The keyboard focus goes to the chooser's window, as a window manager would give it.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        Xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--sync"),
                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                 QStringLiteral("--name"), QString(), QStringLiteral("windowfocus"),
                 QStringLiteral("--sync")});
        run.ready = QTest::qWaitFor([&] {
            run.seen = gtk.Read();
            return run.seen.shown && run.seen.active && run.seen.nameFocused;
        }, 30000);
        if (!run.ready)
            return;

        // A question from the chooser (whether to replace a file, say) runs a loop of its own
        // inside the key that brought it, so this loop cannot see it: a timer, which still
        // fires there, notes it and answers it with Escape.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!run.asked && gtk.Read().questionShown) {
                run.asked = true;
                QProcess::startDetached(QStringLiteral("xdotool"),
                                        {QStringLiteral("key"), QStringLiteral("Escape")});
            }
        });
        watch.start(100);

        // As a user does: type the name over whatever the field shows, press the key, and press
        // it once more when nothing happened (GTK may let a key pass while it still completes
        // the name just typed).
        QElapsedTimer elapsed;
        elapsed.start();
        while (!run.asked && elapsed.elapsed() < 60000) {
            run.nameShown = gtk.Read().name;
            if (run.nameShown != typed) {
                Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
                Xdotool({QStringLiteral("type"), QStringLiteral("--"), typed});
                run.nameTaken = QTest::qWaitFor([&] {
                    run.nameShown = gtk.Read().name;
                    return run.nameShown == typed;
                }, 30000);
                if (!run.nameTaken)
                    break;
            }
            Xdotool({QStringLiteral("key"), QStringLiteral("--"), key});
            if (QTest::qWaitFor([&] { return !dialog->isVisible() || run.asked; }, 2000))
                break;
        }
        run.closedByKeys = !dialog->isVisible() && !run.asked;
    });
}

// A button label without its mnemonic mark ("&Save", "_Save", "保存(&S)": "Save", "保存").
QString WithoutMnemonic(QString label)
{
    static const QRegularExpression mark(QStringLiteral("\\([&_].\\)$|[&_]"));
    return label.remove(mark);
}

// Qt's chooser labels its buttons with Qt's standard texts, in the language in use.
QString StandardLabel(const char* text)
{
    return WithoutMnemonic(QCoreApplication::translate("QPlatformTheme", text));
}

}  // namespace

class TestNativePageDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void chooserTakesNewPageName_data();
    void chooserTakesNewPageName();
    void chooserCancel();

private:
    QTemporaryDir folder_;
    QTemporaryDir settings_;
    QString startDirectory_;
    QTranslator japanese_;
};

void TestNativePageDialog::initTestCase()
{
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath)
        + QStringLiteral("/platformthemes/libqgtk3.so");
    if (!QFileInfo::exists(plugin))
        QSKIP("the GTK platform theme plugin is not installed (Debian: qt6-gtk-platformtheme)");
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "runs on an X server: xvfb-run with QT_QPA_PLATFORM=xcb");
    QVERIFY2(qgetenv("QT_QPA_PLATFORMTHEME") == "gtk3", "runs with QT_QPA_PLATFORMTHEME=gtk3");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is not installed (scripts/setup.sh installs it)");
    // Qt's texts in Japanese, as the program shows them, where the translation is installed.
    if (japanese_.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&japanese_);

    QVERIFY(folder_.isValid());
    QFile old(folder_.filePath(QStringLiteral("old.htm")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("<html></html>\r\n");

    // A file dialog opens in the folder it last visited, or else in the current folder. The
    // folder of an earlier run, kept in Qt's settings, is kept out of this one: the chooser
    // opens in the test's folder, and the user's settings stay as they were.
    QVERIFY(settings_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings_.path()));
    QVERIFY2(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName().startsWith(settings_.path()),
             "Qt's settings were read before the test could move them");
    startDirectory_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder_.path()));
}

void TestNativePageDialog::cleanupTestCase()
{
    if (!startDirectory_.isEmpty())
        QDir::setCurrent(startDirectory_);
}

void TestNativePageDialog::cleanup()
{
    QVERIFY(QTest::qWaitFor([] { return ShownFileDialog() == nullptr; }, 2000));
}

void TestNativePageDialog::chooserTakesNewPageName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("picked");

    QTest::newRow("new name gets .htm") << QStringLiteral("new album page")
                                        << QStringLiteral("new album page.htm");
    QTest::newRow("new name in .HTML keeps it") << QStringLiteral("Index.HTML")
                                                << QStringLiteral("Index.HTML");
    QTest::newRow("existing page is taken without a question") << QStringLiteral("old.htm")
                                                               << QStringLiteral("old.htm");
}

void TestNativePageDialog::chooserTakesNewPageName()
{
    QFETCH(QString, typed);
    QFETCH(QString, picked);

    NativeRun run;
    DriveNextNativeDialog(run, typed, QStringLiteral("Return"));
    const std::optional<QString> path = PickFile(nullptr, FileKind::Page);

    QVERIFY(run.dialogShown);
    QVERIFY2(run.native, "Qt's own dialog was shown, not the platform's");
    QVERIFY2(run.gtkLoaded, "the platform theme did not load GTK");
    QVERIFY2(run.seen.shown, "the GTK chooser did not show");
    QVERIFY2(run.seen.active, "the GTK chooser did not take the keyboard");
    // A chooser that saves: GTK's save action, a Save button, and no question about replacing.
    QCOMPARE(run.seen.action, GtkChooserProbe::SaveAction);
    const QString acceptLabel = WithoutMnemonic(run.seen.acceptLabel);
    QCOMPARE(acceptLabel, StandardLabel("Save"));
    QVERIFY2(acceptLabel != StandardLabel("Open") && !acceptLabel.contains(QStringLiteral("開く")),
             qPrintable(acceptLabel));
    QVERIFY(!run.seen.confirmsReplacing);
    QVERIFY2(run.ready, "no name field of the chooser took the keyboard");
    QCOMPARE(run.seen.folder, folder_.path());
    QVERIFY2(run.nameTaken, qPrintable(QStringLiteral("the name field shows: ") + run.nameShown));
    QVERIFY2(!run.asked, "the chooser asked a question");
    QVERIFY2(run.closedByKeys, "the chooser did not take the name");

    QVERIFY(path);
    QCOMPARE(*path, folder_.filePath(picked));
    // Choosing a name writes nothing.
    QCOMPARE(QDir(folder_.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.htm")});
}

void TestNativePageDialog::chooserCancel()
{
    NativeRun run;
    DriveNextNativeDialog(run, QStringLiteral("typed then cancelled"), QStringLiteral("Escape"));
    const std::optional<QString> path = PickFile(nullptr, FileKind::Page);

    QVERIFY(run.dialogShown);
    QVERIFY(run.native);
    QVERIFY(run.ready);
    QVERIFY(run.nameTaken);
    QVERIFY(run.closedByKeys);
    QVERIFY2(!path, qPrintable(path.value_or(QString())));
}

QTEST_MAIN(TestNativePageDialog)
#include "tstx_nativepagedialog.moc"
