/*
 * Encrypts short texts with a key kept in a per-user file, using libsodium's secretbox. protect
 * and unprotect both start with key(), which returns the cached key, reads the key file, or
 * creates one on first use. A protected value is a prefix followed by the Base64 of nonce,
 * authentication tag and ciphertext. Failures are thrown as AppError or FileError, so no caller
 * receives a partial result.
 */
#include "support/Secrets.h"
#include "support/Errors.h"
#include "support/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sodium.h>

namespace {
const QString kPrefix = QStringLiteral("$dbe1$");

void ensureSodium()
{
    // sodium_init answers 1 when the library is already initialised, so calling this again does no
    // harm.
    if (sodium_init() < 0)
        throw AppError(QStringLiteral("The protection library cannot be initialised"));
}
} // namespace

SecretBox::SecretBox(const QString &keyFilePath)
    : m_keyFile(keyFilePath)
{}

bool SecretBox::isProtected(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

QByteArray SecretBox::key() const
{
    // The key is read once per SecretBox; a key file changed later is not noticed by this object.
    if (!m_key.isEmpty())
        return m_key;
    ensureSodium();
    QFile file(m_keyFile);
    if (file.exists()) {
        // A key others can read protects nothing, and one others can write could be theirs.
        QString why;
        if (!isPrivateFile(m_keyFile, &why))
            throw AppError(QStringLiteral("The key file \"%1\" is not used: %2. Make it readable "
                                          "by its owner alone (chmod 600), or remove it to "
                                          "start with a new key (stored passwords are then lost).")
                               .arg(m_keyFile, why));
        if (!file.open(QIODevice::ReadOnly))
            throw FileError::openFailed(m_keyFile, file.errorString());
        const QByteArray bytes = file.readAll();
        // A key of the wrong length is refused and not replaced, since a new key could not open
        // the values stored under the old one.
        if (bytes.size() != crypto_secretbox_KEYBYTES)
            throw AppError(QStringLiteral("The key file \"%1\" is damaged").arg(m_keyFile));
        m_key = bytes;
        return m_key;
    }
    QString why;
    if (!makePrivateFolder(QFileInfo(m_keyFile).absolutePath(), &why))
        throw FileError::createFailed(m_keyFile, why);
    QByteArray bytes(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(bytes.data()));
    // QSaveFile writes to a temporary file and renames it in commit(), so a half-written key never
    // appears under the real name. A failed write is remembered and makes commit() fail, which is
    // why write() is not checked.
    QSaveFile out(m_keyFile);
    if (!out.open(QIODevice::WriteOnly))
        throw FileError::createFailed(m_keyFile, out.errorString());
    // Set before the write, so the key bytes go into a file that is already restricted to its
    // owner.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(bytes);
    if (!out.commit())
        throw FileError::createFailed(m_keyFile, out.errorString());
    QFile::setPermissions(m_keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Cached only after the commit, so nothing is encrypted with a key that was not saved.
    m_key = bytes;
    return m_key;
}

QString SecretBox::protect(const QString &plain) const
{
    // Has to come first: key() also initialises libsodium before the random bytes are drawn below.
    const QByteArray k = key();
    const QByteArray message = plain.toUtf8();
    // The nonce takes 24 bytes and the tag 16, so "abc" gives 43 bytes, 60 Base64 characters and
    // 66 with the prefix.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                      Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A fresh nonce for each call means the same text gives a different result every time, so
    // stored values cannot be compared for equality.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          message.size(),
                          nonce,
                          reinterpret_cast<const unsigned char *>(k.constData()));
    return kPrefix + QString::fromLatin1(sealed.toBase64());
}

QString SecretBox::unprotect(const QString &stored) const
{
    if (!isProtected(stored))
        throw AppError(QStringLiteral("The value is not a protected value"));
    const QByteArray k = key();
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // An empty text seals to exactly the overhead of 40 bytes, so that size is still accepted;
    // anything shorter would make the message size negative.
    if (sealed.size() < overhead)
        throw AppError(QStringLiteral("The protected value is damaged"));
    QByteArray message(sealed.size() - overhead, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    // The tag is checked before anything is decrypted, so a different key and an altered value
    // both end here.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES,
                                   nonce,
                                   reinterpret_cast<const unsigned char *>(k.constData()))
        != 0)
        throw AppError(QStringLiteral("The protected value cannot be read with this user's key"));
    return QString::fromUtf8(message);
}
