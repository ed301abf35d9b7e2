#pragma once
// The application's style, with the icons that widgets ask for while they are built but seldom
// show loaded when they are first drawn instead. A menu bar asks for the icon of its overflow
// button as it is made; reading that icon is the first picture the process reads, and the first
// picture read looks through every image format plugin installed, several milliseconds before the
// window can appear. The button shows only when the menus do not fit.

#include <QProxyStyle>

class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT

public:
    // The style the application would have had, with these icons deferred.
    DeferredIconStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
