#pragma once
#include <QObject>
#include <QStringList>
#include <atomic>

class QThread;

// Looks for files below a folder on a thread of its own: files whose extension (from the last
// dot on) equals the one asked for, letter case counting, and, with a phrase, whose text holds
// it as a whole word in any letter case. A file's text is read a block at a time, so a file of
// any size takes no more memory than a block; files larger than the request's limit are not
// read. Folders and files that cannot be read, and files over the limit, are skipped and
// counted; symbolic links to folders are not followed.
//
// Threads: the search object lives on the thread that made it and its signals reach receivers
// there (queued); the worker touches nothing else. stop() asks the worker to end before its
// next entry; the destructor stops and waits.
class FileSearch : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QString folder;    // a missing final separator is added
        QString extension; // with its dot, as ".sql"
        QString phrase;    // empty: no test of the text
        // Files larger than this are skipped (and counted) when a phrase is asked for; 0: none.
        qint64 maxFileBytes = DefaultMaxFileBytes;
    };
    static constexpr qint64 DefaultMaxFileBytes = qint64(256) << 20;

    explicit FileSearch(QObject *parent = nullptr);
    ~FileSearch() override;

    // False while a search runs.
    bool start(const Request &request);
    void stop();
    bool isRunning() const;
    // Waits for the worker to end (tests and shutdown).
    bool wait(unsigned long ms = ULONG_MAX);

    static bool matchesExtension(const QString &fileName, const QString &extension);
    static bool containsWord(const QString &text, const QString &phrase);
    // Whether the file's text holds `phrase` as a whole word, in any letter case. The text is
    // UTF-8 or UTF-16 by its byte-order mark, else in the locale's encoding, decoded a block of
    // `blockBytes` at a time. False in `readable` when the file cannot be read.
    static bool fileContainsWord(const QString &path,
                                 const QString &phrase,
                                 bool &readable,
                                 qint64 blockBytes = 1 << 20);

signals:
    void folderEntered(const QString &folder);
    // Found files, in search order, a batch at a time.
    void found(const QStringList &files);
    // The search ended; `stopped` when stop() ended it, `skipped` the folders and files that
    // could not be read.
    void finished(bool stopped, int skipped);

private:
    void run(const Request &request);
    QThread *m_thread = nullptr;
    std::atomic_bool m_stop{false};
};
