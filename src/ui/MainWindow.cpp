#include "ui/MainWindow.h"

#include "core/PageTargets.h"
#include "core/StartFolder.h"
#include "app/AlbumSource.h"
#include "app/CreateTask.h"
#include "app/PageCreation.h"
#include "app/PublishDestination.h"
#include "app/PublishSecrets.h"
#include "app/Publisher.h"

#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/PageSet.h"
#include "core/PathHelpers.h"
#include "platform/DialogService.h"
#include "platform/Pickers.h"
#include "platform/DesktopLaunch.h"
#include "platform/UserPrompts.h"
#include "ui/panels/HeadingPanel.h"
#include "ui/panels/ImageListPanel.h"
#include "ui/panels/ImageSizePanel.h"
#include "ui/panels/LinkPanel.h"
#include "ui/panels/PagePanel.h"
#include "ui/FontStyleDialog.h"
#include "ui/PublishDialog.h"
#include "ui/PublishRun.h"
#include "ui/WindowState.h"
#include "ui/widgets/ChangeWatch.h"
#include "ui/widgets/Combos.h"
#include "ui/widgets/KeyButton.h"
#include "ui/widgets/Labels.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QThreadPool>
#include <QHBoxLayout>
#include <QIcon>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The panels lie on top of each other; only the one in front is measured, so that captions of
// panels not shown yet cost nothing at start-up. The window grows if a panel brought to the
// front needs more room than it has.
class PanelStack : public QStackedWidget {
public:
    explicit PanelStack(QWidget* parent) : QStackedWidget(parent)
    {
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override { return Measured(&QWidget::sizeHint); }
    QSize minimumSizeHint() const override { return Measured(&QWidget::minimumSizeHint); }

private:
    QSize Measured(QSize (QWidget::*hint)() const) const
    {
        const QWidget* panel = currentWidget();
        return panel ? (panel->*hint)() : QSize();
    }
};

// The window's client area at its first start, 361 × 339 pixels, when the captions of this
// platform's font fit in it.
constexpr QSize DesignClientSize(361, 339);

}  // namespace

namespace {

// The page of a new album: beside the program.
QString StartPagePath()
{
    return Paths::WithTrailingBackslash(Paths::StartPageFolder()) + AlbumDefaults::OutputFileName;
}

}  // namespace

// The prepared pages, the task that makes them (destroyed first: it waits for its work) and the
// progress dialog.
struct MainWindow::RunningCreate {
    PageCreation::Prepared Prepared;
    std::unique_ptr<QProgressDialog> Dialog;
    std::unique_ptr<CreateTask> Task;
};

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Quillory"));
    // The headings' font style is asked through the dialog service like every other question;
    // the dialog that answers it is this layer's own.
    DialogService::SetFontStyleEditor(
        [](QWidget* owner, const FontStyle& style) { return FontStyleDialog::Edit(style, owner); });
    m_createThread = new QThreadPool(this);
    m_createThread->setMaxThreadCount(1);
    m_secrets = std::make_unique<Publish::SecretMemory>();

    BuildActions();
    setMenuBar(BuildMenu());
    // The panel selector and the panels stand 8 pixels from the window's edges.
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Panels"));
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 8, 8, 8);
    // A list to choose from: nothing typed ever stands in it, and no text field is made for it.
    m_panelChoice = new TextOnlyCombo(QStringLiteral("FCMB"), central, TextOnlyCombo::TextField::None);
    m_panelChoice->setAccessibleName(tr("設定の選択"));
    m_panelChoice->addItems({tr("ページ全体の設定"), tr("見出し上段の設定"),
                             tr("見出し下段の設定"), tr("画像・コメントの設定１"),
                             tr("画像・コメントの設定２"), tr("ハイパーリンクの設定")});
    // Its entries never change: they are measured when it is first shown, as wide as the
    // widest of them. (Following every change of them would make the list it opens, with its
    // view, before the first paint.)
    m_panelChoice->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    layout->addWidget(m_panelChoice, 0, Qt::AlignLeft);

    // The first panel is built now; the other five once the window is on the screen (or as
    // soon as anything needs them), so that the first paint waits for none of them.
    m_panels = new PanelStack(central);
    m_page = new PagePanel(m_panels);
    m_panels->addWidget(m_page);
    layout->addWidget(m_panels, 1);

    auto* buttons = new QHBoxLayout;
    m_create = new KeyButton(tr("作成"), Indexed("BTN", 0), central);
    m_view = new KeyButton(tr("ビュー"), Indexed("BTN", 1), central);
    m_publish = new KeyButton(tr("公開"), Indexed("BTN", 2), central);
    m_closeButton = new KeyButton(tr("閉じる"), Indexed("BTN", 9), central);
    buttons->addWidget(m_create);
    buttons->addWidget(m_publish);
    buttons->addWidget(m_view);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);

    connect(m_panelChoice, &QComboBox::currentIndexChanged, this, &MainWindow::ShowChosenPanel);
    connect(m_create, &QPushButton::clicked, this, &MainWindow::Create);
    connect(m_view, &QPushButton::clicked, this, &MainWindow::View);
    connect(m_publish, &QPushButton::clicked, this, &MainWindow::PublishAlbum);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);

    // Start-up: the first panel, the start values, the page beside the program.
    m_panelChoice->setCurrentIndex(0);
    ShowChosenPanel();
    TakeAlbum(AlbumDefaults::StartAlbum(StartPagePath()), QString());
    WatchForChanges(*m_page, *this, [this] { UpdateModified(); });

    setMinimumSize(minimumSizeHint());
    // Where the window was last time; on the first run, a size with room for the image list.
    if (!WindowState::RestoreGeometry(*this))
        resize(WindowState::StartSize(*this).expandedTo(DesignClientSize));
}

MainWindow::~MainWindow() = default;

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // The icon is set once the window has been painted: reading it loads the image format
    // plugins, which would otherwise delay the first paint by several milliseconds.
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, [this] {
            setWindowIcon(QIcon(QStringLiteral(":/quillory/quillory.png")));
            BuildPanels();
        });
    }
    return handled;
}

void MainWindow::BuildPanels()
{
    if (m_upper)
        return;
    m_upper = new HeadingPanel(HeadingPanel::Which::Upper, m_panels);
    m_lower = new HeadingPanel(HeadingPanel::Which::Lower, m_panels);
    m_imageSize = new ImageSizePanel(m_panels);
    m_images = new ImageListPanel(m_panels);
    m_links = new LinkPanel(m_panels);
    for (QWidget* panel : std::initializer_list<QWidget*>{m_upper, m_lower, m_imageSize, m_images, m_links})
        m_panels->addWidget(panel);
    connect(m_page, &PagePanel::gridCellsChanged, m_images, &ImageListPanel::ShowGridCells);
    m_images->ShowGridCells(m_page->GridCells());
    connect(m_page, &PagePanel::splitIntoPagesChanged, m_images, &ImageListPanel::ShowSplitIntoPages);
    connect(m_page, &PagePanel::pageStyleChanged, m_imageSize, &ImageSizePanel::ShowPageStyle);
    m_images->ShowSplitIntoPages(m_page->SplitIntoPages());

    // Controls made now join the end of the window's Tab order; Create, View and Close go
    // back behind them, so that Tab still runs from the panel choice through the panel in
    // front to the three buttons.
    QWidget* last = previousInFocusChain();
    setTabOrder(last, m_create);
    setTabOrder(m_create, m_publish);
    setTabOrder(m_publish, m_view);
    setTabOrder(m_view, m_closeButton);

    m_loading = true;
    LoadOtherPanels(m_pending);
    m_loading = false;
    m_pending = Album();

    for (QWidget* panel : std::initializer_list<QWidget*>{m_upper, m_lower, m_imageSize, m_links})
        WatchForChanges(*panel, *this, [this] { UpdateModified(); });
    connect(m_upper, &HeadingPanel::styleChanged, this, &MainWindow::UpdateModified);
    connect(m_lower, &HeadingPanel::styleChanged, this, &MainWindow::UpdateModified);
    connect(m_images, &ImageListPanel::changed, this, &MainWindow::UpdateModified);
}

void MainWindow::LoadAlbum(const Album& album)
{
    // One comparison with the saved album when everything is in, not one per control.
    m_loading = true;
    auto loaded = qScopeGuard([this] {
        m_loading = false;
        UpdateModified();
    });
    m_page->Load(album.Settings);
    m_destination = album.Destination;
    if (!m_upper) {
        m_pending = album;  // for the panels still to be built
        return;
    }
    LoadOtherPanels(album);
}

ImageListPanel& MainWindow::Images()
{
    BuildPanels();
    return *m_images;
}

void MainWindow::LoadOtherPanels(const Album& album)
{
    m_upper->Load(album.Settings.Upper, album.Styles[0]);
    m_lower->Load(album.Settings.Lower, album.Styles[1]);
    m_imageSize->Load(album.Settings);
    m_images->Load(album.Images);
    m_links->Load(album.Settings);
}

Album MainWindow::CurrentAlbum() const
{
    // Before the other panels are built, their part is the album they will be loaded with.
    Album album = m_upper ? Album() : m_pending;
    m_page->Store(album.Settings);
    album.Destination = m_destination;
    if (!m_upper)
        return album;
    m_upper->Store(album.Settings.Upper);
    m_lower->Store(album.Settings.Lower);
    m_imageSize->Store(album.Settings);
    m_links->Store(album.Settings);
    album.Styles = {m_upper->Style(), m_lower->Style()};
    album.Images = m_images->Images();
    return album;
}

void MainWindow::ShowChosenPanel()
{
    // Only choosing an entry switches the panel; typed text chooses none.
    if (m_panelChoice->currentIndex() > 0)
        BuildPanels();
    const int index = m_panelChoice->currentIndex();
    if (index >= 0 && index < m_panels->count())
        m_panels->setCurrentIndex(index);
}


bool MainWindow::AgreePagePlace(const Album& album, PageCreation::Consent& agreed)
{
    const QString& page = album.Settings.OutputFile;
    if (page.isEmpty())
        return true;
    // Told before any question: no answer makes such a page possible.
    if (const QString refusal = PageTargets::OwnFileRefusal(album, m_document.FilePath()); !refusal.isEmpty()) {
        UserPrompts::ShowError(this, tr("作成できません"), refusal);
        return false;
    }
    // The place an album file (or a page) brought with it is shown once, unless it is a page
    // in or below the folder it came from; a place chosen in this window is the user's own.
    if (m_document.PlaceNeedsConfirmation(page)) {
        if (UserPrompts::AskYesNo(this, tr("ページの作成"), m_document.PlaceQuestion(page))
            != Answer::Yes) {
            return false;
        }
        m_document.AgreeToPlace(page);
    }
    const QStringList others = PageCreation::OtherFilesAtPages(album);
    if (!others.isEmpty()) {
        if (UserPrompts::AskYesNo(this, tr("ページの作成"), PageCreation::ReplaceQuestion(others))
            != Answer::Yes) {
            return false;
        }
        agreed.ReplaceOtherFiles = true;
    }
    return true;
}

void MainWindow::Create()
{
    Images().StoreEditedComment();
    const Album album = CurrentAlbum();
    PageCreation::Consent agreed;
    if (!AgreePagePlace(album, agreed))
        return;
    if (PageCreation::RunsAtOnce(album)) {
        const PageCreation::Outcome result = PageCreation::Run(album, m_document.FilePath(), m_outputPath, agreed);
        if (!result.Ok())
            UserPrompts::ShowError(this, result.ErrorTitle(), result.ErrorMessage());
        else if (const QString notice = result.Notice(); !notice.isEmpty())
            UserPrompts::ShowInformation(this, tr("ページの作成"), notice);
        return;
    }

    auto running = std::make_unique<RunningCreate>();
    if (!PageCreation::Begin(album, m_document.FilePath(), agreed, running->Prepared)) {
        UserPrompts::ShowError(this, running->Prepared.Result.ErrorTitle(), running->Prepared.Result.ErrorMessage());
        return;
    }
    // The window answers while the thumbnails and the pages are made on the Create thread; a
    // second Create waits for this one. The progress dialog shows itself when the work takes
    // a while, and its cancel stops the Create before any page is put in place.
    m_create->setEnabled(false);
    const int pages = PageSet::PageCount(album.Settings, album.Images.Count());
    const QString pagesText = tr("%1 ページを作成しています…").arg(pages);
    const bool thumbnails = album.Settings.MakeThumbnails;
    const bool copies = album.Settings.MakeWebCopies;
    const QString picturesText = thumbnails && copies ? tr("縮小画像と公開用の写真を作成しています…")
                                 : thumbnails         ? tr("縮小画像を作成しています…")
                                                      : tr("公開用の写真を作成しています…");
    running->Dialog = std::make_unique<QProgressDialog>(
        thumbnails || copies ? picturesText : pagesText, tr("キャンセル"), 0, 2 * pages, this);
    QProgressDialog& dialog = *running->Dialog;
    dialog.setObjectName(QStringLiteral("PagesProgress"));
    dialog.setWindowTitle(tr("ページの作成"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(250);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    running->Task = std::make_unique<CreateTask>(running->Prepared, *m_createThread);
    CreateTask& task = *running->Task;
    connect(&dialog, &QProgressDialog::canceled, &task, &CreateTask::Cancel);
    connect(&task, &CreateTask::Progressed, &dialog, [&dialog, pagesText](int done, int total, bool makingPages) {
        if (dialog.wasCanceled())
            return;
        if (makingPages && dialog.labelText() != pagesText)
            dialog.setLabelText(pagesText);
        if (total > 0 && dialog.maximum() != total)
            dialog.setMaximum(total);
        dialog.setValue(std::min(done, dialog.maximum()));
    });
    connect(&task, &CreateTask::Ready, this, &MainWindow::FinishCreate);
    m_running = std::move(running);
    task.Start();
}

void MainWindow::FinishCreate()
{
    if (!m_running)
        return;
    const std::unique_ptr<RunningCreate> running = std::move(m_running);
    m_outputPath = running->Task->OutputPath();
    if (running->Task->Cancelled() || running->Dialog->wasCanceled()) {
        // Nothing is put in place; the temporary files go with the prepared pages.
        running->Prepared.Result.Pages.Cancelled = true;
    }
    const PageCreation::Outcome result = PageCreation::Finish(running->Prepared);
    running->Dialog->close();
    m_create->setEnabled(true);
    if (!result.Cancelled()) {
        if (!result.Ok())
            UserPrompts::ShowError(this, result.ErrorTitle(), result.ErrorMessage());
        else if (const QString notice = result.Notice(); !notice.isEmpty())
            UserPrompts::ShowInformation(this, tr("ページの作成"), notice);
    }
    emit CreateFinished();
    if (m_closeAfterCreate) {
        m_closeAfterCreate = false;
        close();
    }
}

bool MainWindow::CreateRunning() const
{
    return m_running != nullptr;
}

void MainWindow::View()
{
    DesktopLaunch::OpenPage(m_outputPath);
}

bool MainWindow::ChooseDestination()
{
    const std::optional<QString> chosen = PublishDialog::Ask(this, m_destination);
    if (!chosen)
        return false;
    m_destination = *chosen;
    m_destinationAgreed = true;
    UpdateModified();
    return true;
}

void MainWindow::PublishAlbum()
{
    if (m_running || m_publishing)
        return;
    Images().StoreEditedComment();
    if (m_destination.isEmpty() && !ChooseDestination())
        return;
    const Publish::ParsedDestination destination = Publish::ParseDestination(m_destination);
    if (!destination.Ok) {
        UserPrompts::ShowError(this, tr("公開できません"), destination.Problem);
        return;
    }
    if (!m_destinationAgreed) {
        if (UserPrompts::AskYesNo(this, tr("公開"),
                                  tr("このアルバムファイルには、次の公開先が書かれています:\n%1\n\n"
                                     "ここに公開しますか？").arg(destination.Value.Text()))
            != Answer::Yes) {
            return;
        }
        m_destinationAgreed = true;
    }
    const Album album = CurrentAlbum();
    PageCreation::Consent agreed;
    if (!AgreePagePlace(album, agreed))
        return;
    Publish::Job job;
    job.Source = album;
    job.AlbumFile = m_document.FilePath();
    job.Agreed = agreed;
    job.To = destination.Value;
    job.CacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    m_create->setEnabled(false);
    m_publish->setEnabled(false);
    m_publishAction->setEnabled(false);
    m_publishing = std::make_unique<PublishRun>(std::move(job), *m_createThread, *m_secrets, this);
    connect(m_publishing.get(), &PublishRun::Ended, this, [this](bool published) {
        // Destroyed once its signal has returned: the run is still on the stack here.
        QTimer::singleShot(0, this, [this, published] {
            m_publishing.reset();
            m_create->setEnabled(true);
            m_publish->setEnabled(true);
            m_publishAction->setEnabled(true);
            emit PublishFinished(published);
            if (m_closeAfterCreate) {
                m_closeAfterCreate = false;
                close();
            }
        });
    });
    m_outputPath = album.Settings.OutputFile;
    m_publishing->Start();
}

void MainWindow::BuildActions()
{
    const auto make = [this](const QString& name, const QString& caption, QKeySequence keys, auto slot) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        // Held by the window, the shortcut works wherever the focus is in it.
        addAction(action);
        return action;
    };
    m_newAction = make(QStringLiteral("NewAlbum"), tr("新規(&N)"), QKeySequence::New, [this] { NewAlbum(); });
    m_openAction = make(QStringLiteral("OpenAlbum"), tr("開く(&O)..."), QKeySequence::Open, [this] { Open(); });
    m_saveAction = make(QStringLiteral("SaveAlbum"), tr("保存(&S)"), QKeySequence::Save, [this] { Save(); });
    m_saveAsAction = make(QStringLiteral("SaveAlbumAs"), tr("名前を付けて保存(&A)..."),
                          // Not every platform names a key for it; Ctrl+Shift+S is the common one.
                          QKeySequence(QKeySequence::SaveAs).isEmpty() ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)
                                                                       : QKeySequence(QKeySequence::SaveAs),
                          [this] { SaveAs(); });
    m_closeAction = make(QStringLiteral("CloseWindow"), tr("閉じる(&C)"), QKeySequence::Close, [this] { close(); });
    m_publishAction = make(QStringLiteral("PublishAlbum"), tr("公開(&P)..."), QKeySequence(Qt::CTRL | Qt::Key_P),
                           [this] { PublishAlbum(); });
    m_destinationAction = make(QStringLiteral("PublishDestination"), tr("公開先(&D)..."), QKeySequence(),
                               [this] { ChooseDestination(); });
}

QMenuBar* MainWindow::BuildMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MenuBar"));
    QMenu* file = bar->addMenu(tr("ファイル(&F)"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(m_newAction);
    file->addAction(m_openAction);
    m_recentMenu = file->addMenu(tr("最近使ったアルバム(&R)"));
    m_recentMenu->setObjectName(QStringLiteral("RecentMenu"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::FillRecentMenu);
    file->addSeparator();
    file->addAction(m_saveAction);
    file->addAction(m_saveAsAction);
    file->addSeparator();
    file->addAction(m_publishAction);
    file->addAction(m_destinationAction);
    file->addSeparator();
    file->addAction(m_closeAction);
    // The albums used last are read from the settings when the menu opens, not before the
    // window is first painted; so is whether there are any, which the menu's entry shows.
    connect(file, &QMenu::aboutToShow, this, &MainWindow::FillRecentMenu);
    return bar;
}

void MainWindow::FillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList recent = m_document.Recent().List();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent.at(i);
        QAction* action = m_recentMenu->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
        action->setObjectName(QStringLiteral("RecentAlbum(%1)").arg(i));
        connect(action, &QAction::triggered, this, [this, path] {
            if (ConfirmUnsavedChanges())
                OpenAlbumFile(path);
        });
    }
    m_recentMenu->setEnabled(!recent.isEmpty());
}

Album MainWindow::AlbumAsTyped() const
{
    Album album = CurrentAlbum();
    if (m_images)
        album.Images = m_images->ImagesAsTyped();
    return album;
}

bool MainWindow::HasUnsavedChanges() const
{
    return m_document.HasChanges(AlbumAsTyped());
}

void MainWindow::UpdateModified()
{
    if (m_loading)
        return;
    setWindowModified(HasUnsavedChanges());
}

QString MainWindow::DocumentName() const
{
    return m_document.Name();
}

void MainWindow::UpdateCaption()
{
    // A new album keeps the program's name alone; an album file, or the page an album was read
    // from, is named; either way with the mark of unsaved changes where the window system
    // shows it.
    setWindowModified(false);
    const QString name = DocumentName();
    setWindowTitle(name.isEmpty() ? QStringLiteral("Quillory[*]") : tr("%1[*] — Quillory").arg(name));
    UpdateModified();
}

bool MainWindow::ConfirmUnsavedChanges()
{
    if (!HasUnsavedChanges())
        return true;
    const QString document = DocumentName();
    const QString name = document.isEmpty() ? tr("新しいアルバム") : tr("「%1」").arg(document);
    switch (UserPrompts::AskSaveChanges(this, QStringLiteral("Quillory"),
                                        tr("%1への変更を保存しますか？").arg(name))) {
    case SaveChoice::Save:
        return Save();
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void MainWindow::TakeAlbum(const Album& album, const QString& albumPath, const QString& openedFrom)
{
    LoadAlbum(album);
    // View opens the page of the album shown until the next Create.
    m_outputPath = album.Settings.OutputFile;
    m_document.Reset(AlbumAsTyped(), albumPath, openedFrom);
    // A destination that came with an album file is the file's, not the user's choice yet.
    m_destinationAgreed = album.Destination.isEmpty() || openedFrom.isEmpty();
    UpdateCaption();
}

bool MainWindow::NewAlbum()
{
    if (!ConfirmUnsavedChanges())
        return false;
    TakeAlbum(AlbumDefaults::StartAlbum(StartPagePath()), QString());
    return true;
}

bool MainWindow::Open()
{
    if (!ConfirmUnsavedChanges())
        return false;
    const auto path = PickAlbumToOpen(this, m_document.Recent().LastFolder());
    return path && OpenAlbumFile(*path);
}

bool MainWindow::OpenAlbumFile(const QString& path)
{
    // A page is read back into its album. It is no album file: the caption stays the
    // program's, and the next Create rewrites the page itself.
    const AlbumSource::Opened opened = AlbumSource::Open(path);
    const bool page = opened.Source == AlbumSource::Kind::Page;
    const QString caption = page ? tr("ページを開く") : tr("アルバムを開く");
    if (!opened.Ok) {
        UserPrompts::ShowError(this, caption, opened.Problem);
        return false;
    }
    TakeAlbum(opened.Value, opened.AlbumPath, path);
    if (!page)
        m_document.Recent().Add(path);
    else if (!opened.Notes.isEmpty())
        UserPrompts::ShowInformation(this, caption, opened.NotesMessage());
    return true;
}

bool MainWindow::Save()
{
    if (m_document.FilePath().isEmpty())
        return SaveAs();
    return SaveTo(m_document.FilePath());
}

bool MainWindow::SaveAs()
{
    const QString start = m_document.FilePath().isEmpty() ? m_document.Recent().LastFolder() : m_document.FilePath();
    const auto path = PickAlbumToSave(this, start);
    return path && SaveTo(*path);
}

bool MainWindow::SaveTo(const QString& path)
{
    Images().StoreTypedComment();
    const Album album = CurrentAlbum();
    const AlbumFile::FileResult result = m_document.SaveTo(album, path);
    if (!result.Ok) {
        UserPrompts::ShowError(this, tr("アルバムの保存"), result.Message);
        return false;
    }
    UpdateCaption();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A Create still running is stopped first, and the window closes once it has ended.
    if (m_running) {
        m_closeAfterCreate = true;
        m_running->Task->Cancel();
        event->ignore();
        return;
    }
    if (m_publishing) {
        m_closeAfterCreate = true;
        m_publishing->Cancel();
        event->ignore();
        return;
    }
    if (ConfirmUnsavedChanges()) {
        WindowState::Save(*this);
        event->accept();
    } else {
        event->ignore();
    }
}
