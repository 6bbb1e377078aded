#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

struct zip;
typedef struct zip zip_t;

// The zip package of an .xlsx workbook, with the limits that keep a hostile file from taking the
// machine: every part is read as a stream and refused as soon as it inflates past what its
// directory entry declared, past `MaxInflated`, or (beyond `RatioFloor`) past `MaxRatio` times
// its compressed size. Opening refuses a package that names an entry with an absolute path or a
// ".." step. Every refusal throws FileError naming the file and the part.
namespace Xlsx {

struct PartLimits
{
    qint64 maxInflated = qint64(1) << 30; // bytes one part may inflate to
    qint64 ratioFloor = qint64(8) << 20;  // parts smaller than this are not held to the ratio
    qint64 maxRatio = 200;                // inflated bytes per compressed byte
};

class Package
{
public:
    // Opens the archive at `path`; `flags` as zip_open's (0 to change it, ZIP_RDONLY to read).
    // Throws FileError for a file that is no archive, a truncated one, or a hostile entry name.
    Package(const QString &path, int flags, const PartLimits &limits = {});
    ~Package();
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    zip_t *get() const { return m_zip; }
    const QString &path() const { return m_path; }
    bool has(const QString &name) const;
    // A part read whole; only for the small parts (relationships, workbook, styles).
    QByteArray read(const QString &name) const;
    // A part as a sequential device that inflates as it is read. A read past a limit fails; the
    // reader then calls check(), which throws the reason.
    std::unique_ptr<QIODevice> open(const QString &name) const;
    // Throws the refusal of `device` (as open() gave it) when it failed; nothing otherwise.
    static void check(const QIODevice &device);
    // Closes the archive, writing its changes; throws on failure.
    void commit();

private:
    QString m_path;
    zip_t *m_zip = nullptr;
    PartLimits m_limits;
};

} // namespace Xlsx
