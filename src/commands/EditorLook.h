#pragma once
#include "commands/Schemas.h"
#include <QColor>
#include <QObject>
#include <QPalette>

class QsciLexerSQL;
class QsciScintilla;
class QWidget;

// 0x00BBGGRR colours as the program keeps them, and back.
QColor colorOf(int bgr);
int bgrOf(const QColor &color);

// The SQL editor's look: the editor schema that the shared lexer and every editor show. The
// lexer carries the styles of the text; the editors carry the marked block, the current line
// and the fold margin.
class EditorLook : public QObject
{
    Q_OBJECT
public:
    EditorLook(QsciLexerSQL &lexer, QObject *parent = nullptr);
    const EditorSchema &schema() const { return m_schema; }
    QsciLexerSQL &lexer() const { return m_lexer; }
    // Takes `schema` into the lexer; editors are brought up to date by applyTo().
    void setSchema(const EditorSchema &schema);

    static void applyToLexer(QsciLexerSQL &lexer, const EditorSchema &schema);
    static void applyToEditor(QsciScintilla &editor, const EditorSchema &schema);
    // Every editor below `root` takes the schema's marked block, current line and margins.
    void applyTo(QWidget *root) const;

signals:
    void changed();

private:
    QsciLexerSQL &m_lexer;
    EditorSchema m_schema;
};

// The whole program's look: 0 follows the desktop's preference, 1 light, 2 dark.
namespace Appearance {
enum Choice { FollowDesktop = 0, Light = 1, Dark = 2 };
// Whether the desktop asks for dark windows, as far as this Qt reports it: the colour scheme
// where Qt has one (6.5 on), else a GTK theme named "...:dark" in GTK_THEME, else a platform
// palette whose window is darker than its text. False when nothing tells.
bool desktopPrefersDark();
bool isDark(int choice);
// The Fusion style's dark palette.
QPalette darkPalette();
// Sets the application's style and palette: Fusion with the dark palette, or the style and
// palette the program started with.
void apply(bool dark);
} // namespace Appearance
