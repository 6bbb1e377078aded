#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Small builders shared by the create-object dialogs; each widget gets its object name.
namespace FormWidgets {
inline QLineEdit *lineEdit(QWidget *parent, const QString &name, bool masked = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

inline QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

inline QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

inline QHBoxLayout *buttonRow(QPushButton *first, QPushButton *second)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(first);
    row->addWidget(second);
    return row;
}

// The layout of the dialogs that generate a statement into an editable box before handing it
// on: the `master` box with the inputs, a " Custom " box with the generated text and an
// example, and the OK and Close buttons (Close rejects the dialog).
inline void generatorLayout(QDialog *dialog,
                            QWidget *master,
                            QPlainTextEdit *generated,
                            QPlainTextEdit *example,
                            QPushButton *ok,
                            QPushButton *close)
{
    auto *custom = new QGroupBox(QStringLiteral(" Custom "), dialog);
    auto *customLayout = new QVBoxLayout(custom);
    customLayout->addWidget(generated);
    customLayout->addWidget(example);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(master);
    layout->addWidget(custom);
    layout->addLayout(buttonRow(ok, close));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
}
} // namespace FormWidgets
