/*
 * Shows one binary value in a dialog as text and as a picture, and writes its raw bytes to a file
 * on request. The value lives in one buffer, which is replaced as a whole and turned into views
 * only when the dialog is shown or a file has been loaded. Replacing the buffer alone therefore
 * leaves the visible pages as they were. Actions are found by object name, so those names must
 * stay unique within the dialog.
 */
#include "sql/BlobForm.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStringDecoder>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

TBlobFrm::TBlobFrm(Interaction &interaction, PlatformServices &platform, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_platform(platform)
    , m_pages(new QTabWidget(this))
    , m_text(new QPlainTextEdit(this))
    , m_image(new QLabel(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("BlobFrm"));
    setWindowTitle(QStringLiteral("Blob field viewer"));
    resize(600, 450);

    m_text->setObjectName(QStringLiteral("BlobText"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_image->setObjectName(QStringLiteral("BlobImage"));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_image);
    // Lets the label fill the visible area when the picture is small, while a larger picture still
    // gets scroll bars.
    scroll->setWidgetResizable(true);
    m_pages->setObjectName(QStringLiteral("BlobPages"));
    m_pages->addTab(m_text, QStringLiteral("Text"));
    m_pages->addTab(scroll, QStringLiteral("Image"));
    m_status->setObjectName(QStringLiteral("BlobStatus"));
    m_status->setText(QStringLiteral(" Size : 0"));

    auto *toolbar = new QToolBar(this);
    auto *save = addCommand(QStringLiteral("SaveBlob"), QStringLiteral("Save to file"));
    connect(save, &QAction::triggered, this, &TBlobFrm::saveBlob);
    auto *copy = addCommand(QStringLiteral("CopyText"), QStringLiteral("Copy text"));
    connect(copy, &QAction::triggered, this, [this] {
        m_platform.setClipboardText(m_text->toPlainText());
    });
    // Not offered to the user: a value read from a file is only shown, never written back.
    auto *load = addCommand(QStringLiteral("LoadBlob"), QStringLiteral("Load blob from file"));
    load->setVisible(false);
    connect(load, &QAction::triggered, this, &TBlobFrm::loadBlob);
    toolbar->addAction(save);
    toolbar->addAction(copy);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_status);
}

QAction *TBlobFrm::addCommand(const QString &name, const QString &caption)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setStatusTip(caption);
    // Attaching the action to the dialog as well keeps it active without a toolbar button, as with
    // the hidden load action.
    addAction(a);
    return a;
}

QAction *TBlobFrm::command(const QString &name) const
{
    // Works because addCommand makes the dialog the parent of the action; an unknown name gives
    // null.
    return findChild<QAction *>(name);
}

void TBlobFrm::setBuffer(const QByteArray &bytes)
{
    m_buffer.clear();
    m_buffer.append(bytes);
}

QString TBlobFrm::decodeText(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> marked
        = QStringConverter::encodingForData(bytes);
    // Only a byte-order mark chooses: encodingForData also guesses from a leading NUL pattern.
    const bool hasBom = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE")
                        || bytes.startsWith("\xFE\xFF");
    // Bytes FF FE 41 00 carry a mark and decode as UTF-16 to "A"; without a mark the system
    // encoding is used, even if the data looks like UTF-16.
    QStringDecoder decoder(hasBom && marked ? *marked : QStringConverter::System);
    return decoder.decode(bytes);
}

void TBlobFrm::displayBuffer()
{
    if (!m_buffer.isEmpty())
        m_text->setPlainText(decodeText(m_buffer));
    m_status->setText(QStringLiteral(" Size : %1").arg(m_buffer.size()));
    if (!m_buffer.isEmpty()) {
        QImage image;
        if (image.loadFromData(m_buffer))
            m_image->setPixmap(QPixmap::fromImage(image));
    }
}

void TBlobFrm::showEvent(QShowEvent *event)
{
    // The views are filled before the base class handles the event, so the dialog appears with the
    // current value.
    displayBuffer();
    QDialog::showEvent(event);
}

void TBlobFrm::saveBlob()
{
    const std::optional<QString> name = m_interaction.saveFileName(
        QStringLiteral("Save to file"), QString(), QStringLiteral("All files (*)"));
    // A cancelled dialog and an empty name both end here, before anything is written.
    if (!name || name->isEmpty())
        return;
    // Writes the buffer and not the text view, so the file gets the exact bytes whatever the
    // decoding made of them.
    writeFileAtomically(*name, m_buffer);
}

void TBlobFrm::loadBlob()
{
    const std::optional<QString> name = m_interaction.openFileName(
        QStringLiteral("Load blob from file"), QString(), QStringLiteral("All files (*)"));
    if (!name || name->isEmpty() || !QFile::exists(*name))
        return;
    QFile file(*name);
    // Throwing before setBuffer keeps the previous value in place when the file cannot be opened.
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(*name, file.errorString());
    setBuffer(file.readAll());
    displayBuffer();
}
