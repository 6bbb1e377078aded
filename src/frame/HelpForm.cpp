/*
 * Shows a local HTML file in a text browser filling a separate window, and reuses one such window
 * per owner by looking for it among the owner's children before making one.
 */
#include "frame/HelpForm.h"
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpForm::THelpForm(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Database Editor help"));
    m_browser->setObjectName(QStringLiteral("HelpText"));
    // Addresses outside the manual are not followed: only its own pages show here.
    m_browser->setOpenExternalLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(720, 560);
}

void THelpForm::showFile(const QString &path)
{
    const QFileInfo file(path);
    // Relative picture and link names are looked up in the manual's own folder.
    m_browser->setSearchPaths({file.absolutePath()});
    m_browser->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
}

THelpForm *THelpForm::showIn(QWidget &owner, const QString &path)
{
    // Direct children only: a help window of a nested widget is not taken.
    auto *form = owner.findChild<THelpForm *>(QString(), Qt::FindDirectChildrenOnly);
    if (!form)
        form = new THelpForm(&owner);
    form->showFile(path);
    form->show();
    form->raise();
    return form;
}
