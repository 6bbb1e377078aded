// Connection files ("udl"): ConnectionFile::read and ConnectionFile::write.
//
// The input is a file's bytes, read as a connection file: either an AppError (too few lines)
// or a name without "[" and "]" and a string, each on one line. The input also gives a profile
// name and a connection string (FuzzedDataProvider strings, line breaks removed, and "[" and
// "]" removed from the name): written and read back, they come back unchanged.
#include "FuzzSupport.h"
#include "connections/ConnectionFile.h"
#include "support/Errors.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

void checkRead(const QByteArray &bytes)
{
    const QString path = Fuzz::scratchPath(QStringLiteral("read.udl"));
    Fuzz::writeFile(path, bytes);
    ConnectionFile::Contents contents;
    try {
        contents = ConnectionFile::read(path);
    } catch (const AppError &) {
        return;
    }
    const QString where = "name " + Fuzz::shown(contents.profileName) + ", string "
                          + Fuzz::shown(contents.connectionString);
    FUZZ_CHECK(!contents.profileName.contains(u'[') && !contents.profileName.contains(u']'), where);
    FUZZ_CHECK(!contents.profileName.contains(u'\n') && !contents.connectionString.contains(u'\n'),
               where);
}

QString oneLine(QString text)
{
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

void checkRoundTrip(const QString &name, const QString &connectionString)
{
    const QString path = Fuzz::scratchPath(QStringLiteral("written.udl"));
    ConnectionFile::write(path, name, connectionString);
    const ConnectionFile::Contents read = ConnectionFile::read(path);
    FUZZ_CHECK(read.profileName == name && read.connectionString == connectionString,
               "wrote " + Fuzz::shown(name) + " and " + Fuzz::shown(connectionString) + ", read "
                   + Fuzz::shown(read.profileName) + " and " + Fuzz::shown(read.connectionString));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkRead(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    FuzzedDataProvider input(data, size);
    QString name = oneLine(QString::fromStdString(input.ConsumeRandomLengthString(64)));
    name.remove(u'[');
    name.remove(u']');
    const QString connectionString
        = oneLine(QString::fromStdString(input.ConsumeRemainingBytesAsString()));
    checkRoundTrip(name, connectionString);
    return 0;
}
