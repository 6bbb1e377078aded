/*
 * Turns an editor schema into colours and fonts for the shared SQL lexer and its editors, and
 * switches the whole application between its starting look and a dark one. setSchema() stores the
 * schema, restyles the lexer and emits changed(); applyTo() then paints the parts the editors hold
 * themselves. Appearance::apply() works apart from the schema: it records the starting style and
 * palette on its first call, sets the wanted ones and passes the choice on to the action icons.
 * desktopPrefersDark() reads that recorded palette too.
 */
#include "commands/EditorLook.h"
#include "commands/DarkIcons.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

QColor colorOf(int bgr)
{
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. bgrOf() packs
    // the same bytes back; alpha is not carried.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int bgrOf(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

namespace {
// The lexer's styles that show each element of the schema; elements without styles belong to
// the editors.
QList<int> stylesOf(const QString &element)
{
    using L = QsciLexerSQL;
    // Built once, on the first call. A name not listed here, such as "Marked block", yields an
    // empty list, so applyToLexer() passes over it.
    static const QHash<QString, QList<int>> map = {
        {QStringLiteral("Background"), {L::Default}},
        {QStringLiteral("Identifier"), {L::Identifier}},
        {QStringLiteral("Reserved word"), {L::Keyword, L::PlusKeyword}},
        {QStringLiteral("Operators"), {L::Operator}},
        {QStringLiteral("Datatypes"), {L::KeywordSet5, L::KeywordSet6}},
        {QStringLiteral("String"), {L::SingleQuotedString, L::DoubleQuotedString}},
        {QStringLiteral("Comment"),
         {L::Comment,
          L::CommentLine,
          L::CommentDoc,
          L::CommentLineHash,
          L::CommentDocKeyword,
          L::CommentDocKeywordError}},
        {QStringLiteral("Symbol"), {L::QuotedIdentifier, L::PlusPrompt, L::PlusComment}},
        {QStringLiteral("Number"), {L::Number}},
    };
    return map.value(element);
}

QFont fontOf(const ElementStyle &s)
{
    QFont font(s.fontName.isEmpty() ? QStringLiteral("Monospace") : s.fontName);
    font.setStyleHint(QFont::TypeWriter);
    // QFont rejects point sizes of zero or less, so a schema without a size gets 1.
    font.setPointSize(qMax(1, s.fontSize));
    font.setBold(s.bold);
    font.setItalic(s.italic);
    font.setUnderline(s.underline);
    font.setStrikeOut(s.strikeout);
    return font;
}

QPalette g_startPalette;
QString g_startStyle;
bool g_started = false;
} // namespace

EditorLook::EditorLook(QsciLexerSQL &lexer, QObject *parent)
    : QObject(parent)
    , m_lexer(lexer)
    , m_schema(Schemas::lightEditorSchema())
{
    // No signal is sent here, since nothing can be connected yet; a new owner calls applyTo() for
    // its editors.
    applyToLexer(m_lexer, m_schema);
}

void EditorLook::setSchema(const EditorSchema &schema)
{
    m_schema = schema;
    applyToLexer(m_lexer, m_schema);
    emit changed();
}

void EditorLook::applyToLexer(QsciLexerSQL &lexer, const EditorSchema &schema)
{
    // An element absent from the schema comes back as a default-constructed ElementStyle, not as
    // an error.
    const ElementStyle back = schema.value(QStringLiteral("Background"));
    lexer.setDefaultPaper(colorOf(back.background));
    lexer.setDefaultColor(colorOf(back.color));
    lexer.setDefaultFont(fontOf(back));
    // Every style starts from the background; the elements then set their own.
    lexer.setPaper(colorOf(back.background), -1);
    // Style -1 addresses all styles at once, so these calls must come before the loop; after it
    // they would wipe out the colours and fonts of the single elements.
    lexer.setColor(colorOf(back.color), -1);
    lexer.setFont(fontOf(back), -1);
    for (auto it = schema.cbegin(); it != schema.cend(); ++it) {
        for (int style : stylesOf(it.key())) {
            lexer.setColor(colorOf(it->color), style);
            lexer.setPaper(colorOf(it->background), style);
            lexer.setFont(fontOf(*it), style);
        }
    }
}

void EditorLook::applyToEditor(QsciScintilla &editor, const EditorSchema &schema)
{
    const ElementStyle marked = schema.value(QStringLiteral("Marked block"));
    editor.setSelectionForegroundColor(colorOf(marked.color));
    editor.setSelectionBackgroundColor(colorOf(marked.background));
    const ElementStyle line = schema.value(QStringLiteral("Current Line"));
    editor.setCaretLineBackgroundColor(colorOf(line.background));
    editor.setCaretForegroundColor(colorOf(line.color));
    const ElementStyle folded = schema.value(QStringLiteral("Collapsed"));
    // The fold margin is drawn as a pattern of two colours; giving the same one twice makes it
    // plain.
    editor.setFoldMarginColors(colorOf(folded.background), colorOf(folded.background));
    editor.setMarginsBackgroundColor(colorOf(folded.background));
    editor.setMarginsForegroundColor(colorOf(folded.color));
    const ElementStyle back = schema.value(QStringLiteral("Background"));
    editor.setPaper(colorOf(back.background));
    editor.setColor(colorOf(back.color));
}

void EditorLook::applyTo(QWidget *root) const
{
    if (!root)
        return;
    // findChildren() does not return the root itself, so an editor passed as root is handled here,
    // whichever lexer it uses. Editors below it are painted only if they share this lexer.
    if (auto *editor = qobject_cast<QsciScintilla *>(root))
        applyToEditor(*editor, m_schema);
    const auto editors = root->findChildren<QsciScintilla *>();
    for (QsciScintilla *editor : editors) {
        if (editor->lexer() == &m_lexer)
            applyToEditor(*editor, m_schema);
    }
}

namespace Appearance {

bool desktopPrefersDark()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (QGuiApplication::styleHints()->colorScheme() != Qt::ColorScheme::Unknown)
        return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
#endif
    const QByteArray gtkTheme = qgetenv("GTK_THEME");
    // Once set, the variable decides alone: "Adwaita:dark" and "Adwaita-dark" give true, plain
    // "Adwaita" gives false, and the palette is not consulted.
    if (!gtkTheme.isEmpty())
        return gtkTheme.endsWith(":dark") || gtkTheme.endsWith("-dark");
    // After apply() has run, the current palette may be our own dark one, which would always
    // answer "dark"; the recorded starting palette still reflects the desktop.
    const QPalette palette = g_started ? g_startPalette : QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness()
           < palette.color(QPalette::WindowText).lightness();
}

bool isDark(int choice)
{
    if (choice == Dark)
        return true;
    if (choice == Light)
        return false;
    // Any value other than Light or Dark ends up here, not just FollowDesktop.
    return desktopPrefersDark();
}

QPalette darkPalette()
{
    QPalette p;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 30);
    const QColor text(220, 220, 220);
    const QColor disabled(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(37, 37, 38));
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 80, 80));
    p.setColor(QPalette::Link, QColor(86, 156, 214));
    p.setColor(QPalette::Highlight, QColor(38, 79, 120));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(70, 70, 74));
    p.setColor(QPalette::Midlight, QColor(60, 60, 64));
    p.setColor(QPalette::Mid, QColor(40, 40, 42));
    p.setColor(QPalette::Dark, QColor(25, 25, 26));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor() without a group fills the active, inactive and disabled groups alike, so the grey
    // for disabled text has to be set after the general colours or it would be overwritten.
    for (auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    return p;
}

void apply(bool dark)
{
    // Recorded once, before anything is changed. Recording on a later call could take the dark
    // look for the starting one, and the light look could then not be restored.
    if (!g_started) {
        g_started = true;
        g_startPalette = QApplication::palette();
        g_startStyle = QApplication::style()->name();
    }
    if (dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    } else {
        // create() returns null for a style name it has no plugin for; the current style then
        // stays and only the palette is restored. QApplication takes ownership of the style it is
        // given.
        if (QStyle *style = QStyleFactory::create(g_startStyle))
            QApplication::setStyle(style);
        QApplication::setPalette(g_startPalette);
    }
    // The icons follow: drawn dark for light windows, they are lightened on the dark look.
    DarkIcons::follow(dark);
}

} // namespace Appearance
