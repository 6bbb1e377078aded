#pragma once
#include <QString>

// Per-user protection of secrets (passwords, the unlock pass phrase) with libsodium's secret box.
// The key is 32 random bytes in a file readable by the user alone, made on first use.
// A protected text is "$dbe1$" followed by the Base64 of nonce and cipher text, so that it is
// told apart from older scrambled values.
class SecretBox
{
public:
    explicit SecretBox(const QString &keyFilePath);
    QString keyFilePath() const { return m_keyFile; }

    QString protect(const QString &plain) const;
    // The clear text of a protected value; AppError when it was not made with this key or is
    // damaged.
    QString unprotect(const QString &stored) const;
    static bool isProtected(const QString &stored);

private:
    QByteArray key() const;
    QString m_keyFile;
    mutable QByteArray m_key;
};
