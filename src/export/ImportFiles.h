#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class DbConnection;
class QSqlDriver;

// Importing whole files into a table: one row per file, with the file's bytes in a large-object
// column and, as chosen, columns for an ID, the file's name, its size and a fixed extra value.
// Every value is bound to a prepared statement; nothing of a file or of a name typed by the user
// is spliced into the statement but the table and column names, which are quoted where they must
// be.
namespace Import {

struct FilesOptions
{
    QString table = QStringLiteral("MEDIA");
    // Folder-and-mask entries ("C:\*.*", "/data/pics/*.jpg"), imported in this order.
    QStringList dirs;

    bool withId = true;
    QString idField = QStringLiteral("ID");
    // The same ID for every file; 1 when it is not a number.
    QString startId = QStringLiteral("1");
    bool withBlob = true;
    QString blobField = QStringLiteral("DATA");
    bool withFileName = true;
    QString fileNameField = QStringLiteral("FILE_NAME");
    // The full path rather than the name alone.
    bool fullName = false;
    bool withFileSize = true;
    QString fileSizeField = QStringLiteral("FILE_SIZE");
    bool withMisc = true;
    QString miscField = QStringLiteral("COPYRIGTH_ID");
    // The misc column's value; an empty text inserts NULL.
    QString miscValue = QStringLiteral("1");
};

// A folder-and-mask entry taken apart. Both "/" and "\" separate; the part after the last one is
// the mask ("*.*" and "*" match every file, with or without an extension). An entry that names
// an existing folder means every file in it; an entry without a separator is a mask in the
// current folder.
struct DirEntry
{
    QString folder;
    QString mask;
};
DirEntry splitEntry(const QString &entry);
// The files (not folders) of an entry, hidden ones included, sorted by name, as absolute paths.
// Only regular files count: a named pipe, socket or device would never end being read. Matching
// ignores case. An entry whose folder does not exist has none.
QStringList listFiles(const QString &entry);

// The statement: "INSERT INTO table (columns) VALUES (:ID,:DATA,...)" with the checked options in
// the order ID, DATA, FILENAME, FILESIZE, MISC. AppError when no option is checked or the table
// is not named.
QString filesStatement(const FilesOptions &options, const QSqlDriver *driver);

struct FilesControl
{
    // Called on the importing thread before each file is read, with its path.
    std::function<void(const QString &path)> beforeFile;
    // Called on the importing thread after each file inserted: the files and bytes so far.
    std::function<void(qint64 files, qint64 bytes)> progress;
    // Read between files; once true the import ends (the files inserted stay).
    const std::atomic_bool *stop = nullptr;
};

struct FilesSummary
{
    qint64 inserted = 0; // files inserted
    qint64 bytes = 0;    // their sizes summed
    // Files listed that were gone (or could not be read) when their turn came; the rest of
    // their entry was left out.
    QStringList vanished;
    // Entries whose folder does not exist.
    QStringList missingFolders;
    bool stopped = false;
    // The database refused a file: the import ended there. The files before it stay.
    QString error;
    QString errorClass;
    QString failedFile;
};

// Inserts the files of every entry into the table on `connection`, each on its own (the files
// inserted before a failure or a stop stay). Opens the connection when it is closed; throws
// DatabaseError when it cannot, AppError when the options name no column.
FilesSummary importFiles(DbConnection &connection,
                         const FilesOptions &options,
                         const FilesControl &control = {});

} // namespace Import
