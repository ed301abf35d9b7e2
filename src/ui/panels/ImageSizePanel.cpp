/*
 * Lays out the image panel's controls on one grid and copies their values to and from an
 * AlbumSettings. The widgets themselves hold the state: Load writes the settings into them and
 * Store reads them back, so an edit reaches the settings only through Store. In between, the bars'
 * valueChanged signals keep the number displays in step through ShowValues, and the web copies'
 * check box enables or disables its dependent controls through ShowWebCopyOptions. ShowPageStyle,
 * called from outside, does the same for the aspect option.
 */
#include "ui/panels/ImageSizePanel.h"

#include "core/AlbumDefaults.h"
#include "ui/widgets/Combos.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/SpinBar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>

ImageSizePanel::ImageSizePanel(QWidget* parent)
    : QFrame(parent)
{
    using namespace AlbumDefaults;
    setObjectName(Indexed("BoxLine", 3));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    auto* grid = new QGridLayout(this);
    // Column 8 takes the spare width, so the controls in columns 0 to 7 stay together on the left.
    // The check boxes below span columns 1 to 8 and can run into that room.
    grid->setColumnStretch(8, 1);

    grid->addWidget(NewCaption(Indexed("LBL", 30), tr("画像サイズ"), this), 0, 0);
    grid->addWidget(NewCaption(Indexed("LBL", 25), tr("サイズ"), this), 0, 1);
    const QString widest = QStringLiteral("888");
    m_width = new SpinBar(Qt::Vertical, ImageWidthMin, ImageWidthMax, Indexed("VSCR", 4),
                          tr("画像の幅"), this);
    m_widthShown = NewNumberDisplay(Indexed("DSP", 12), tr("画像の幅"), widest, this);
    m_height = new SpinBar(Qt::Vertical, ImageHeightMin, ImageHeightMax, Indexed("VSCR", 5),
                           tr("画像の高さ"), this);
    m_heightShown = NewNumberDisplay(Indexed("DSP", 13), tr("画像の高さ"), widest, this);
    grid->addWidget(m_width, 0, 2);
    grid->addWidget(m_widthShown, 0, 3);
    grid->addWidget(NewCaption(Indexed("LBL", 31), tr("Pix×"), this), 0, 4);
    grid->addWidget(m_height, 0, 5);
    grid->addWidget(m_heightShown, 0, 6);
    grid->addWidget(NewCaption(Indexed("LBL", 32), QStringLiteral("Pix"), this), 0, 7);

    m_blankEmpty = new QCheckBox(tr("空の部分は、空白にする"), this);
    m_blankEmpty->setObjectName(Indexed("CHK", 2));
    m_blankMissing = new QCheckBox(tr("ファイルがない場合は、空白にする"), this);
    m_blankMissing->setObjectName(Indexed("CHK", 3));
    grid->addWidget(m_blankEmpty, 1, 1, 1, 8);
    grid->addWidget(m_blankMissing, 2, 1, 1, 8);
    // Smaller copies of the photos beside the page: the page looks the same, and loads lighter.
    m_makeThumbnails = new QCheckBox(tr("縮小画像を作る"), this);
    m_makeThumbnails->setObjectName(QStringLiteral("MakeThumbnails"));
    m_makeThumbnails->setAccessibleName(m_makeThumbnails->text());
    m_makeThumbnails->setAccessibleDescription(
        tr("ページには画像サイズの 2 倍までに縮小した画像を載せ、元の写真へリンクします"));
    grid->addWidget(m_makeThumbnails, 3, 1, 1, 8);
    // Each photo in its own shape inside the image size, instead of stretched to it.
    m_keepAspect = new QCheckBox(tr("写真の縦横比を保つ"), this);
    m_keepAspect->setObjectName(QStringLiteral("KeepAspect"));
    m_keepAspect->setAccessibleName(m_keepAspect->text());
    m_keepAspect->setAccessibleDescription(
        tr("従来の表のページで、写真を画像サイズに引き伸ばさず、縦横比を保って画像サイズの中に収めます"));
    grid->addWidget(m_keepAspect, 4, 1, 1, 8);
    // Fills rows 5 to 8. Row 9 is then a gap of 6 pixels and the comment rows start at 10, so one
    // more row of web copy options would mean moving every row number below.
    AddWebCopyControls(*grid, 5);
    grid->setRowMinimumHeight(9, 6);

    const QStringList across = {tr("中央"), tr("左寄せ"), tr("右寄せ")};
    // The second entry ends in a blank, as the entry has always read.
    const QStringList down = {tr("中央"), tr("上寄せ "), tr("下寄せ")};
    QLabel* acrossCaption = NewCaption(Indexed("LBL", 12), tr("横配置"), this);
    QLabel* downCaption = NewCaption(Indexed("LBL", 13), tr("縦配置"), this);
    m_commentAlign = new AlignmentCombo(Indexed("CMB", 2), tr("コメント 横配置"), across, this);
    // The order of the entries in across and down has to match what AlignmentCombo makes of its
    // rows, since Load and Store pass alignments and not texts.
    m_commentVAlign = new AlignmentCombo(Indexed("CMB", 3), tr("コメント 縦配置"), down, this);
    acrossCaption->setBuddy(m_commentAlign);
    downCaption->setBuddy(m_commentVAlign);
    grid->addWidget(NewCaption(Indexed("LBL", 11), tr("コメント"), this), 10, 0);
    grid->addWidget(acrossCaption, 10, 1);
    grid->addWidget(m_commentAlign, 10, 2, 1, 6, Qt::AlignLeft);
    grid->addWidget(downCaption, 11, 1);
    grid->addWidget(m_commentVAlign, 11, 2, 1, 6, Qt::AlignLeft);
    grid->setRowStretch(12, 1);

    connect(m_width, &QScrollBar::valueChanged, this, &ImageSizePanel::ShowValues);
    connect(m_height, &QScrollBar::valueChanged, this, &ImageSizePanel::ShowValues);
}

// Uses four grid rows from row on: the check box in column 1, then the long side, the shooting
// information and the link to the originals, set in by one column to show that they depend on it.
// With row 5 these are rows 5, 6, 7 and 8.
void ImageSizePanel::AddWebCopyControls(QGridLayout& grid, int row)
{
    using namespace AlbumDefaults;
    // A copy of every photo for its large view, lighter and without its location; the options
    // below it are about those copies and are offered while they are made.
    m_makeWebCopies = new QCheckBox(tr("公開用の写真を作る"), this);
    m_makeWebCopies->setObjectName(QStringLiteral("MakeWebCopies"));
    m_makeWebCopies->setAccessibleName(m_makeWebCopies->text());
    m_makeWebCopies->setAccessibleDescription(
        tr("写真を開いたときに、長辺を縮めて位置情報などを除いた写真を見せます"));
    grid.addWidget(m_makeWebCopies, row, 1, 1, 8);

    m_longSideCaption = NewCaption(QStringLiteral("WebCopyLongSideCaption"), tr("長辺"), this);
    m_longSide = new SpinBar(Qt::Vertical, WebCopyLongSideMin, WebCopyLongSideMax,
                             QStringLiteral("WebCopyLongSide"), tr("公開用の写真の長辺"), this);
    m_longSideShown = NewNumberDisplay(QStringLiteral("WebCopyLongSideShown"), tr("公開用の写真の長辺"),
                                       QStringLiteral("8888"), this);
    m_longSidePixels = NewCaption(QStringLiteral("WebCopyLongSidePix"), QStringLiteral("Pix"), this);
    // The long side has a layout of its own, so its caption and four-digit display need not fit
    // the column widths of the image size above. The stretch at the end keeps the four widgets
    // together on the left.
    auto* longSide = new QHBoxLayout;
    longSide->addWidget(m_longSideCaption);
    longSide->addWidget(m_longSide);
    longSide->addWidget(m_longSideShown);
    longSide->addWidget(m_longSidePixels);
    longSide->addStretch(1);
    grid.addLayout(longSide, row + 1, 2, 1, 7);

    m_keepShootingInfo = new QCheckBox(tr("撮影情報を残す"), this);
    m_keepShootingInfo->setObjectName(QStringLiteral("KeepShootingInfo"));
    m_keepShootingInfo->setAccessibleName(m_keepShootingInfo->text());
    m_keepShootingInfo->setAccessibleDescription(
        tr("撮影日時、カメラの機種と露出を公開用の写真に残します。位置情報は残しません"));
    grid.addWidget(m_keepShootingInfo, row + 2, 2, 1, 7);
    m_linkOriginals = new QCheckBox(tr("元の写真にもリンクする"), this);
    m_linkOriginals->setObjectName(QStringLiteral("LinkOriginals"));
    m_linkOriginals->setAccessibleName(m_linkOriginals->text());
    m_linkOriginals->setAccessibleDescription(
        tr("公開用の写真のほかに、元の写真のファイルへのリンクもページに載せます"));
    grid.addWidget(m_linkOriginals, row + 3, 2, 1, 7);

    connect(m_longSide, &QScrollBar::valueChanged, this, &ImageSizePanel::ShowValues);
    connect(m_makeWebCopies, &QCheckBox::toggled, this, &ImageSizePanel::ShowWebCopyOptions);
    // A new check box is unchecked and has sent no toggled signal yet, so the dependent controls
    // are disabled here by hand. It must come last, when all six of them exist.
    ShowWebCopyOptions();
}

// Changes only whether the options can be used. Their values stay, so they are back as they were
// when the box is checked again, and Store writes them even while they are disabled.
void ImageSizePanel::ShowWebCopyOptions()
{
    const bool on = m_makeWebCopies->isChecked();
    // The list's type is spelled out because the entries are pointers to different widget classes,
    // from which the compiler could not deduce one common type.
    for (QWidget* option : std::initializer_list<QWidget*>{m_longSideCaption, m_longSide, m_longSideShown, m_longSidePixels,
                                                           m_keepShootingInfo, m_linkOriginals})
        option->setEnabled(on);
}

// Overwrites whatever the user has set in the controls.
void ImageSizePanel::Load(const AlbumSettings& s)
{
    m_width->setValue(s.ImageWidth);
    m_height->setValue(s.ImageHeight);
    m_longSide->setValue(s.WebCopyLongSide);
    // The bars signal only a changed value. This call fills the displays also when the loaded
    // values equal those the bars already had, as can happen on the first load.
    ShowValues();
    m_blankEmpty->setChecked(s.BlankEmptyCells);
    m_blankMissing->setChecked(s.BlankMissingFiles);
    m_makeThumbnails->setChecked(s.MakeThumbnails);
    m_keepAspect->setChecked(s.KeepAspect);
    // A change of the check mark runs ShowWebCopyOptions through toggled. Without a change the
    // options are already enabled or disabled to match.
    m_makeWebCopies->setChecked(s.MakeWebCopies);
    m_keepShootingInfo->setChecked(s.KeepShootingInfo);
    m_linkOriginals->setChecked(s.LinkOriginals);
    m_commentAlign->Set(s.CommentAlign);
    m_commentVAlign->Set(s.CommentVAlign);
}

// Writes only this panel's fields and leaves the rest of s alone, so several panels can store into
// the same settings one after the other. The sizes are narrowed from int to 16 bits, so the bars'
// upper limits must not exceed 32767.
void ImageSizePanel::Store(AlbumSettings& s) const
{
    s.ImageWidth = qint16(m_width->value());
    s.ImageHeight = qint16(m_height->value());
    s.BlankEmptyCells = m_blankEmpty->isChecked();
    s.BlankMissingFiles = m_blankMissing->isChecked();
    s.MakeThumbnails = m_makeThumbnails->isChecked();
    s.KeepAspect = m_keepAspect->isChecked();
    s.MakeWebCopies = m_makeWebCopies->isChecked();
    s.WebCopyLongSide = qint16(m_longSide->value());
    s.KeepShootingInfo = m_keepShootingInfo->isChecked();
    s.LinkOriginals = m_linkOriginals->isChecked();
    s.CommentAlign = m_commentAlign->Horizontal();
    s.CommentVAlign = m_commentVAlign->Vertical();
}

// Outside the classic style the option is disabled but keeps its check mark. Store still saves it,
// and a return to the classic style finds it unchanged.
void ImageSizePanel::ShowPageStyle(PageStyle style)
{
    m_keepAspect->setEnabled(style == PageStyle::Classic);
}

// Serves all three bars: it takes no value from the signal and reads every bar anew, so it can
// also be called directly, as Load does.
void ImageSizePanel::ShowValues()
{
    SetShownValue(*m_widthShown, QString::number(m_width->value()));
    SetShownValue(*m_heightShown, QString::number(m_height->value()));
    if (m_longSide)
        SetShownValue(*m_longSideShown, QString::number(m_longSide->value()));
}
