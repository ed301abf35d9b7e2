#pragma once
// The passwords and passphrases the user typed for publishing, kept for as long as the program
// runs so that the next publish to the same account asks no more, and never written anywhere.
// One that turns out wrong is forgotten.

#include <QHash>
#include <QString>

#include <optional>

namespace Publish {

class SecretMemory {
public:
    SecretMemory() = default;
    ~SecretMemory();
    SecretMemory(const SecretMemory&) = delete;
    SecretMemory& operator=(const SecretMemory&) = delete;

    // key: "password:" + the account, or "passphrase:" + the key file.
    std::optional<QString> Find(const QString& key) const;
    void Keep(const QString& key, const QString& secret);
    void Forget(const QString& key);
    void ForgetAll();

private:
    QHash<QString, QString> m_secrets;
};

}  // namespace Publish
