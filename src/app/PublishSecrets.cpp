#include "app/PublishSecrets.h"

namespace Publish {

namespace {

// Overwrites the characters of a kept secret (a copy of its own, shared with no other string)
// before its memory is let go.
void Wipe(QString& secret)
{
    secret.fill(QChar(u'\0'));
    secret.clear();
}

}  // namespace

SecretMemory::~SecretMemory()
{
    ForgetAll();
}

std::optional<QString> SecretMemory::Find(const QString& key) const
{
    const auto it = m_secrets.constFind(key);
    if (it == m_secrets.constEnd())
        return std::nullopt;
    return it.value();
}

void SecretMemory::Keep(const QString& key, const QString& secret)
{
    Forget(key);
    // A copy of its own, which Wipe then overwrites in place.
    m_secrets.insert(key, QString(secret.constData(), secret.size()));
}

void SecretMemory::Forget(const QString& key)
{
    const auto it = m_secrets.find(key);
    if (it == m_secrets.end())
        return;
    Wipe(it.value());
    m_secrets.erase(it);
}

void SecretMemory::ForgetAll()
{
    for (auto it = m_secrets.begin(); it != m_secrets.end(); ++it)
        Wipe(it.value());
    m_secrets.clear();
}

}  // namespace Publish
