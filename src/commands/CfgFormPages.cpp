// The options window's pages of colours, file types, SQL, copyright and version control, and
// the editor and grid schemas they edit.
#include "commands/CfgForm.h"
#include "commands/EditorLook.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "support/UserStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

namespace {
// This text fills the demonstration editor. It mixes a line comment, keywords, a quoted string, a
// number, operators and a block comment, so that a change to one of these styles has something to
// show on.
const char kSample[] = "-- Database Editor\n"
                       "SELECT c.name, count(*) AS orders, 'open' AS state\n"
                       "  FROM customers c JOIN orders o ON o.customer_id = c.id\n"
                       " WHERE o.total > 100.5 /* big ones */\n"
                       " GROUP BY c.name;\n";

// The list is built on the first call and then shared by reference. The %...% marks stay literal
// here; the text is only the starting content of the "CopyText" edit.
const QStringList &copyTextDefault()
{
    static const QStringList lines
        = {QStringLiteral("-----------------------------------------------------------------"),
           QStringLiteral("--"),
           QStringLiteral("-- This SQL Script created in Database Editor %version%"),
           QStringLiteral("-- "),
           QStringLiteral("-- Creation date - %datetime%"),
           QStringLiteral("--"),
           QStringLiteral("------------------------------------------------------------------")};
    return lines;
}

// Works like copyTextDefault and gives the starting content of the "ComText" edit.
const QStringList &comTextDefault()
{
    static const QStringList lines
        = {QStringLiteral("-----------------------------------------------------------------"),
           QStringLiteral("-- Author is %author%"),
           QStringLiteral("-- Changes date - %datetime%"),
           QStringLiteral("------------------------------------------------------------------")};
    return lines;
}

// These are the placeholders offered to the user, one per line, in the read-only "RichEdit1" box.
// The list is display text: adding a name here makes it visible but does not by itself make it
// replaceable.
const QStringList &tags()
{
    static const QStringList lines = {QStringLiteral("%version%"),
                                      QStringLiteral("%author%"),
                                      QStringLiteral("%datetime%"),
                                      QStringLiteral("%date%"),
                                      QStringLiteral("%time%"),
                                      QStringLiteral("%table%"),
                                      QStringLiteral("%tablename%"),
                                      QStringLiteral("%tableowner%"),
                                      QStringLiteral("%tablespace%"),
                                      QStringLiteral("%username%"),
                                      QStringLiteral("%password%"),
                                      QStringLiteral("%database%"),
                                      QStringLiteral("%provider%")};
    return lines;
}

// Gives the colour the selector shows while a grid setting has no value, as 0x00BBGGRR. For
// example 15793151 is 0xF0FBFF, so blue F0, green FB, red FF: a pale cream. Any setting other than
// the three named rows falls through to 0x00FFFF, which is yellow. The three row numbers are
// repeated wherever the grid colours are read through m_cfg, so a change here has to be made there
// too.
int gridDefault(const QString &setting)
{
    if (setting == QLatin1String("Firstrowcolor"))
        return 16777215;
    if (setting == QLatin1String("Secondrowcolor"))
        return 15793151;
    if (setting == QLatin1String("Selectedrowcolor"))
        return 15780518;
    return 0x00FFFF;
}

// The page gets a vertical layout at once, because group() adds to it and the build methods cast
// it to QVBoxLayout. It has no parent yet, so the caller must place it in one.
QWidget *newPage()
{
    auto *page = new QWidget;
    new QVBoxLayout(page);
    return page;
}

// Needs a page that already has a layout, as newPage() makes it. The box receives a QVBoxLayout of
// its own, which row() and the form pages depend on.
QGroupBox *group(QWidget *page, const QString &title)
{
    auto *box = new QGroupBox(title, page);
    new QVBoxLayout(box);
    page->layout()->addWidget(box);
    return box;
}

// The object name identifies the button within the window, and the hint becomes its status tip.
// The caller still has to put the button into a layout and connect it.
QPushButton *
button(QWidget *parent, const QString &name, const QString &caption, const QString &hint)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setStatusTip(hint);
    return b;
}

// Appends a horizontal line to the box. The cast is unchecked, so the box must come from group()
// or otherwise carry a QVBoxLayout. Once added, the new layout belongs to the box's layout.
QHBoxLayout *row(QGroupBox *box)
{
    auto *r = new QHBoxLayout;
    static_cast<QVBoxLayout *>(box->layout())->addLayout(r);
    return r;
}

// Two filters in Qt's form, parted by ";;", shared by export and import so that both offer the
// same files.
const QString kSchemaFilter = QStringLiteral("Colour schema (*.schema);;All files (*)");
} // namespace

// Builds the schema buttons, the element pickers and the demonstration editor, and fills the
// members that setDemoSchema, elementChosen and LoadProperties use. Those methods therefore need
// this page to exist. The list of elements stays empty here; SetSQLEditorColors fills it.
QWidget *TCfgForm::buildEditorPage()
{
    QWidget *page = newPage();
    QGroupBox *schemas = group(page, QStringLiteral(" Colour schema "));
    QHBoxLayout *top = row(schemas);
    m_colorSchema = new QComboBox(schemas);
    m_colorSchema->setObjectName(QStringLiteral("ColorSchema"));
    m_colorSchema->setStatusTip(QStringLiteral("The saved colour schemas of the SQL editor"));
    m_colorSchema->setMinimumWidth(160);
    top->addWidget(m_colorSchema, 1);
    keep(m_colorSchema);
    auto *save = button(schemas,
                        QStringLiteral("Button10"),
                        QStringLiteral("Save schema"),
                        QStringLiteral("Save the colours shown as a schema"));
    auto *load = button(schemas,
                        QStringLiteral("Button9"),
                        QStringLiteral("Load schema"),
                        QStringLiteral("Show the chosen schema's colours"));
    auto *del = button(schemas,
                       QStringLiteral("Button11"),
                       QStringLiteral("Delete schema"),
                       QStringLiteral("Delete the chosen schema"));
    top->addWidget(save);
    top->addWidget(load);
    top->addWidget(del);
    QHBoxLayout *files = row(schemas);
    auto *exportFile = button(schemas,
                              QStringLiteral("ExportSchema"),
                              QStringLiteral("Export schema file ..."),
                              QStringLiteral("Write the colours shown to a schema file"));
    auto *importFile
        = button(schemas,
                 QStringLiteral("ImportSchema"),
                 QStringLiteral("Import schema file ..."),
                 QStringLiteral("Show the colours of a schema file (Dark, Light, ...)"));
    files->addWidget(exportFile);
    files->addWidget(importFile);
    files->addStretch(1);
    // The name is checked by askSchemaName, which also runs SaveSQLShema inside its own try block,
    // so an AppError while saving ends in a message instead of leaving the click handler.
    connect(save, &QPushButton::clicked, this, [this] {
        askSchemaName(m_colorSchema, [this](const QString &name) { SaveSQLShema(name); });
    });
    connect(load, &QPushButton::clicked, this, [this] {
        // The index is -1 while nothing is chosen, for instance in an empty list; the click then
        // does nothing.
        if (m_colorSchema->currentIndex() >= 0)
            LoadSQLSchema(m_colorSchema->currentText());
    });
    connect(del, &QPushButton::clicked, this, [this] {
        if (m_colorSchema->currentIndex() < 0)
            return;
        // The deletion is handed to the store right here and does not wait for "Save". The list is
        // read again afterwards so that the deleted name is no longer offered.
        Schemas::deleteEditorSchema(m_store, m_colorSchema->currentText());
        LoadColors(m_colorSchema, Schemas::colorsRoot());
    });
    connect(exportFile, &QPushButton::clicked, this, &TCfgForm::exportSchemaFile);
    connect(importFile, &QPushButton::clicked, this, &TCfgForm::importSchemaFile);

    QGroupBox *elements = group(page, QStringLiteral(" Elements "));
    QHBoxLayout *pick = row(elements);
    m_formatNames = new QComboBox(elements);
    m_formatNames->setObjectName(QStringLiteral("FormatNames"));
    m_formatNames->setStatusTip(QStringLiteral("The element of the editor to colour"));
    pick->addWidget(m_formatNames, 1);
    keep(m_formatNames);
    m_cs = new TColorSelector(m_interaction, QStringLiteral("Font color"), elements);
    m_cs->setObjectName(QStringLiteral("CS"));
    m_cs->setStatusTip(QStringLiteral("The element's text colour"));
    m_bc = new TColorSelector(m_interaction, QStringLiteral("Background color "), elements);
    m_bc->setObjectName(QStringLiteral("BC"));
    m_bc->setStatusTip(QStringLiteral("The element's background colour"));
    auto *font = button(elements,
                        QStringLiteral("Button4"),
                        QStringLiteral("Set font"),
                        QStringLiteral("Choose the element's font"));
    pick->addWidget(m_cs);
    pick->addWidget(m_bc);
    pick->addWidget(font);
    // Connected after both colour selectors exist, because elementChosen writes to m_cs and m_bc.
    // The list is still empty, so nothing fires while the page is being built.
    connect(m_formatNames, &QComboBox::currentIndexChanged, this, &TCfgForm::elementChosen);
    // The one path by which the colour and font buttons edit the demonstration: take the chosen
    // element, alter its style in a copy of the schema, and pass the copy to setDemoSchema, which
    // refreshes lexer, editor and selectors together. The handlers below capture this lambda by
    // value, since the local variable is gone once the page is built.
    auto change = [this](const std::function<void(ElementStyle &)> &edit) {
        const QString element = m_formatNames->currentText();
        // An element the schema does not hold is left alone, so an edit can never add an entry
        // under an unknown or empty name.
        if (!m_demo.contains(element))
            return;
        EditorSchema schema = m_demo;
        edit(schema[element]);
        setDemoSchema(schema);
    };
    connect(m_cs, &TColorSelector::picked, this, [change](int c) {
        change([c](ElementStyle &s) { s.color = c; });
    });
    connect(m_bc, &TColorSelector::picked, this, [change](int c) {
        change([c](ElementStyle &s) { s.background = c; });
    });
    connect(font, &QPushButton::clicked, this, [this, change] {
        // The dialog starts from the element's present style, so attributes the user does not
        // touch come back unchanged.
        const ElementStyle s = m_demo.value(m_formatNames->currentText());
        QFont f(s.fontName, s.fontSize);
        f.setBold(s.bold);
        f.setItalic(s.italic);
        f.setUnderline(s.underline);
        f.setStrikeOut(s.strikeout);
        // The font goes in and comes out through the same variable; on a false answer the schema
        // is not touched.
        if (!m_interaction.font(f))
            return;
        // Capturing f by reference is enough here because change runs the edit before this handler
        // returns.
        change([&f](ElementStyle &e) {
            e.fontName = f.family();
            // QFont::pointSize() is -1 for a font sized in pixels. Such a result keeps the old
            // size: with 10 stored and -1 returned, the element stays at 10.
            e.fontSize = f.pointSize() > 0 ? f.pointSize() : e.fontSize;
            e.bold = f.bold();
            e.italic = f.italic();
            e.underline = f.underline();
            e.strikeout = f.strikeOut();
        });
    });

    // The editor does not take ownership of its lexer, so the dialog is made the lexer's parent
    // and deletes it.
    m_demoLexer = new QsciLexerSQL(this);
    m_demoLexer->setObjectName(QStringLiteral("DemoLexer"));
    m_demoEditor = new QsciScintilla(page);
    m_demoEditor->setObjectName(QStringLiteral("SynEdit"));
    m_demoEditor->setLexer(m_demoLexer);
    m_demoEditor->setCaretLineVisible(true);
    m_demoEditor->setMarginLineNumbers(0, true);
    // The margin is made as wide as the sample text "000", which leaves room for three-digit line
    // numbers.
    m_demoEditor->setMarginWidth(0, QStringLiteral("000"));
    m_demoEditor->setFolding(QsciScintilla::BoxedTreeFoldStyle);
    // The user can't type into the sample; LoadProperties lifts this for the moment it needs to
    // insert the text.
    m_demoEditor->setReadOnly(true);
    m_demoEditor->setStatusTip(QStringLiteral("How the SQL editor looks with these colours"));
    page->layout()->addWidget(m_demoEditor);
    // The editor takes the spare height, so enlarging the window grows the demonstration and not
    // the groups above it.
    static_cast<QVBoxLayout *>(page->layout())->setStretchFactor(m_demoEditor, 1);
    return page;
}

// Builds the grid colour pickers, the grid schema buttons and the demonstration rows. The colours
// have no member of their own: the handlers read and write them through m_cfg, and showDemoGrid
// paints from there.
QWidget *TCfgForm::buildGridPage()
{
    QWidget *page = newPage();
    QGroupBox *colors = group(page, QStringLiteral(" Grid colors "));
    QHBoxLayout *pick = row(colors);
    m_gridColor = new QComboBox(colors);
    m_gridColor->setObjectName(QStringLiteral("GridColor"));
    m_gridColor->addItems(Schemas::gridColorItems());
    // Adding items to an empty combo box selects the first one. Going back to -1 leaves no colour
    // chosen, a state that gridItemChosen and the picker below both accept.
    m_gridColor->setCurrentIndex(-1);
    m_gridColor->setStatusTip(QStringLiteral("Which grid colour the selector edits"));
    keep(m_gridColor);
    m_gridNullColor = new TColorSelector(m_interaction, QStringLiteral("Color"), colors);
    m_gridNullColor->setObjectName(QStringLiteral("GridNullColor"));
    m_gridNullColor->setStatusTip(QStringLiteral("Pick the chosen grid colour"));
    pick->addWidget(m_gridColor, 1);
    pick->addWidget(m_gridNullColor);
    // gridItemChosen also repaints m_demoGrid, which is created only at the end of this method.
    // The selection must not change between this connection and that point.
    connect(m_gridColor, &QComboBox::currentIndexChanged, this, &TCfgForm::gridItemChosen);
    connect(m_gridNullColor, &TColorSelector::picked, this, [this](int c) {
        const QString item = m_gridColor->currentText();
        // With no grid colour chosen there is no setting to write to, so the picked colour is
        // dropped.
        if (item.isEmpty())
            return;
        // A picked colour goes two ways at once: into the settings under the name gridColorSetting
        // gives, and into the store under "Color_" plus the item's text. It does not wait for
        // "Save". The two names are formed differently, so a renamed item affects both.
        m_cfg.SetInt(Schemas::gridColorSetting(item), c);
        RegWriteInteger(m_store, QStringLiteral("Color_") + item, c, VavoKey());
        showDemoGrid();
    });

    QGroupBox *schemas = group(page, QStringLiteral(" Grid schema "));
    QHBoxLayout *top = row(schemas);
    m_gridSchema = new QComboBox(schemas);
    m_gridSchema->setObjectName(QStringLiteral("GridSchema"));
    m_gridSchema->setStatusTip(QStringLiteral("The saved grid colour schemas"));
    m_gridSchema->setMinimumWidth(160);
    keep(m_gridSchema);
    auto *save = button(schemas,
                        QStringLiteral("CrGridSchema"),
                        QStringLiteral("Save schema"),
                        QStringLiteral("Save the grid colours as a schema"));
    auto *load = button(schemas,
                        QStringLiteral("Button12"),
                        QStringLiteral("Load schema"),
                        QStringLiteral("Use the chosen schema's grid colours"));
    auto *del = button(schemas,
                       QStringLiteral("Button14"),
                       QStringLiteral("Delete schema"),
                       QStringLiteral("Delete the chosen grid schema"));
    top->addWidget(m_gridSchema, 1);
    top->addWidget(save);
    top->addWidget(load);
    top->addWidget(del);
    connect(save, &QPushButton::clicked, this, [this] {
        askSchemaName(m_gridSchema, [this](const QString &name) {
            GridSchema grid;
            // The colours are taken from the settings, where the picker has already put them, so
            // the schema holds what the demonstration rows show. Each default repeats the one in
            // gridDefault.
            grid.first = m_cfg.GetInt(QStringLiteral("Firstrowcolor"), 16777215);
            grid.second = m_cfg.GetInt(QStringLiteral("Secondrowcolor"), 15793151);
            grid.selected = m_cfg.GetInt(QStringLiteral("Selectedrowcolor"), 15780518);
            Schemas::saveGridSchema(m_store, name, grid);
            // The list has to be refilled before the search, as a new name is not in it yet. If
            // findText finds nothing it gives -1, which clears the selection.
            LoadColors(m_gridSchema, Schemas::gridRoot());
            m_gridSchema->setCurrentIndex(m_gridSchema->findText(name));
        });
    });
    connect(load, &QPushButton::clicked, this, [this] {
        if (m_gridSchema->currentIndex() < 0)
            return;
        const GridSchema grid = Schemas::loadGridSchema(m_store, m_gridSchema->currentText());
        m_cfg.SetInt(QStringLiteral("Firstrowcolor"), grid.first);
        m_cfg.SetInt(QStringLiteral("Secondrowcolor"), grid.second);
        m_cfg.SetInt(QStringLiteral("Selectedrowcolor"), grid.selected);
        // The selection itself has not changed, so no signal would come; the call brings the
        // selector and the demonstration rows up to the new colours.
        gridItemChosen();
    });
    connect(del, &QPushButton::clicked, this, [this] {
        if (m_gridSchema->currentIndex() < 0)
            return;
        Schemas::deleteGridSchema(m_store, m_gridSchema->currentText());
        LoadColors(m_gridSchema, Schemas::gridRoot());
    });

    auto *plain = new QCheckBox(QStringLiteral("Disable drawing grid (For slow PC)"), page);
    plain->setObjectName(QStringLiteral("DisableColorHi"));
    plain->setStatusTip(QStringLiteral("Draw result cells plainly, without colours and markers"));
    page->layout()->addWidget(plain);
    keep(plain);
    m_demoGrid = new QListWidget(page);
    m_demoGrid->setObjectName(QStringLiteral("DemoGrid"));
    m_demoGrid->setStatusTip(QStringLiteral("How grid rows alternate their colours"));
    // Eight rows are enough to show the alternation; showDemoGrid works with whatever number the
    // list holds.
    for (int i = 1; i <= 8; ++i)
        m_demoGrid->addItem(QStringLiteral("Row %1").arg(i));
    page->layout()->addWidget(m_demoGrid);
    return page;
}

// Makes one line of two buttons for each entry of the table below, so a further file type needs
// only a new entry. The work itself is done by the fileType hook, whose answer is shown as a
// message.
QWidget *TCfgForm::buildFileTypes()
{
    QWidget *page = newPage();
    QGroupBox *types = group(page, QStringLiteral(" File types "));
    struct Type
    {
        const char *name;
        const char *remove;
        const char *extension;
    };
    static const Type list[] = {{"Button2", "RemoveSQL", ".SQL"},
                                {"Button6", "RemoveORA", ".ORA"},
                                {"Button13", "RemoveSNP", ".SNP"}};
    for (const Type &t : list) {
        const QString ext = QString::fromLatin1(t.extension);
        QHBoxLayout *r = row(types);
        auto *add = button(types,
                           QString::fromLatin1(t.name),
                           QStringLiteral("Associate a file type \"%1\" with a program").arg(ext),
                           QStringLiteral("Open %1 files with Database Editor").arg(ext));
        auto *remove
            = button(types,
                     QString::fromLatin1(t.remove),
                     QStringLiteral("Remove the association"),
                     QStringLiteral("Stop opening %1 files with Database Editor").arg(ext));
        r->addWidget(add, 1);
        r->addWidget(remove);
        // Both buttons share one handler body; the flag paired with each tells the hook to
        // associate (true) or remove (false).
        for (auto [b, on] : {std::pair{add, true}, std::pair{remove, false}}) {
            // Without the hook, as in a bare dialog, the buttons are visible but disabled.
            b->setEnabled(bool(m_hooks.fileType));
            // The extension and the flag are copied into the handler because both are locals of
            // the loop and are gone by the time of a click. "on = on" makes that copy from a
            // structured binding.
            connect(b, &QPushButton::clicked, this, [this, ext, on = on] {
                // Calling an empty std::function throws, hence the test at the click as well. The
                // captions show ".SQL", while the hook receives the lower-case ".sql".
                if (m_hooks.fileType)
                    m_interaction.information(m_hooks.fileType(ext.toLower(), on));
            });
        }
    }
    static_cast<QVBoxLayout *>(page->layout())->addStretch(1);
    return page;
}

// The boolean passed to each addCheck is the state the box has by default. All the settings here,
// check boxes and the others alike, are registered as stored controls under their object names.
QWidget *TCfgForm::buildSqlOptions()
{
    QWidget *page = newPage();
    QGroupBox *sql = group(page, QStringLiteral(" SQL options "));
    addCheck(sql,
             "ObjectGEN",
             "Button \"GENERATE SQL\" add to current script",
             false,
             "Kept for older settings");
    addCheck(sql, "InsertTblName", "Insert table's name in \"\"", false, "Kept for older settings");
    addCheck(sql,
             "InsertOwnerName",
             "Insert owner's name in \"\"",
             false,
             "Table windows name their table with its owner");
    addCheck(sql,
             "QGSelect",
             "Query generator : Select * from table",
             false,
             "The select generator writes * instead of the field list");
    addCheck(sql,
             "SmartAutocomplete",
             "Enable smart auto complete",
             true,
             "Typing \".\" in the SQL editor opens code completion");
    QGroupBox *plus = group(page, QStringLiteral(" SQL * Plus "));
    QHBoxLayout *pathRow = row(plus);
    // The edit starts with the default command line and is already filled when keep() registers it
    // below.
    m_sqlPath = new QLineEdit(defaultSqlPath(), plus);
    m_sqlPath->setObjectName(QStringLiteral("SQLPath"));
    m_sqlPath->setStatusTip(QStringLiteral("The SQL*Plus program, with its arguments"));
    auto *select = button(plus,
                          QStringLiteral("Button5"),
                          QStringLiteral("Select"),
                          QStringLiteral("Choose the SQL*Plus program"));
    auto *open = button(plus,
                        QStringLiteral("Button3"),
                        QStringLiteral("Open directory"),
                        QStringLiteral("Open the folder of the SQL*Plus program"));
    pathRow->addWidget(new QLabel(QStringLiteral("File name : "), plus));
    pathRow->addWidget(m_sqlPath, 1);
    pathRow->addWidget(select);
    pathRow->addWidget(open);
    keep(m_sqlPath);
    connect(select, &QPushButton::clicked, this, &TCfgForm::chooseSqlPlus);
    connect(open, &QPushButton::clicked, this, [this] {
        QString program = m_sqlPath->text().trimmed();
        // A path with spaces is held in quotes, as chooseSqlPlus writes it, and arguments may
        // follow. From "/opt/my tools/sqlplus" -S, mid(1) drops the first quote and section()
        // keeps the part before the next one: /opt/my tools/sqlplus. The folder is then /opt/my
        // tools.
        if (program.startsWith(QLatin1Char('"')))
            program = program.mid(1).section(QLatin1Char('"'), 0, 0);
        const QString folder = QFileInfo(program).absolutePath();
        // An empty line or a folder that does not exist makes the click do nothing, without a
        // message.
        if (!program.isEmpty() && QFileInfo(folder).isDir())
            m_platform.openUrl(QUrl::fromLocalFile(folder));
    });
    addCheck(plus,
             "SimpleSQL",
             "simple mode (with username/password only)",
             false,
             "Log in to SQL*Plus without the database");
    addCheck(plus,
             "SQLPlusParam",
             "with username/password@database",
             true,
             "Hand the session's login to SQL*Plus");
    QGroupBox *db = group(page, QStringLiteral(" Database type "));
    auto *dbType = new QComboBox(db);
    dbType->setObjectName(QStringLiteral("DBType"));
    dbType->addItems({QStringLiteral("Oracle"),
                      QStringLiteral("DB2"),
                      QStringLiteral("Interbase"),
                      QStringLiteral("SQL Server"),
                      QStringLiteral("My SQL"),
                      QStringLiteral("Other")});
    dbType->setCurrentIndex(0);
    dbType->setStatusTip(QStringLiteral("The database kind of the query parameters' types"));
    db->layout()->addWidget(dbType);
    keep(dbType);
    QGroupBox *rate = group(page, QStringLiteral(" Grid refresh rate "));
    QHBoxLayout *rateRow = row(rate);
    auto *rrate = new QSpinBox(rate);
    rrate->setObjectName(QStringLiteral("RRate"));
    // QSpinBox clamps values to its range, which is 0 to 99 unless set. The range has to be
    // widened first, or a later value such as 300 would become 99. The lower bound of 1 rules out
    // an interval of zero.
    rrate->setRange(1, 60000);
    rrate->setValue(5);
    rrate->setStatusTip(QStringLiteral("Seconds between the automatic refreshes of a result"));
    rateRow->addWidget(new QLabel(QStringLiteral("Second :"), rate));
    rateRow->addWidget(rrate);
    rateRow->addStretch(1);
    keep(rrate);
    static_cast<QVBoxLayout *>(page->layout())->addStretch(1);
    return page;
}

// Builds the multi-line edits through one helper and places the author's line between them in the
// same form. The order of the calls is the order on the page and also the order of registration
// with keep().
QWidget *TCfgForm::buildCopyright()
{
    QWidget *page = newPage();
    QGroupBox *box = group(page, QStringLiteral(" Copyright text "));
    auto *form = new QFormLayout;
    static_cast<QVBoxLayout *>(box->layout())->addLayout(form);
    // The default lines are joined with line feeds into the edit's starting text. Wrapping is off
    // so that the long dashed lines stay whole. The edit is returned so that a caller can adjust
    // it further.
    auto memo
        = [this, box, form](
              const char *name, const char *caption, const QStringList &text, const char *hint) {
              auto *m = new QPlainTextEdit(text.join(QLatin1Char('\n')), box);
              m->setObjectName(QString::fromLatin1(name));
              m->setStatusTip(QString::fromUtf8(hint));
              m->setLineWrapMode(QPlainTextEdit::NoWrap);
              form->addRow(QString::fromLatin1(caption), m);
              keep(m);
              return m;
          };
    memo("CopyText", "Title", copyTextDefault(), "The header block of a new script");
    memo("ComText", "Changes", comTextDefault(), "The block that records a change");
    auto *author = new QLineEdit(QStringLiteral("Author"), box);
    author->setObjectName(QStringLiteral("Author"));
    author->setStatusTip(QStringLiteral("Your name for %author%"));
    form->addRow(QStringLiteral("Author"), author);
    keep(author);
    // Read-only stops the user's typing only; code can still set the text. The box is registered
    // through keep() like the other two.
    memo("RichEdit1", "Tags", tags(), "The placeholders the blocks may use")->setReadOnly(true);
    return page;
}

// Builds the choice of system, the Git folder, the client programs and the download buttons. Only
// the Git folder's line depends on the chosen system, through m_gitFields.
QWidget *TCfgForm::buildVersionControl()
{
    QWidget *page = newPage();
    QGroupBox *box = group(page, QStringLiteral(" Version control "));
    auto *form = new QFormLayout;
    static_cast<QVBoxLayout *>(box->layout())->addLayout(form);
    m_vcversion = new QComboBox(box);
    m_vcversion->setObjectName(QStringLiteral("vcversion"));
    m_vcversion->addItems(
        {QStringLiteral("Subversion"), QStringLiteral("Mercurial"), QStringLiteral("Git")});
    m_vcversion->setCurrentIndex(0);
    m_vcversion->setStatusTip(QStringLiteral("The version-control system of your scripts"));
    form->addRow(QStringLiteral("Select version control system :"), m_vcversion);
    keep(m_vcversion);
    // Connected after the items and the index are set, so building the page does not call
    // updateGitFields before m_gitFields is filled.
    connect(m_vcversion, &QComboBox::currentIndexChanged, this, &TCfgForm::updateGitFields);
    auto *gitLabel = new QLabel(QStringLiteral("GIT directory :"), box);
    // The edit and its button sit in one widget, so that m_gitFields can treat the whole line as
    // just two parts, the label and this widget. The zero margins below keep it in line with the
    // other form rows.
    auto *gitRow = new QWidget(box);
    auto *gitLayout = new QHBoxLayout(gitRow);
    gitLayout->setContentsMargins(0, 0, 0, 0);
    auto *gitDir = new QLineEdit(gitRow);
    gitDir->setObjectName(QStringLiteral("InitDirectory"));
    gitDir->setPlaceholderText(QStringLiteral("the Git client found on the path"));
    gitDir->setStatusTip(QStringLiteral("The folder Git is installed in"));
    auto *dirButton = button(gitRow,
                             QStringLiteral("DirSelected"),
                             QStringLiteral("..."),
                             QStringLiteral("Choose the Git folder"));
    gitLayout->addWidget(gitDir, 1);
    gitLayout->addWidget(dirButton);
    form->addRow(gitLabel, gitRow);
    keep(gitDir);
    m_gitFields = {gitLabel, gitRow};
    connect(dirButton, &QPushButton::clicked, this, [this, gitDir] {
        // The dialog starts from the folder already entered, and if it gives no folder the text
        // stays as it is.
        if (const auto folder
            = m_interaction.folder(QStringLiteral("GIT directory"), gitDir->text()))
            gitDir->setText(*folder);
    });
    // The client programs, as the version-control commands start them.
    const char *const programs[][3] = {{"SVNProgram", "svn", "Subversion client : "},
                                       {"HgProgram", "hg", "Mercurial client : "},
                                       {"GitProgram", "git", "Git client : "}};
    // Each entry gives the object name, the default program and the caption. The default is a bare
    // command name without a folder.
    for (const auto &p : programs) {
        auto *edit = new QLineEdit(QString::fromLatin1(p[1]), box);
        edit->setObjectName(QString::fromLatin1(p[0]));
        edit->setStatusTip(QStringLiteral("The program started for this system's commands"));
        form->addRow(QString::fromLatin1(p[2]), edit);
        keep(edit);
    }
    QHBoxLayout *downloads = row(box);
    const char *const pages[][4]
        = {{"Button7",
            "Download Subversion",
            "VcsDownloadSvn",
            "https://subversion.apache.org/packages.html"},
           {"Mercular",
            "Download Mercurial",
            "VcsDownloadHg",
            "https://www.mercurial-scm.org/downloads"},
           {"DownloadGit", "Download Git", "VcsDownloadGit", "https://git-scm.com/downloads"}};
    for (const auto &p : pages) {
        auto *b = button(box,
                         QString::fromLatin1(p[0]),
                         QString::fromLatin1(p[1]),
                         QStringLiteral("Open the download page in the browser"));
        // The strings are copied for the handler, since the table is a local array.
        const QString setting = QString::fromLatin1(p[2]);
        const QString address = QString::fromLatin1(p[3]);
        connect(b, &QPushButton::clicked, this, [this, setting, address] {
            // The address is looked up at the click, so a changed setting counts without reopening
            // the window; the built-in address serves only as the default.
            m_platform.openUrl(QUrl(m_cfg.GetString(setting, address)));
        });
        downloads->addWidget(b);
    }
    static_cast<QVBoxLayout *>(page->layout())->addStretch(1);
    return page;
}

// Refills the list of elements and starts at the first. The changes of index run elementChosen,
// which has the colour selectors follow. It needs the editor page to be built.
void TCfgForm::SetSQLEditorColors()
{
    m_formatNames->clear();
    m_formatNames->addItems(Schemas::editorElements());
    m_formatNames->setCurrentIndex(0);
}

// The place where the demonstration schema is replaced; colour picks, font choices, loading and
// importing all end here. m_demo is assigned first because every later step reads it. Lexer and
// editor are styled, then the text is recoloured, and last the selectors are set to the chosen
// element's new colours. Only the demonstration changes here, not the main window's look.
void TCfgForm::setDemoSchema(const EditorSchema &schema)
{
    m_demo = schema;
    EditorLook::applyToLexer(*m_demoLexer, m_demo);
    EditorLook::applyToEditor(*m_demoEditor, m_demo);
    m_demoEditor->recolor();
    elementChosen();
}

void TCfgForm::LoadProperties()
{
    // Starts from the look in use when the main window supplied one, otherwise from the light
    // schema. Colours edited but not yet passed on by UpdateFormat are replaced.
    setDemoSchema(m_hooks.look ? m_hooks.look->schema() : Schemas::lightEditorSchema());
    // The sample is inserted only into an empty editor, so later calls leave the text and the
    // view's position alone. Read-only is lifted just for the insertion.
    if (m_demoEditor->text().isEmpty()) {
        m_demoEditor->setReadOnly(false);
        m_demoEditor->setText(QString::fromLatin1(kSample));
        m_demoEditor->setReadOnly(true);
    }
}

// Passes the demonstration schema on to a real look. The editor may be null, in which case only
// the look is updated.
void TCfgForm::UpdateFormat(EditorLook &look, QsciScintilla *editor)
{
    look.setSchema(m_demo);
    if (editor)
        EditorLook::applyToEditor(*editor, m_demo);
}

void TCfgForm::SaveSQLShema(const QString &sqlShema)
{
    Schemas::saveEditorSchema(m_store, sqlShema, m_demo);
    // The list is read again before the search so that a newly saved name can be found and
    // selected. If saving throws, neither step runs and the list stays as it was.
    LoadColors(m_colorSchema, Schemas::colorsRoot());
    m_colorSchema->setCurrentIndex(m_colorSchema->findText(sqlShema));
}

// This is a whole command line and not a path: the terminal comes first, and its -e option names
// the program to run inside it.
QString TCfgForm::defaultSqlPath()
{
    return QStringLiteral("x-terminal-emulator -e sqlplus");
}

void TCfgForm::LoadSQLSchema(const QString &shema)
{
    // Loading works on a copy, so when loadEditorSchema answers false the demonstration and its
    // schema stay untouched.
    EditorSchema schema = m_demo;
    if (Schemas::loadEditorSchema(m_store, shema, schema))
        setDemoSchema(schema);
}

// Copies the chosen element's colours into the two selectors. For a name the schema lacks, value()
// gives a default-constructed style, so an empty list does no harm. setDemoSchema calls this too,
// since the colours can change while the selection does not.
void TCfgForm::elementChosen()
{
    const ElementStyle s = m_demo.value(m_formatNames->currentText());
    m_cs->setColor(s.color);
    m_bc->setColor(s.background);
}

// Runs on a new selection, and is also called directly after a grid schema is loaded or a file
// imported. The rows are repainted even when no colour is chosen, because their colours may have
// changed all the same.
void TCfgForm::gridItemChosen()
{
    const QString item = m_gridColor->currentText();
    if (!item.isEmpty()) {
        const QString setting = Schemas::gridColorSetting(item);
        m_gridNullColor->setColor(m_cfg.GetInt(setting, gridDefault(setting)));
    }
    showDemoGrid();
}

// Paints from the settings, so callers must write new colours through m_cfg first. Counting from
// 0, even rows take the first colour: "Row 1" and "Row 3" the first, "Row 2" and "Row 4" the
// second.
void TCfgForm::showDemoGrid()
{
    const QColor first = colorOf(m_cfg.GetInt(QStringLiteral("Firstrowcolor"), 16777215));
    const QColor second = colorOf(m_cfg.GetInt(QStringLiteral("Secondrowcolor"), 15793151));
    for (int i = 0; i < m_demoGrid->count(); ++i) {
        const QColor back = i % 2 ? second : first;
        m_demoGrid->item(i)->setBackground(back);
        // Keeps the text readable on any background. Lightness runs from 0 to 255: white has 255
        // and gets black text, while a dark grey with 32 in each channel has 32 and gets white
        // text.
        m_demoGrid->item(i)->setForeground(back.lightness() < 128 ? Qt::white : Qt::black);
    }
}

void TCfgForm::chooseSqlPlus()
{
    const auto file = m_interaction.openFileName(
        QStringLiteral("Select"),
        QString(),
        QStringLiteral("All files (*);;All executable (*.exe *.cmd *.bat)"));
    // A cancelled dialog or a name that is not an existing file leaves the setting as it is.
    if (!file || !QFileInfo(*file).isFile())
        return;
    // Arguments may follow the program on this line, so a path with a space is put in quotes to
    // mark where it ends. The "Open directory" button takes these quotes off again.
    m_sqlPath->setText(file->contains(QLatin1Char(' ')) ? '"' + *file + '"' : *file);
}

// Asks for a name, checks it and hands it to the given save function. Both the editor and the grid
// schemas use it, so they follow the same rules for names. The name selected in the list is
// proposed, which makes saving under the same name a matter of confirming.
void TCfgForm::askSchemaName(QComboBox *list, const std::function<void(const QString &)> &save)
{
    const auto name = m_interaction.inputText(QStringLiteral("Enter file name"),
                                              QStringLiteral("Example : BlackColorsTheme"),
                                              list->currentText());
    if (!name)
        return;
    // Spaces around the name are dropped before the check, so "  Dark " is saved as "Dark" and a
    // name of spaces alone counts as empty.
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('\\'))) {
        m_interaction.warning(QStringLiteral("A schema name is not empty and holds no \"\\\"."));
        return;
    }
    // The save function runs inside this block, so an AppError from any of its steps is shown
    // here. Other exceptions pass through.
    try {
        save(trimmed);
    } catch (const AppError &e) {
        m_interaction.error(e.message());
    }
}

// Writes the colours as they are shown, including edits not yet saved: the editor's from m_demo
// and the grid's from the settings.
void TCfgForm::exportSchemaFile()
{
    const auto file = m_interaction.saveFileName(
        QStringLiteral("Export schema file"), QString(), kSchemaFilter);
    if (!file)
        return;
    GridSchema grid;
    grid.first = m_cfg.GetInt(QStringLiteral("Firstrowcolor"), 16777215);
    grid.second = m_cfg.GetInt(QStringLiteral("Secondrowcolor"), 15793151);
    grid.selected = m_cfg.GetInt(QStringLiteral("Selectedrowcolor"), 15780518);
    try {
        Schemas::writeSchemaFile(*file, m_demo, grid);
    } catch (const AppError &e) {
        m_interaction.error(e.message());
    }
}

void TCfgForm::importSchemaFile()
{
    const auto file = m_interaction.openFileName(
        QStringLiteral("Import schema file"), m_hooks.schemaFolder, kSchemaFilter);
    if (!file)
        return;
    // Both parts are read into local copies that start from the present colours. Whatever
    // readSchemaFile does not set therefore keeps its current value, and a failure halfway leaves
    // nothing partly applied.
    EditorSchema schema = m_demo;
    GridSchema grid;
    grid.first = m_cfg.GetInt(QStringLiteral("Firstrowcolor"), 16777215);
    grid.second = m_cfg.GetInt(QStringLiteral("Secondrowcolor"), 15793151);
    grid.selected = m_cfg.GetInt(QStringLiteral("Selectedrowcolor"), 15780518);
    try {
        Schemas::readSchemaFile(*file, schema, grid);
    } catch (const AppError &e) {
        // The added sentence holds because neither m_demo nor the settings have been touched at
        // this point. Keep every assignment below the try block so that it stays true.
        m_interaction.error(e.message() + QStringLiteral("\nThe colours shown are kept."));
        return;
    }
    // The editor colours go only into the demonstration, whereas the grid colours below are set
    // through m_cfg straight away.
    setDemoSchema(schema);
    m_cfg.SetInt(QStringLiteral("Firstrowcolor"), grid.first);
    m_cfg.SetInt(QStringLiteral("Secondrowcolor"), grid.second);
    m_cfg.SetInt(QStringLiteral("Selectedrowcolor"), grid.selected);
    // Must follow the three settings above, as it reads them back for the selector and the
    // demonstration rows.
    gridItemChosen();
}
