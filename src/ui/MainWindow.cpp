#include "ui/MainWindow.h"

#include "core/AlbumDefaults.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "platform/ShellLaunch.h"
#include "platform/UserPrompts.h"
#include "ui/panels/HeadingPanel.h"
#include "ui/panels/ImageListPanel.h"
#include "ui/panels/ImageSizePanel.h"
#include "ui/panels/LinkPanel.h"
#include "ui/panels/PagePanel.h"
#include "ui/widgets/Combos.h"
#include "ui/widgets/KeyButton.h"
#include "ui/widgets/Labels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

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

// The design's client area, 5415 × 5085 twips at 15 twips to the pixel: the start size when
// the captions of this platform's font fit in it.
constexpr QSize DesignClientSize(5415 / 15, 5085 / 15);

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Quillory"));

    // The design places the panel selector and the panels 8 pixels from the window's edges.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_panelChoice = new TextOnlyCombo(QStringLiteral("FCMB"), this);
    m_panelChoice->setAccessibleName(QStringLiteral("設定の選択"));
    m_panelChoice->addItems({QStringLiteral("ページ全体の設定"), QStringLiteral("見出し上段の設定"),
                             QStringLiteral("見出し下段の設定"), QStringLiteral("画像・コメントの設定１"),
                             QStringLiteral("画像・コメントの設定２"), QStringLiteral("ハイパーリンクの設定")});
    m_panelChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(m_panelChoice, 0, Qt::AlignLeft);

    // The first panel is built now; the other five once the window is on the screen (or as
    // soon as anything needs them), so that the first paint waits for none of them.
    m_panels = new PanelStack(this);
    m_page = new PagePanel(m_panels);
    m_panels->addWidget(m_page);
    layout->addWidget(m_panels, 1);

    auto* buttons = new QHBoxLayout;
    m_create = new KeyButton(QStringLiteral("作成"), Indexed("BTN", 0), this);
    m_view = new KeyButton(QStringLiteral("ビュー"), Indexed("BTN", 1), this);
    m_closeButton = new KeyButton(QStringLiteral("閉じる"), Indexed("BTN", 9), this);
    buttons->addWidget(m_create);
    buttons->addWidget(m_view);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);

    connect(m_panelChoice, &QComboBox::currentIndexChanged, this, &MainWindow::ShowChosenPanel);
    connect(m_create, &QPushButton::clicked, this, &MainWindow::Create);
    connect(m_view, &QPushButton::clicked, this, &MainWindow::View);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);

    // Start-up: the first panel, the start values, the page beside the program.
    m_panelChoice->setCurrentIndex(0);
    ShowChosenPanel();
    m_outputPath = Paths::WithTrailingBackslash(Paths::ApplicationDirectory())
                   + AlbumDefaults::OutputFileName;
    LoadAlbum(AlbumDefaults::StartAlbum(m_outputPath));

    setMinimumSize(minimumSizeHint());
    resize(sizeHint().expandedTo(minimumSizeHint()).expandedTo(DesignClientSize));
}

MainWindow::~MainWindow() = default;

bool MainWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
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

    // Controls made now join the end of the window's Tab order; Create, View and Close go
    // back behind them, so that Tab still runs from the panel choice through the panel in
    // front to the three buttons.
    QWidget* last = previousInFocusChain();
    setTabOrder(last, m_create);
    setTabOrder(m_create, m_view);
    setTabOrder(m_view, m_closeButton);

    LoadOtherPanels(m_pending);
    m_pending = Album();
}

void MainWindow::LoadAlbum(const Album& album)
{
    m_page->Load(album.Settings);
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

void MainWindow::Create()
{
    Images().StoreEditedComment();
    const PageWriter::WriteResult result = PageWriter::WriteAlbumPage(CurrentAlbum(), m_outputPath);
    if (!result.Ok())
        UserPrompts::ShowError(this, result.Title(), result.Message());
}

void MainWindow::View()
{
    Shell::OpenWithShell(Shell::ShellOpenAlbumPage, m_outputPath);
}
