#pragma once
// The links panel: the home, next and previous page links, each with a target (a page file or
// a web address) and an optional image. An empty target leaves its link out of the page. A
// cancelled choice changes nothing; "×" beside a field, or Delete on it, empties it.

#include "core/AlbumModel.h"

#include <QFrame>

class KeyButton;
class PathLabel;

class LinkPanel : public QFrame {
    Q_OBJECT

public:
    explicit LinkPanel(QWidget* parent = nullptr);

    void Load(const AlbumSettings& settings);
    void Store(AlbumSettings& settings) const;

private:
    struct LinkControls {
        PathLabel* target = nullptr;  // DSP(16), DSP(18), DSP(20)
        PathLabel* image = nullptr;   // DSP(17), DSP(19), DSP(21)
    };
    // Home, next, previous: the order of the panel.
    LinkControls m_links[3];
};
