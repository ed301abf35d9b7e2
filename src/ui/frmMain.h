#pragma once
// frmMain: the one window of the program, and the store of every page setting. Each setting
// lives in one control of its six panels; a Create takes an AlbumSettings snapshot of them.
//
// The controls form indexed arrays as the album's vocabulary names them, each with one
// handler that takes the element's Index:
//   FLD   text boxes            DSP   display labels (numbers, colours, paths)
//   LBL   captions              VSCR  vertical scroll bars used as spin buttons
//   HSCR  horizontal scroll bar CHK   check boxes
//   OPT   option buttons        CMB   alignment combo boxes
//   BTN   Create, View, Close   SBTN  the "..." and image-list buttons (PickerButtons.cpp)
//   BoxLine the six panels, one visible at a time, chosen by FCMB.

#include "core/AlbumModel.h"
#include "images/Preview.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

#include <array>

class ImageDropList;
class PreviewBox;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The snapshot of the page settings that a Create writes, read from the controls.
    AlbumSettings SettingsFromControls() const;
    Album AlbumFromControls() const;

    // Handlers, one per control array.
    void FCMB_Click();
    void VSCR_Change(qint16 Index);
    void HSCR_Change(qint16 Index);
    void OPT_Click(qint16 Index);
    void BTN_Click(qint16 Index);
    void SBTN_Click(qint16 Index);
    // Runs on every change of the image list's selection: stores the comment being edited,
    // then shows the newly selected entry.
    void LST_Click();

    // The album parts that live beside the controls, as long as the window.
    ::HeadingStyles HeadingStyles{};
    ::ImageList ImageList;
    QString OutputPath;     // the page that View opens: set at start-up and by each Create
    qint16 EditedIndex = -1;

private:
    void Form_Load();
    void InitDefaults();

    void BuildPanels();
    void BuildPagePanel(QFrame& panel);
    void BuildHeadingPanel(QFrame& panel, int heading);
    void BuildImageSizePanel(QFrame& panel);
    void BuildImageListPanel(QFrame& panel);
    void BuildLinkPanel(QFrame& panel);
    void ConnectHandlers();

    // Program writes that must run the handler even when nothing changes, since the platform
    // signals only a change.
    void SetScrollValue(QScrollBar& bar, int value);
    void SetListIndex(int index);
    void SelectOption(qint16 Index);
    void SetFcmbIndex(int index);

    void AddSelection(const QStringList& selectionResults);
    void ImagesDropped(const QStringList& selectionResults, int skipped);
    void ShowImageCount();
    void SetPathCaption(qint16 Index, const QString& path);

    QString CommentBoxText() const;
    void SetCommentBoxText(const QString& text);

    QLabel* NewLabel(QWidget& parent, const QString& name, const QString& caption);
    QLabel* NewDisplay(QWidget& parent, qint16 index, bool framed = true);
    QLabel* NewCaption(QWidget& parent, qint16 index, const QString& caption);
    QPushButton* NewPickerButton(QWidget& parent, qint16 index, const QString& caption);
    QScrollBar* NewScrollBar(QWidget& parent, Qt::Orientation orientation, const char* tag,
                             qint16 index, int minimum, int maximum);

    int m_panelTop = 0;
    QSize m_clientSize;

public:
    std::array<QWidget*, 4> FLD{};          // FLD(0) line edit; FLD(1) to FLD(3) multi-line
    std::array<QLabel*, 22> DSP{};
    std::array<QLabel*, 33> LBL{};
    std::array<QScrollBar*, 6> VSCR{};
    std::array<QScrollBar*, 1> HSCR{};
    std::array<QCheckBox*, 4> CHK{};
    std::array<QRadioButton*, 8> OPT{};
    std::array<QComboBox*, 4> CMB{};
    std::array<QPushButton*, 10> BTN{};     // elements 0, 1 and 9
    std::array<QPushButton*, 16> SBTN{};
    std::array<QFrame*, 6> BoxLine{};
    QComboBox* FCMB = nullptr;
    ImageDropList* LST = nullptr;
    PreviewBox* VIEW = nullptr;
    QWidget* Line1 = nullptr;
    PreviewSurface LoadPIC;                 // hidden work surface of the preview
};
