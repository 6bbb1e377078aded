#include "export/XlsxPackage.h"
#include "support/Errors.h"
#include <QFile>
#include <zip.h>

namespace Xlsx {

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// Whether an entry name would leave the package's folder when unpacked: an absolute path, a
// drive, or a ".." step.
bool escapes(const QString &name)
{
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        return true;
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        return true;
    for (QStringView step : QStringView(name).tokenize(u'/')) {
        for (QStringView piece : step.tokenize(u'\\')) {
            if (piece == u"..")
                return true;
        }
    }
    return false;
}

// Why a part of that declared or reached size is refused; empty when it is not.
QString oversize(const PartLimits &limits, qint64 inflated, qint64 compressed)
{
    if (inflated > limits.maxInflated)
        return QStringLiteral("inflates to more than %1 MB").arg(megabytes(limits.maxInflated));
    if (inflated > limits.ratioFloor
        && inflated > limits.maxRatio * std::max<qint64>(compressed, 1))
        return QStringLiteral("inflates to %1 MB from %2 bytes, more than %3 times its "
                              "compressed size")
            .arg(megabytes(inflated))
            .arg(compressed)
            .arg(limits.maxRatio);
    return {};
}

FileError refused(const QString &path, const QString &part, const QString &why)
{
    return FileError(QStringLiteral("The workbook \"%1\" cannot be read: its part \"%2\" %3.")
                         .arg(path, part, why));
}

class PartDevice : public QIODevice
{
public:
    PartDevice(zip_file_t *file,
               QString path,
               QString part,
               qint64 declared,
               qint64 compressed,
               const PartLimits &limits)
        : m_file(file)
        , m_path(std::move(path))
        , m_part(std::move(part))
        , m_declared(declared)
        , m_compressed(compressed)
        , m_limits(limits)
    {
        QIODevice::open(QIODevice::ReadOnly);
    }
    ~PartDevice() override
    {
        if (m_file)
            zip_fclose(m_file);
    }

    bool isSequential() const override { return true; }
    // A part that failed has ended too: the XML reader asks this after a short read.
    bool atEnd() const override
    {
        return (m_eof || !m_failure.isEmpty()) && QIODevice::bytesAvailable() == 0;
    }
    const QString &failure() const { return m_failure; }
    const QString &path() const { return m_path; }
    const QString &part() const { return m_part; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_eof || !m_failure.isEmpty())
            return m_failure.isEmpty() ? 0 : -1;
        if (maxSize <= 0)
            return 0;
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (got < 0) {
            m_failure = QStringLiteral("is damaged or cut short (%1)")
                            .arg(QString::fromLocal8Bit(zip_file_strerror(m_file)));
            return -1;
        }
        if (got == 0) {
            m_eof = true;
            if (m_inflated < m_declared) {
                m_failure = QStringLiteral("ends after %1 of its %2 bytes")
                                .arg(m_inflated)
                                .arg(m_declared);
                return -1;
            }
            return 0;
        }
        m_inflated += got;
        if (m_inflated > m_declared)
            m_failure = QStringLiteral("inflates to more than the %1 bytes its entry declares")
                            .arg(m_declared);
        else
            m_failure = oversize(m_limits, m_inflated, m_compressed);
        return m_failure.isEmpty() ? got : -1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    QString m_path;
    QString m_part;
    qint64 m_declared;
    qint64 m_compressed;
    PartLimits m_limits;
    qint64 m_inflated = 0;
    bool m_eof = false;
    QString m_failure;
};

} // namespace

Package::Package(const QString &path, int flags, const PartLimits &limits)
    : m_path(path)
    , m_limits(limits)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), flags, &error);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        if (error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS) {
            QFile file(path);
            const bool zipStart = file.open(QIODevice::ReadOnly) && file.read(4) == "PK\x03\x04";
            if (zipStart)
                throw FileError(
                    QStringLiteral("The workbook \"%1\" is cut short or damaged: its archive "
                                   "directory cannot be read (%2).")
                        .arg(path, why));
            throw FileError(QStringLiteral("The file \"%1\" is not an Excel workbook (.xlsx); "
                                           "a password-protected workbook cannot be read.")
                                .arg(path));
        }
        throw FileError::openFailed(path, why);
    }
    const zip_int64_t entries = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        const QString name = QString::fromUtf8(st.name);
        QString why;
        if (escapes(name))
            why = QStringLiteral("names a path outside the workbook");
        else if ((st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE))
            why = oversize(m_limits, qint64(st.size), qint64(st.comp_size));
        if (!why.isEmpty()) {
            zip_discard(m_zip);
            m_zip = nullptr;
            throw refused(path, name, why);
        }
    }
}

Package::~Package()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool Package::has(const QString &name) const
{
    return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
}

std::unique_ptr<QIODevice> Package::open(const QString &name) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    const QByteArray n = name.toUtf8();
    if (zip_stat(m_zip, n.constData(), 0, &st) != 0)
        throw FileError(
            QStringLiteral("The workbook \"%1\" lacks its part \"%2\".").arg(m_path, name));
    zip_file_t *f = zip_fopen(m_zip, n.constData(), 0);
    if (!f)
        throw FileError(QStringLiteral("The part \"%2\" of the workbook \"%1\" cannot be read: %3")
                            .arg(m_path, name, QString::fromLocal8Bit(zip_strerror(m_zip))));
    return std::make_unique<PartDevice>(
        f, m_path, name, qint64(st.size), qint64(st.comp_size), m_limits);
}

void Package::check(const QIODevice &device)
{
    const auto *part = dynamic_cast<const PartDevice *>(&device);
    if (part && !part->failure().isEmpty())
        throw refused(part->path(), part->part(), part->failure());
}

QByteArray Package::read(const QString &name) const
{
    const std::unique_ptr<QIODevice> device = open(name);
    QByteArray data;
    char buffer[65536];
    qint64 got;
    while ((got = device->read(buffer, sizeof buffer)) > 0)
        data.append(buffer, qsizetype(got));
    check(*device);
    return data;
}

void Package::commit()
{
    if (zip_close(m_zip) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(m_zip));
        throw FileError(QStringLiteral("Cannot write the workbook \"%1\". %2").arg(m_path, why),
                        QStringLiteral("EFCreateError"));
    }
    m_zip = nullptr;
}

} // namespace Xlsx
