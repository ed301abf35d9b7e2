#pragma once
// Test only: while it lives, every file URL the program hands to the desktop
// (QDesktopServices::openUrl) is recorded here instead of being opened.
//
//     OpenedUrls opened;
//     ... code that opens the page ...
//     QCOMPARE(opened.Files(), QStringList{page});

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class OpenedUrls final : public QObject {
    Q_OBJECT

public:
    OpenedUrls();
    ~OpenedUrls() override;

    const QList<QUrl>& Urls() const { return urls_; }
    // The local file of each URL, in order.
    QStringList Files() const;

public slots:
    // Called by QDesktopServices for each URL opened.
    void Open(const QUrl& url);

private:
    QList<QUrl> urls_;
};
