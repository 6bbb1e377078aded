#pragma once
#include <QByteArray>
#include <QDialog>

class Interaction;
class PlatformServices;
class QAction;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

// The BLOB viewer: one binary or long value shown as text and as a picture, saved to a file on
// request. The main window makes one for the whole run and result windows reuse it; it keeps
// the last value until the next one is given. Run it modally through Interaction::execDialog.
//
// Each showing displays the buffer again: the text view gets the bytes decoded by their
// byte-order mark (UTF-8, UTF-16, UTF-32), else by the system locale's encoding; the status
// reads " Size : <bytes>"; the image view gets the bytes as a picture in any format Qt reads,
// and keeps its previous picture when they are none.
class TBlobFrm : public QDialog
{
    Q_OBJECT
public:
    TBlobFrm(Interaction &interaction, PlatformServices &platform, QWidget *parent = nullptr);

    // Clears the buffer and copies `bytes` into it; shown at the next showing.
    void setBuffer(const QByteArray &bytes);
    const QByteArray &buffer() const { return m_buffer; }
    // Fills the text view, the status and the image view from the buffer.
    void displayBuffer();

    QPlainTextEdit *textView() const { return m_text; }
    QLabel *imageView() const { return m_image; }
    QLabel *status() const { return m_status; }
    QTabWidget *pages() const { return m_pages; }
    QAction *command(const QString &name) const;

    // Decodes bytes as the text view does.
    static QString decodeText(const QByteArray &bytes);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *addCommand(const QString &name, const QString &caption);
    void saveBlob();
    void loadBlob();

    Interaction &m_interaction;
    PlatformServices &m_platform;
    QByteArray m_buffer;
    QTabWidget *m_pages;
    QPlainTextEdit *m_text;
    QLabel *m_image;
    QLabel *m_status;
};
