#pragma once
// Publishing to a folder of this machine: a mounted web root, or a folder that a sync service
// carries to the web. Every file is written whole and put on the disk under its sending name
// before it is renamed into place, which replaces the old file in one step.

#include "app/PublishTransport.h"

namespace Publish {

class LocalFolderTransport final : public Transport {
public:
    // folder: the destination's folder, which must exist.
    explicit LocalFolderTransport(const QString& folder);

    bool Open(Questions* questions) override;
    void Close() override;
    bool List(const QString& folder, std::vector<Entry>& entries, bool* missing) override;
    bool Read(const QString& file, qint64 maxBytes, QByteArray& content) override;
    bool Digest(const QString& file, QByteArray& sha256) override;
    bool MakeFolder(const QString& folder) override;
    bool Write(const QString& file, const QString& source, const QByteArray& content,
               const std::function<void(qint64 sent)>& sent) override;
    bool Replace(const QString& from, const QString& to, const QString& aside) override;
    bool Rename(const QString& from, const QString& to) override;
    bool Remove(const QString& file) override;
    bool RemoveEmptyFolder(const QString& folder) override;
    QString Failure() const override { return m_failure; }
    QString Where() const override;

private:
    QString Full(const QString& path) const;
    // Every folder on the way to path (not path itself) is a folder, none a link.
    bool PlainWay(const QString& path);
    bool IsPlainFile(const QString& path);
    bool Fail(const QString& sentence);

    QString m_root;  // with "/" at its end
    QString m_failure;
};

}  // namespace Publish
