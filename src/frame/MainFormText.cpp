// The main window's refactorings, SQL map and editor text commands: each acts on the current
// SQL editor's working text (its selection, or the whole text without one) and does nothing
// while the active page holds no SQL editor.
#include "commands/FindDialog.h"
#include "commands/TextCommands.h"
#include "frame/MainForm.h"
#include "sql/Refactor.h"
#include "sql/RefactorForm.h"
#include "sql/SqlForm.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "tree/ConnectionCenter.h"
#include "tree/InfoForm.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <Qsci/qsciscintilla.h>

namespace {
using namespace TextCommands;

// Each row becomes one Refactor menu command in buildTextCommands. The number is what AllRefactor
// receives when the command is triggered, so the text and key of a row can change freely while its
// number decides which refactoring runs.
struct RefactorEntry
{
    const char *name;
    const char *caption;
    // Null leaves the status tip unset; buildTextCommands tests for it before converting the
    // string.
    const char *hint;
    // An empty combination means no shortcut: make compares it with a default QKeyCombination and
    // then skips setShortcut.
    QKeyCombination key;
    int number;
};
// Row order is menu order. The separators are not rows: buildTextCommands adds one after
// RefOrderDesc and one after FormatStr by comparing numbers, so moving either row moves its
// separator too. The key given to CopyStr is written a second time in the focus handler at the end
// of buildTextCommands, and both places must agree.
const RefactorEntry kRefactors[] = {
    {"RefSelectFields",
     "Change \"SELECT *\" to \"SELECT fields\"",
     nullptr,
     Qt::CTRL | Qt::SHIFT | Qt::Key_F,
     RefactorNumber::RefSelectFields},
    {"RefSelectAll",
     "Change \"SELECT fields\" to \"SELECT *\"",
     nullptr,
     Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_A,
     RefactorNumber::RefSelectAll},
    {"RefDeleteOrder", "Delete \"Order by\"", nullptr, {}, RefactorNumber::RefDeleteOrder},
    {"RefDeleteWhere", "Delete \"Where\"", nullptr, {}, RefactorNumber::RefDeleteWhere},
    {"RefInsertToFields",
     "Change \"INSERT INTO\" to \"INSERT INTO fields\"",
     nullptr,
     Qt::CTRL | Qt::SHIFT | Qt::Key_W,
     RefactorNumber::RefInsertToFields},
    {"RefInsertToAll",
     "Change \"INSERT INTO fields\" to \"INSERT INTO\"",
     nullptr,
     Qt::CTRL | Qt::SHIFT | Qt::Key_Q,
     RefactorNumber::RefInsertToAll},
    {"RefOrderAsc", "Add \"Order by 1 asc\"", nullptr, {}, RefactorNumber::RefOrderAsc},
    {"RefOrderDesc", "Add \"Order by 1 desc\"", nullptr, {}, RefactorNumber::RefOrderDesc},
    {"FormatStr", "Format", "Format sql script", {}, RefactorNumber::FormatStr},
    {"RefRename", "Rename", nullptr, Qt::CTRL | Qt::SHIFT | Qt::Key_F6, RefactorNumber::RefRename},
    {"CopyStr",
     "Dublicate",
     "Dublicate selection ",
     Qt::CTRL | Qt::SHIFT | Qt::Key_D,
     RefactorNumber::CopyStr},
};

// The character removals: action, caption, character (0: asked for).
struct RemovalEntry
{
    const char *name;
    const char *caption;
    // Zero also selects the branch in buildTextCommands: any other value is removed straight away,
    // zero leads to the prompt.
    char16_t character;
};
const RemovalEntry kRemovals[] = {
    {"DELETEC", "Delete \" symbol", u'"'},
    {"DeletePascal", "Delete ' symbol", u'\''},
    {"delKey", "Delete ; symbol", u';'},
    {"DelPhpKey", "Delete \\ symbol", u'\\'},
    {"DeleteSome", "Delete some symbol", 0},
};

// Replaces the editor's whole text as one undoable step.
void setWholeText(QsciScintilla &editor, const QString &text)
{
    // Going through the selection makes this an ordinary edit in the undo history. The previous
    // selection and caret are lost, so a caller that still needs the selected part must read it
    // first.
    editor.selectAll(true);
    editor.replaceSelectedText(text);
}
// Writes the working text back (the editor's SetText) so that Undo takes the change back.
void writeWorkingText(TSQLForm &form, const QString &text)
{
    // The choice depends on the selection at the moment of writing, so it must be the same one the
    // text was read with. If "b" of "a b c" was read and the selection were dropped before this
    // call, the changed "b" would replace all of "a b c".
    if (form.GSQL()->hasSelectedText())
        form.SetText(text);
    else
        setWholeText(*form.GSQL(), text);
}
} // namespace

// The state of the text commands: the find and replace dialogs and the SQL map.
class TextCommandsHost : public QObject
{
public:
    // Being a child of the main window, the host is deleted by Qt together with it, so m_form
    // needs no ownership here.
    explicit TextCommandsHost(TMainForm &form)
        : QObject(&form)
        , m_form(form)
    {
        setObjectName(QStringLiteral("TextCommands"));
    }

    // The dialog is made at the first request and kept. The connection sits inside the same
    // branch, so repeated calls do not connect again and one findNext signal runs one search.
    TFindDialog *find()
    {
        if (!m_find) {
            m_find = new TFindDialog(&m_form);
            connect(m_find, &TFindDialog::findNext, this, [this] { findNext(); });
        }
        return m_find;
    }

    TReplaceDialog *replace()
    {
        if (!m_replace) {
            m_replace = new TReplaceDialog(&m_form);
            connect(m_replace, &TReplaceDialog::findNext, this, [this] {
                // findNext reads its text from the find dialog only, so the replace dialog's text
                // is copied there first. The call to find() may create that dialog but does not
                // show it. Case matching is also taken from the find dialog, not from this one.
                find()->setFindText(m_replace->findText());
                findNext();
            });
            connect(m_replace, &TReplaceDialog::replace, this, [this](bool all) {
                replaceInEditor(all);
            });
        }
        return m_replace;
    }

    // Made once and reused; it does not know the editor, which is why ShowSQLMap sets one before
    // each showing.
    TRefactorForm *map()
    {
        if (!m_map)
            m_map = new TRefactorForm(m_form, &m_form);
        return m_map;
    }

    void showFind()
    {
        TSQLForm *editor = m_form.currentEditor();
        if (!editor)
            return;
        TFindDialog *dialog = find();
        // Without a selection the dialog keeps the text of the previous search.
        if (editor->GSQL()->hasSelectedText())
            dialog->setFindText(editor->GSQL()->selectedText());
        dialog->show();
        // The dialog may already be open behind the main window; show alone would leave it there.
        dialog->raise();
        dialog->activateWindow();
        dialog->findEdit()->setFocus();
    }

    void findNext()
    {
        TSQLForm *editor = m_form.currentEditor();
        if (!editor)
            return;
        // The member is tested directly instead of through find(), since find() would create the
        // dialog. F3 before any search, or with an empty search text, therefore opens the dialog,
        // and the search starts from its findNext signal.
        if (!m_find || m_find->findText().isEmpty()) {
            showFind();
            return;
        }
        editor->FindInSQLByText(m_find->findText(), m_find->matchCase());
    }

    void showReplace()
    {
        if (!m_form.currentEditor())
            return;
        // Unlike showFind, this does not take over the editor's selection; the dialog keeps
        // whatever it held.
        TReplaceDialog *dialog = replace();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        dialog->findEdit()->setFocus();
    }

    // Searches the whole text and ignores the selection. Matches are found on one snapshot of the
    // text before anything changes, so replacement text that itself contains the search text is
    // not replaced again.
    void replaceInEditor(bool all)
    {
        TSQLForm *form = m_form.currentEditor();
        if (!form || !m_replace)
            return;
        QsciScintilla &editor = *form->GSQL();
        const QString search = m_replace->findText();
        const QString with = m_replace->replaceText();
        const QString text = editor.text();
        const QList<qsizetype> at = occurrences(text, search, all);
        // Leaves before the undo action is opened, so a failed search adds nothing to the undo
        // history.
        if (at.isEmpty()) {
            m_form.interaction().error(notFoundMessage(search));
            return;
        }
        // Byte positions, found front to back, replaced back to front.
        QList<long> bytes;
        // Matches are QString indexes, while SCI_SETSEL takes byte positions, so every piece
        // between two matches is measured in UTF-8. For ";" in "é;ü;" the indexes are 1 and 3: "é"
        // gives 2 bytes, then ";ü" adds 3, so the positions are 2 and 5. Adding only the new piece
        // avoids converting the text from its start for each match; it relies on the matches
        // coming in ascending order.
        long sofar = 0;
        qsizetype previous = 0;
        for (const qsizetype a : at) {
            sofar += long(QStringView(text).sliced(previous, a - previous).toUtf8().size());
            bytes << sofar;
            previous = a;
        }
        // Measured in bytes for the same reason: it is added to a byte position below.
        const long length = long(search.toUtf8().size());
        // Groups all replacements, so a single Undo takes the whole command back.
        editor.beginUndoAction();
        // A replacement shifts only what lies behind it. With matches at bytes 2 and 5 and ";"
        // replaced by "--", starting at 2 would move the second match to 6 and make the stored 5
        // wrong.
        for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
            editor.SendScintilla(QsciScintilla::SCI_SETSEL, bytes[i], bytes[i] + length);
            editor.replaceSelectedText(with);
        }
        editor.endUndoAction();
    }

    // New editors of the main window: Find opens the dialog, the header commands and "Change
    // colors" are in their context menu, word wrap follows the setting.
    void adopt(TSQLForm *editor)
    {
        // This runs at every page change, usually for an editor seen before. The property marks an
        // editor as done; without it each visit would add another connection and another set of
        // actions.
        if (!editor || editor->property("textCommands").toBool())
            return;
        editor->setProperty("textCommands", true);
        connect(editor, &TSQLForm::findRequested, this, [this] { showFind(); });
        if (QAction *own = editor->command(QStringLiteral("FindText")))
            own->setShortcut(QKeySequence()); // the main window's Ctrl+F serves it
        for (const char *name : {"AddCopyright", "Addchanges", "ChangeColor"}) {
            // A name the main window does not have is skipped, so the editor simply lacks that
            // command.
            QAction *main = m_form.action(QString::fromLatin1(name));
            if (!main)
                continue;
            // The copy belongs to the editor and goes away with it. It holds no logic: triggering
            // it triggers the main window's action, which works on the current editor. The caption
            // is copied once, at this moment.
            auto *local = new QAction(main->text(), editor);
            local->setObjectName(QString::fromLatin1(name));
            connect(local, &QAction::triggered, main, &QAction::trigger);
        }
        // A missing setting counts as no wrapping. The setting is applied once per editor, here;
        // later only the Word wrap command changes the mode, and only for the current editor.
        editor->GSQL()->setWrapMode(m_form.cfg().GetBool(QStringLiteral("WordWrap"), false)
                                        ? QsciScintilla::WrapWord
                                        : QsciScintilla::WrapNone);
    }

private:
    TMainForm &m_form;
    // The dialogs belong to the main window, not to this object. QPointer turns null when one is
    // deleted, and the next request then builds a new one.
    QPointer<TFindDialog> m_find;
    QPointer<TReplaceDialog> m_replace;
    QPointer<TRefactorForm> m_map;
};

// Runs one refactoring on the working text. Refactor gets the text, the number and three hooks
// through which it reaches the history, the field lists and the user; the result is written back
// only if neither an exception nor an error text came out of it.
void TMainForm::AllRefactor(int number)
{
    TSQLForm *form = currentEditor();
    if (!form)
        return;
    QsciScintilla *editor = form->GSQL();
    // Rename needs a selection as its working text. Without one the word at the caret is selected,
    // so that reading and writing back both concern that word alone and not the whole script.
    if (number == RefactorNumber::RefRename && !editor->hasSelectedText()) {
        const long at = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        // The last argument restricts the search to word characters. In "select name" with the
        // caret at 9 the bounds are 7 and 11. Where no word touches the caret both calls return
        // the caret position, which is the equality tested below.
        const long start = editor->SendScintilla(QsciScintilla::SCI_WORDSTARTPOSITION, at, true);
        const long end = editor->SendScintilla(QsciScintilla::SCI_WORDENDPOSITION, at, true);
        if (start == end) {
            SetStatus(QStringLiteral("No word at the caret to rename"));
            return;
        }
        // The selection stays even if the user then cancels the new name.
        editor->SendScintilla(QsciScintilla::SCI_SETSEL, start, end);
    }
    // The hooks hold plain pointers to the window and the editor, so they must not be used after
    // this call ends.
    RefactorHooks hooks;
    hooks.record = [this](const QString &text) {
        AddToHistory(text, QDateTime::currentDateTime(), 0, QString());
    };
    hooks.fields = [form](const QString &table) {
        return form->GetFields(table);
    };
    hooks.rename = [this](const QString &current) {
        return interaction().inputText(
            QStringLiteral("Rename"), QStringLiteral("Enter new name"), current);
    };
    RefactorResult result;
    // Two ways to fail: an AppError, thrown by Refactor or by a hook such as the field lookup, is
    // shown with its class name, while a refusal comes back as result.error. Both leave the
    // editor's text as it was.
    try {
        result = Refactor(form->GetText(), number, hooks);
    } catch (const AppError &error) {
        ShowErrorMsg(error.message(), error.className());
        return;
    }
    if (!result.error.isEmpty()) {
        interaction().error(result.error);
        return;
    }
    writeWorkingText(*form, result.text);
}

// The map window is kept between calls, so it is given the current editor each time; otherwise it
// would still work on the editor of its last showing.
void TMainForm::ShowSQLMap()
{
    TSQLForm *editor = currentEditor();
    if (!editor)
        return;
    TRefactorForm *map = m_textCommands->map();
    map->setEditor(editor);
    interaction().execDialog(*map);
}

// Needs the menu bar with its Edit menu, and PageBin, to exist already; the Tools menu is
// optional. It also creates the host that ShowSQLMap, findDialog and replaceDialog use, so it has
// to run before any of them.
void TMainForm::buildTextCommands()
{
    m_textCommands = new TextCommandsHost(*this);
    TextCommandsHost *host = m_textCommands;
    // Filled by make and copied into the update function near the end. A command made after that
    // copy would not be enabled and disabled with the others.
    QList<QAction *> editorCommands;
    // Creates an action and enters it in editorCommands, so everything made here is greyed out
    // while no editor is current. It captures locals by reference and may be used only while this
    // function runs.
    const auto make = [&](const char *name, const char *caption, QKeyCombination key = {}) {
        QAction *a = makeAction(QString::fromLatin1(name), QString::fromUtf8(caption));
        if (key != QKeyCombination())
            a->setShortcut(QKeySequence(key));
        editorCommands << a;
        return a;
    };
    // Turns a function on an editor into a slot. The current editor is looked up when the command
    // is triggered, not now, so one action serves whichever page is in front.
    const auto onEditor = [this](auto &&f) {
        return [this, f] {
            if (TSQLForm *editor = currentEditor())
                f(*editor);
        };
    };
    // Records the working text, transforms it and writes it back.
    const auto rewrite = [this](TSQLForm &editor, const std::function<QString(QString)> &f) {
        // The history entry is made before the transformation runs, so it holds the text as it
        // was, and it is made even if the transformation changes nothing.
        const QString text = editor.GetText();
        AddToHistory(text, QDateTime::currentDateTime(), 0, QString());
        const QString changed = f(text);
        // An unchanged text is not written, which avoids an empty undo step. The symbol prompt
        // relies on this: it returns its input to mean "cancelled".
        if (changed != text)
            writeWorkingText(editor, changed);
    };

    // Refactor menu.
    QMenu *refactor = new QMenu(QStringLiteral("&Refactor"), menuBar());
    refactor->setObjectName(QStringLiteral("mnuRefactor"));
    QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("mnuTools"));
    // With no Tools menu the null position makes Qt append the Refactor menu at the end of the
    // bar.
    menuBar()->insertMenu(tools ? tools->menuAction() : nullptr, refactor);
    for (const RefactorEntry &e : kRefactors) {
        QAction *a = make(e.name, e.caption, e.key);
        a->setProperty("tag", e.number);
        if (e.hint)
            a->setStatusTip(QString::fromLatin1(e.hint));
        connect(a, &QAction::triggered, this, [this, n = e.number] { AllRefactor(n); });
        refactor->addAction(a);
        if (e.number == RefactorNumber::RefOrderDesc || e.number == RefactorNumber::FormatStr)
            refactor->addSeparator();
    }
    refactor->addSeparator();
    for (const RemovalEntry &e : kRemovals) {
        QAction *a = make(e.name, e.caption);
        refactor->addAction(a);
        // Known characters are removed at once. The character is captured by value, as the slot
        // runs long after this loop has ended.
        if (e.character) {
            connect(
                a, &QAction::triggered, this, onEditor([rewrite, c = e.character](TSQLForm &ed) {
                    rewrite(ed, [c](const QString &t) { return removeCharacter(t, QChar(c)); });
                }));
            continue;
        }
        // The prompt is opened from inside the transformation, so the text has been read and
        // recorded before the user answers. Only the first character counts: an answer of "ab"
        // removes each "a". A cancelled or empty answer gives the text back unchanged.
        connect(a, &QAction::triggered, this, onEditor([this, rewrite](TSQLForm &ed) {
                    rewrite(ed, [this](const QString &t) {
                        const auto typed
                            = interaction().inputText(QStringLiteral("Set symbol to delete"),
                                                      QStringLiteral("Enter symbol"),
                                                      QString());
                        if (!typed || typed->isEmpty())
                            return t;
                        return removeCharacter(t, typed->at(0));
                    });
                }));
    }
    QAction *lines = make("DeleteLines", "Delete empty lines");
    connect(lines, &QAction::triggered, this, onEditor([rewrite](TSQLForm &ed) {
                rewrite(ed, [](const QString &t) { return deleteEmptyLines(t); });
            }));
    refactor->addAction(lines);
    refactor->addSeparator();
    // The two case commands do not go through rewrite: they make no history entry and write the
    // text back even when it is the same.
    QAction *lower = make("caseLower", "to Lower case");
    connect(lower, &QAction::triggered, this, onEditor([](TSQLForm &ed) {
                writeWorkingText(ed, lowerAscii(ed.GetText()));
            }));
    QAction *upper = make("caseUpper", "to Upper case");
    connect(upper, &QAction::triggered, this, onEditor([](TSQLForm &ed) {
                writeWorkingText(ed, upperAscii(ed.GetText()));
            }));
    refactor->addAction(lower);
    refactor->addAction(upper);

    // The SQL map has no menu entry; its key works in the whole window.
    QAction *map = make("ShowSQLMap", "Show SQL Map", Qt::CTRL | Qt::ALT | Qt::Key_M);
    connect(map, &QAction::triggered, this, &TMainForm::ShowSQLMap);

    // Edit menu.
    QMenu *edit = menuBar()->findChild<QMenu *>(QStringLiteral("mnuEdit"));
    QMenu *encode = edit->addMenu(QStringLiteral("Encode"));
    encode->setObjectName(QStringLiteral("mnuEncode"));
    // Both Encode commands read and replace the whole text, whatever is selected. Here the
    // conversion can fail; the editor is then left alone and the reason is shown as a warning.
    QAction *ansi = make("ConvertAnsi", "ANSI");
    connect(ansi, &QAction::triggered, this, onEditor([this](TSQLForm &ed) {
                const QString text = ed.GSQL()->text();
                if (text.isEmpty())
                    return;
                QString why;
                if (const auto decoded = redecodeAnsi(text, &why))
                    setWholeText(*ed.GSQL(), *decoded);
                else
                    interaction().warning(why);
            }));
    QAction *utf8 = make("ConvertUTF8", "UTF-8");
    connect(utf8, &QAction::triggered, this, onEditor([](TSQLForm &ed) {
                const QString text = ed.GSQL()->text();
                if (!text.isEmpty())
                    setWholeText(*ed.GSQL(), reencodeUtf8(text));
            }));
    encode->addAction(ansi);
    encode->addAction(utf8);
    QMenu *clipboard = edit->addMenu(QStringLiteral("Clipboard"));
    clipboard->setObjectName(QStringLiteral("mnuClipboard"));
    // The clipboard commands take the whole text, not the selection, and leave the editor as it
    // is.
    QAction *delphi = make("CopyAsDelphi", "Copy as Delphi Code");
    connect(delphi, &QAction::triggered, this, onEditor([this](TSQLForm &ed) {
                platform().setClipboardText(copyAsDelphi(ed.GSQL()->text()));
            }));
    QAction *cpp = make("CopyAsCPP", "Copy as C Code");
    connect(cpp, &QAction::triggered, this, onEditor([this](TSQLForm &ed) {
                platform().setClipboardText(copyAsCpp(ed.GSQL()->text()));
            }));
    clipboard->addAction(delphi);
    clipboard->addAction(cpp);
    edit->addSeparator();
    QAction *gotoLine = make("GotoLine", "Go To ..", Qt::CTRL | Qt::Key_G);
    connect(gotoLine, &QAction::triggered, this, onEditor([this](TSQLForm &ed) {
                QsciScintilla &text = *ed.GSQL();
                // An empty text still counts as one line, so this covers both the empty and the
                // single-line script, where there is nowhere to go.
                const int count = text.lines();
                if (count <= 1)
                    return;
                const auto answer = interaction().inputText(
                    gotoTitle(count), QStringLiteral("Number :"), QString());
                if (!answer)
                    return;
                const GotoTarget target = gotoTarget(*answer, count);
                if (target.kind == GotoTarget::Line) {
                    const long start
                        = text.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, target.line - 1);
                    const long end = text.SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION,
                                                        target.line - 1);
                    text.SendScintilla(QsciScintilla::SCI_SETSEL, start, end);
                } else {
                    text.SendScintilla(target.kind == GotoTarget::End
                                           ? QsciScintilla::SCI_DOCUMENTEND
                                           : QsciScintilla::SCI_DOCUMENTSTART);
                }
                // The prompt took the focus; this lets the user type at the new place directly.
                text.setFocus();
            }));
    edit->addAction(gotoLine);
    QAction *wrap = make("WordWrapAction", "Word wrap");
    wrap->setCheckable(true);
    // Qt has already flipped the check mark when this runs, so each path sets it explicitly. The
    // new state is the opposite of the stored setting, not of the mark, and is stored for editors
    // opened later.
    connect(wrap, &QAction::triggered, this, [this, wrap] {
        TSQLForm *editor = currentEditor();
        if (!editor) {
            wrap->setChecked(false);
            return;
        }
        const bool on = !cfg().GetBool(QStringLiteral("WordWrap"), false);
        cfg().SetBool(QStringLiteral("WordWrap"), on);
        editor->GSQL()->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
        wrap->setChecked(on);
    });
    edit->addAction(wrap);
    QMenu *search = edit->addMenu(QStringLiteral("Search "));
    search->setObjectName(QStringLiteral("mnuSearch"));
    QAction *findWord = make("FindWord", "Find", Qt::CTRL | Qt::Key_F);
    // The search commands go straight to the host, whose methods check for a current editor
    // themselves.
    connect(findWord, &QAction::triggered, host, [host] { host->showFind(); });
    QAction *findNext = make("FindNext", "Find next", QKeyCombination(Qt::Key_F3));
    connect(findNext, &QAction::triggered, host, [host] { host->findNext(); });
    QAction *replaceWord = make("ReplaceWord", "Replace", Qt::CTRL | Qt::Key_R);
    connect(replaceWord, &QAction::triggered, host, [host] { host->showReplace(); });
    search->addAction(findWord);
    search->addAction(findNext);
    search->addAction(replaceWord);

    // Tools menu: the header blocks, placed before the working text.
    QMenu *copyrights = new QMenu(QStringLiteral("Copyrights"), tools);
    copyrights->setObjectName(QStringLiteral("mnuCopyrights"));
    if (tools) {
        tools->addSeparator();
        tools->addMenu(copyrights);
    }
    // Builds the slot for one header command. Setting and default are read when the command is
    // triggered, so an edited template takes effect at once.
    const auto header = [this, onEditor](const char *setting, QString (*fallback)()) {
        return onEditor([this, setting, fallback](TSQLForm &ed) {
            const QString templ = cfg().GetString(QString::fromLatin1(setting), fallback());
            // Without the information window the template is inserted as it stands, its macros not
            // replaced.
            const QString block = infoForm() ? infoForm()->PrepareScript(templ) : templ;
            // The block goes before the working text: with a selection it lands in front of the
            // selected part, not at the top of the script.
            writeWorkingText(ed, withHeader(block, ed.GetText()));
        });
    };
    QAction *copyright = make("AddCopyright", "Add copyright's text");
    connect(copyright, &QAction::triggered, this, header("CopyText", &defaultCopyText));
    QAction *changes = make("Addchanges", "Add changes text");
    connect(changes, &QAction::triggered, this, header("ComText", &defaultComText));
    copyrights->addAction(copyright);
    copyrights->addAction(changes);

    // The commands need an editor; the word-wrap mark follows the current one.
    const auto update = [this, editorCommands, wrap, host] {
        TSQLForm *editor = currentEditor();
        host->adopt(editor);
        for (QAction *a : editorCommands)
            a->setEnabled(editor != nullptr);
        wrap->setChecked(editor && editor->GSQL()->wrapMode() != QsciScintilla::WrapNone);
    };
    connect(PageBin, &QTabWidget::currentChanged, this, update);
    // The signal reports later changes only; this call covers the page that is current now.
    update();
    // Ctrl+Shift+D is also the connection center's "Dublicate connection": inside the center
    // that one is meant, and two live shortcuts on one key would leave Qt running neither.
    connect(this, &TMainForm::firstShown, this, [this] {
        TFormCCenter *center = connectionCenter();
        // Held as a QPointer, since the focus callback can still be called after the action is
        // gone.
        QPointer<QAction> duplicate = action(QStringLiteral("CopyStr"));
        if (!center || !duplicate)
            return;
        watchFocus(center, [center, duplicate](QWidget *now) {
            // A null widget means the focus is nowhere in the program, and then the editor command
            // gets its key back.
            if (duplicate)
                duplicate->setShortcut(now && center->isAncestorOf(now)
                                           ? QKeySequence()
                                           : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
        });
    });
}

// Creates the dialog if nobody has opened it yet, without showing it; the same holds for
// replaceDialog.
QDialog *TMainForm::findDialog()
{
    return m_textCommands->find();
}

QDialog *TMainForm::replaceDialog()
{
    return m_textCommands->replace();
}
