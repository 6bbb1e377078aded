/*
 * Runs one search at a time on a worker thread. start() hands a copy of the request to run(),
 * which walks the folders, filters by extension and, with a phrase, reads the files through
 * fileContainsWord(). Results leave only as signals: folders as they are entered, hits in batches,
 * and finished() last. The atomic m_stop carries the request to stop into the worker, which tests
 * it between entries, so a file already being read is read to its answer first.
 */
#include "commands/FileSearch.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <optional>

FileSearch::FileSearch(QObject *parent)
    : QObject(parent)
{}

FileSearch::~FileSearch()
{
    // The worker runs a method of this object, so it must be over before the object goes.
    stop();
    wait();
}

bool FileSearch::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool FileSearch::wait(unsigned long ms)
{
    // With no thread made yet there is nothing to wait for, which counts as ended.
    return !m_thread || m_thread->wait(ms);
}

bool FileSearch::start(const Request &request)
{
    if (isRunning())
        return false;
    // The last search's thread object is kept until now; a QThread must have ended before it is
    // deleted.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    // Cleared before the thread starts, or an earlier stop() would end the new search at its first
    // folder. The lambda copies the request because the caller's may be gone by the time run()
    // reads it.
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
    // "a.b.sql" yields ".sql". A name without a dot never matches, not even an empty extension.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && QStringView(fileName).mid(dot) == extension;
}

namespace {
QRegularExpression wordPattern(const QString &phrase)
{
    // Lookarounds are used instead of \b because \b fails beside a phrase that starts or ends with
    // a symbol, such as "(+)". "emp" is found in "emp.id" but not in "emp_id", as the underscore
    // is a word character.
    return QRegularExpression(QStringLiteral("(?<![\\w])") + QRegularExpression::escape(phrase)
                                  + QStringLiteral("(?![\\w])"),
                              QRegularExpression::CaseInsensitiveOption
                                  | QRegularExpression::UseUnicodePropertiesOption);
}
} // namespace

bool FileSearch::containsWord(const QString &text, const QString &phrase)
{
    if (phrase.isEmpty())
        return true;
    return wordPattern(phrase).match(text).hasMatch();
}

bool FileSearch::fileContainsWord(const QString &path,
                                  const QString &phrase,
                                  bool &readable,
                                  qint64 blockBytes)
{
    // Stays false until the file has given an answer, so a failed open or read differs from a
    // phrase not found.
    readable = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QRegularExpression word = wordPattern(phrase);
    std::optional<QStringDecoder> decode;
    // The end of the text before the block: long enough to hold the phrase and the character
    // before it, so a phrase cut by a block's end is found in the next.
    QString window;
    // With "emp" four characters are kept: a block ending in "x em" followed by "p " becomes "x
    // emp ", and the match is found.
    const qsizetype keep = phrase.size() + 1;
    // True once the window's front is no longer the start of the text. Matching then begins at
    // offset 1, where the lookbehind can still see character 0.
    bool carried = false;
    for (;;) {
        const QByteArray bytes = file.read(blockBytes);
        if (bytes.isEmpty() && file.error() != QFile::NoError)
            return false;
        // atEnd() catches a file whose size is an exact multiple of the block, which never gives a
        // short read.
        const bool last = bytes.size() < blockBytes || file.atEnd();
        // Chosen once from the first block and then kept, because the decoder remembers a
        // character split between two blocks.
        if (!decode) {
            if (const auto encoding = QStringConverter::encodingForData(bytes))
                decode.emplace(*encoding);
            else
                decode.emplace(QStringConverter::System);
        }
        window += (*decode)(bytes);
        if (!window.isEmpty() && window.front() == QChar(QChar::ByteOrderMark))
            window.remove(0, 1);
        // A match that ends at the window's end waits for the next block, whose first
        // character says whether the word ends there.
        // A match at the start of a window whose front was cut off was judged in the window
        // before, with the character in front of it.
        QRegularExpressionMatchIterator it = word.globalMatch(window, carried ? 1 : 0);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (last || m.capturedEnd() < window.size()) {
                readable = true;
                return true;
            }
        }
        if (last) {
            readable = true;
            return false;
        }
        carried = window.size() > keep;
        if (carried)
            window = window.right(keep);
    }
}

void FileSearch::run(const Request &request)
{
    QString root = request.folder;
    // An empty folder stays empty, since a lone separator would name the root of the file system.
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
                // Links to folders could lead back to a parent and make the recursion endless.
                if (!info.isSymLink())
                    search(folder + info.fileName() + QLatin1Char('/'));
                continue;
            }
            if (!matchesExtension(info.fileName(), request.extension))
                continue;
            const QString path = folder + info.fileName();
            if (!request.phrase.isEmpty()) {
                if (request.maxFileBytes > 0 && info.size() > request.maxFileBytes) {
                    ++skipped;
                    continue;
                }
                bool readable = false;
                const bool holds = fileContainsWord(path, request.phrase, readable);
                if (!readable)
                    ++skipped;
                if (!holds)
                    continue;
            }
            batch << path;
            // Batching keeps the receiver's event queue short. The age is tested only when a file
            // is found, so the last hits may wait for the final send().
            if (batch.size() >= 256 || sinceSent.elapsed() > 50)
                send();
        }
    };
    search(root);
    // Runs after a stop too, so hits gathered so far arrive before finished().
    send();
    emit finished(m_stop, skipped);
}
