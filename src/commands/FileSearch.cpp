#include "commands/FileSearch.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

FileSearch::FileSearch(QObject *parent)
    : QObject(parent)
{}

FileSearch::~FileSearch()
{
    stop();
    wait();
}

bool FileSearch::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool FileSearch::wait(unsigned long ms)
{
    return !m_thread || m_thread->wait(ms);
}

bool FileSearch::start(const Request &request)
{
    if (isRunning())
        return false;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    m_stop = false;
    m_thread = QThread::create([this, request] { run(request); });
    m_thread->start();
    return true;
}

void FileSearch::stop()
{
    m_stop = true;
}

bool FileSearch::matchesExtension(const QString &fileName, const QString &extension)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && QStringView(fileName).mid(dot) == extension;
}

bool FileSearch::containsWord(const QString &text, const QString &phrase)
{
    if (phrase.isEmpty())
        return true;
    const QRegularExpression word(QStringLiteral("(?<![\\w])") + QRegularExpression::escape(phrase)
                                      + QStringLiteral("(?![\\w])"),
                                  QRegularExpression::CaseInsensitiveOption
                                      | QRegularExpression::UseUnicodePropertiesOption);
    return word.match(text).hasMatch();
}

bool FileSearch::readText(const QString &path, QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        return false;
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decode(*encoding);
        text = decode(bytes);
    } else {
        QStringDecoder decode(QStringConverter::System);
        text = decode(bytes);
    }
    return true;
}

void FileSearch::run(const Request &request)
{
    QString root = request.folder;
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    QStringList batch;
    QElapsedTimer sinceSent;
    sinceSent.start();
    int skipped = 0;
    auto send = [&] {
        if (!batch.isEmpty())
            emit found(batch);
        batch.clear();
        sinceSent.restart();
    };
    // Depth first, in the directory's own order: a folder's sub-folders are searched where
    // they stand among its entries.
    std::function<void(const QString &)> search = [&](const QString &folder) {
        if (m_stop)
            return;
        emit folderEntered(folder);
        const QDir dir(folder);
        if (!dir.isReadable()) {
            ++skipped;
            return;
        }
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            if (m_stop)
                return;
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir()) {
                if (!info.isSymLink())
                    search(folder + info.fileName() + QLatin1Char('/'));
                continue;
            }
            if (!matchesExtension(info.fileName(), request.extension))
                continue;
            const QString path = folder + info.fileName();
            if (!request.phrase.isEmpty()) {
                QString text;
                if (!readText(path, text)) {
                    ++skipped;
                    continue;
                }
                if (!containsWord(text, request.phrase))
                    continue;
            }
            batch << path;
            if (batch.size() >= 256 || sinceSent.elapsed() > 50)
                send();
        }
    };
    search(root);
    send();
    emit finished(m_stop, skipped);
}
