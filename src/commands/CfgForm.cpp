/*
 * Builds the Options dialog, where a tree on the left picks one page of a widget stack on the
 * right. Controls passed to keep() use their object name as the setting key and are held in one
 * list, which loading and saving walk. An edit goes to the live configuration at once, while Save
 * writes the controls' values to the store in one batch and Load reads them back. While controls
 * are filled by code, m_loading keeps the appearance signal quiet. The pages are built before the
 * tree selection and the first load, which depend on them.
 */
#include "commands/CfgForm.h"
#include "commands/EditorLook.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Gradient.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "support/UserStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

namespace {
// Header captions, indexed by page number. The order must match the addWidget calls in the
// constructor and the page numbers in buildTree. The tree may word a page differently: page 2 is
// "Editor" there and "SQL Editor" here.
const char *const kPages[] = {"General",
                              "Rules",
                              "SQL Editor",
                              "Data grid",
                              "File types",
                              "SQL Options",
                              "Copyright",
                              "Version control"};

// Gives the colour that Save writes for a grid setting without a value. A name not matched here
// gets the last value, so a new setting needs its own case unless that colour suits it.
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

// Adds a titled box to a page made by newPage(), whose layout must already exist. The box gets a
// vertical layout of its own, which addCheck and the page builders then fill.
QGroupBox *group(QWidget *page, const QString &title)
{
    auto *box = new QGroupBox(title, page);
    new QVBoxLayout(box);
    page->layout()->addWidget(box);
    return box;
}

// The page has no parent yet; the stack takes ownership when the constructor adds it.
QWidget *newPage()
{
    auto *page = new QWidget;
    new QVBoxLayout(page);
    return page;
}

// Call this last on a page: the stretch takes the spare height below the groups and keeps them at
// the top. The cast relies on the page coming from newPage().
void finishPage(QWidget *page)
{
    static_cast<QVBoxLayout *>(page->layout())->addStretch(1);
}

// The hint is stored as the status tip, which eventFilter shows in the hint label while the mouse
// is over the button.
QPushButton *
button(QWidget *parent, const QString &name, const QString &caption, const QString &hint)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setStatusTip(hint);
    return b;
}
} // namespace

TColorSelector::TColorSelector(Interaction &interaction, const QString &caption, QWidget *parent)
    : QToolButton(parent)
    , m_interaction(interaction)
{
    setText(caption);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setColor(m_color);
    // The chooser works on a copy of the colour. When it returns false, the button keeps its
    // colour and picked is not emitted.
    connect(this, &QToolButton::clicked, this, [this] {
        QColor c = colorOf(m_color);
        if (!m_interaction.color(c))
            return;
        setColor(bgrOf(c));
        emit picked(m_color);
    });
}

// Updates the value and the swatch without emitting picked, so code can set a colour without it
// being taken for a user's choice.
void TColorSelector::setColor(int bgr)
{
    m_color = bgr;
    QPixmap swatch(16, 16);
    swatch.fill(colorOf(bgr));
    setIcon(QIcon(swatch));
}

TCfgForm::TCfgForm(Cfg &cfg,
                   UserStore &store,
                   Interaction &interaction,
                   PlatformServices &platform,
                   Hooks hooks,
                   QWidget *parent)
    : QDialog(parent)
    , m_cfg(cfg)
    , m_store(store)
    , m_interaction(interaction)
    , m_platform(platform)
    , m_hooks(std::move(hooks))
    , m_header(new TGradient(this))
    , m_tree(new QTreeWidget(this))
    , m_pages(new QStackedWidget(this))
    , m_hint(new QLabel(this))
{
    setObjectName(QStringLiteral("CfgForm"));
    setWindowTitle(QStringLiteral("Options"));
    m_header->setObjectName(QStringLiteral("Header"));
    QFont bold = m_header->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_header->setFont(bold);
    m_header->setMinimumHeight(QFontMetrics(bold).height() + 10);
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setMaximumWidth(180);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_hint->setObjectName(QStringLiteral("HintIdea"));
    m_hint->setWordWrap(true);
    m_hint->setFrameShape(QFrame::StyledPanel);
    m_hint->setMinimumHeight(36);

    // Creation order: the settings are read in this order when the window is made.
    m_pages->addWidget(buildGeneral());
    m_pages->addWidget(buildRules());
    m_pages->addWidget(buildEditorPage());
    m_pages->addWidget(buildGridPage());
    m_pages->addWidget(buildFileTypes());
    m_pages->addWidget(buildSqlOptions());
    m_pages->addWidget(buildCopyright());
    m_pages->addWidget(buildVersionControl());
    buildTree();

    auto *close = button(this,
                         QStringLiteral("CloseKey"),
                         QStringLiteral("Close"),
                         QStringLiteral("Close without saving"));
    auto *save = button(this,
                        QStringLiteral("Button8"),
                        QStringLiteral("Save"),
                        QStringLiteral("Save the options"));
    auto *load = button(this,
                        QStringLiteral("Button15"),
                        QStringLiteral("Load"),
                        QStringLiteral("Put the saved options back"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &TCfgForm::Save);
    connect(load, &QPushButton::clicked, this, &TCfgForm::Load);

    auto *body = new QHBoxLayout;
    body->addWidget(m_tree);
    auto *right = new QVBoxLayout;
    right->addWidget(m_header);
    right->addWidget(m_pages, 1);
    body->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_hint, 1);
    bottom->addWidget(close);
    bottom->addWidget(save);
    bottom->addWidget(load);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    resize(760, 560);

    // The filter goes on the widgets that exist now, including those nested in the pages, so this
    // must follow the building of the whole layout. A widget created later would not trigger hints
    // unless the filter is installed on it too.
    const auto children = findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);

    SetSQLEditorColors();
    m_tree->expandAll();
    // The tree must be filled before a node can be selected. The first fill of the controls comes
    // last and uses GetString, whereas Load() uses GetStored.
    SetIndex(m_index);
    LoadProperties();
    loadControls(false);
}

// Fills the tree from a flat table in which parent is a row index, so a group must stand before
// its children. "Grid" has parent 4, the "Design" row, and page 3. Inserting a row shifts the
// parent numbers after it and also the positions that SetIndex takes.
void TCfgForm::buildTree()
{
    struct Node
    {
        const char *caption;
        int page; // -1 for a group
        int parent;
    };
    static const Node nodes[] = {{"Enviroment", -1, -1},
                                 {"General", 0, 0},
                                 {"Rules", 1, 0},
                                 {"File types", 4, 0},
                                 {"Design", -1, -1},
                                 {"Editor", 2, 4},
                                 {"Grid", 3, 4},
                                 {"Detail", -1, -1},
                                 {"SQL Options", 5, 7},
                                 {"Copyrights", 6, 7},
                                 {"Version control", 7, 7}};
    QList<QTreeWidgetItem *> items;
    for (const Node &n : nodes) {
        QTreeWidgetItem *item
            = n.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(items.at(n.parent));
        item->setText(0, QString::fromLatin1(n.caption));
        // The page is stored plus one, so a group holds 0 and a missing value, which also reads as
        // 0, decodes to -1 like a group. The second role holds the row position: "Grid" stores 4
        // here and 6 there.
        item->setData(0, Qt::UserRole, n.page + 1);
        item->setData(0, Qt::UserRole + 1, int(items.size()));
        items << item;
    }
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        showNode(item);
    });
}

// Registers a control for loading and saving and sends its changes to the live configuration. The
// object name must be set before the call, because it is copied into the handlers. A control of a
// class not handled here would be listed but neither loaded nor saved; a new kind needs a branch
// here, in loadControls and in Save.
void TCfgForm::keep(QWidget *control)
{
    m_stored.push_back(control);
    const QString name = control->objectName();
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) {
            m_cfg.SetLive(name, on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        });
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        connect(edit, &QLineEdit::textChanged, this, [this, name](const QString &text) {
            m_cfg.SetLive(name, text);
        });
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, name, memo] {
            m_cfg.SetLive(name, memo->toPlainText());
        });
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, name](int index) {
            m_cfg.SetLive(name, QString::number(index));
        });
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        connect(spin, &QSpinBox::valueChanged, this, [this, name](int value) {
            m_cfg.SetLive(name, QString::number(value));
        });
    }
}

// The state passed as on doubles as the default, since loadControls hands the current state to the
// read as its fallback. It is set before keep() connects the handler, so building the box does not
// write a live value.
QCheckBox *
TCfgForm::addCheck(QGroupBox *box, const char *name, const char *caption, bool on, const char *hint)
{
    auto *c = new QCheckBox(QString::fromUtf8(caption), box);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    c->setStatusTip(QString::fromUtf8(hint));
    box->layout()->addWidget(c);
    keep(c);
    return c;
}

QWidget *TCfgForm::buildGeneral()
{
    QWidget *page = newPage();
    QGroupBox *conf = group(page, QStringLiteral(" Confirmations "));
    addCheck(conf, "ConExit", "Close program", true, "Ask before the program closes");
    addCheck(conf,
             "WarningCode",
             "Danger code. Example :  'drop','delete','alter'",
             true,
             "Ask before a DROP, DELETE or ALTER statement runs");
    addCheck(conf,
             "AfterSuccess",
             "Succes execute command",
             true,
             "When cleared, a data change that succeeded is reported in a box");
    QGroupBox *start = group(page, QStringLiteral(" After startup "));
    addCheck(
        start, "StartupLock", "Lock screen", false, "Lock the main window when it first shows");
    addCheck(start,
             "ConnectAfterStart",
             "Connect to database",
             false,
             "Open the last used connection at start");
    addCheck(start, "ShowScreen", "Show \"Logo screen\"", true, "Show the splash window at start");
    addCheck(start,
             "cbMax",
             "Maximize window",
             true,
             "Start maximized; cleared, the window starts in its saved place and size");
    addCheck(start, "WebUpdate", "Check for update", true, "Look for a newer version at start");
    QGroupBox *history = group(page, QStringLiteral(" History    "));
    addCheck(history,
             "SaveHistory",
             "Save the SQL script history",
             true,
             "Keep the execution history when the program closes");
    QGroupBox *startup = group(page, QStringLiteral(" Startup page"));
    auto *startupPage = new QComboBox(startup);
    startupPage->setObjectName(QStringLiteral("StartupPage"));
    startupPage->addItems({QStringLiteral("Welcome screen"),
                           QStringLiteral("Empty SQL Editor"),
                           QStringLiteral("None")});
    startupPage->setCurrentIndex(0);
    startupPage->setStatusTip(QStringLiteral("The page shown when the program starts"));
    startup->layout()->addWidget(startupPage);
    // Kept only after the items and the index are set. Filling an empty combo box moves its index
    // from -1 to 0, which would otherwise reach the live configuration as if it were an edit.
    keep(startupPage);
    QGroupBox *look = group(page, QStringLiteral(" Appearance "));
    m_appearance = new QComboBox(look);
    m_appearance->setObjectName(QStringLiteral("Appearance"));
    m_appearance->addItems(
        {QStringLiteral("Follow the desktop"), QStringLiteral("Light"), QStringLiteral("Dark")});
    m_appearance->setCurrentIndex(0);
    m_appearance->setStatusTip(
        QStringLiteral("Light or dark windows, grids and editor; by default as the desktop asks"));
    look->layout()->addWidget(m_appearance);
    keep(m_appearance);
    // This handler is connected after the one in keep(), and Qt calls them in that order, so the
    // live value is already updated when appearanceChanged goes out. During a load the signal is
    // held back, and Load() emits it itself if the choice differs.
    connect(m_appearance, &QComboBox::currentIndexChanged, this, [this](int choice) {
        if (!m_loading)
            emit appearanceChanged(choice);
    });
    finishPage(page);
    return page;
}

QWidget *TCfgForm::buildRules()
{
    QWidget *page = newPage();
    QGroupBox *rules = group(page, QStringLiteral(" Rules "));
    addCheck(rules,
             "OneCopy",
             "Allow one copy of program at a time",
             false,
             "A second start of the program ends at once");
    addCheck(rules,
             "EnterExec",
             "Allow to execute script when will press \"ENTER\"",
             false,
             "Enter in the SQL editor also runs the script");
    addCheck(rules,
             "RecLimit",
             "Allow to show warning when rows count exceeds limit",
             true,
             "When cleared, tables are counted first and a big one asks before it opens");
    auto *limitRow = new QHBoxLayout;
    auto *limitLabel = new QLabel(QStringLiteral("Rows limit "), rules);
    // The limit is a plain text field, so it is loaded and saved as a string, with "10000" as its
    // starting value. No number check is made here.
    auto *limit = new QLineEdit(QStringLiteral("10000"), rules);
    limit->setObjectName(QStringLiteral("RecLimit5"));
    limit->setStatusTip(QStringLiteral("The row count above which a table asks before opening"));
    limitLabel->setBuddy(limit);
    limitRow->addWidget(limitLabel);
    limitRow->addWidget(limit);
    limitRow->addStretch(1);
    // The cast is needed because addLayout belongs to the box layout classes, not to QLayout.
    // group() guarantees the type.
    static_cast<QVBoxLayout *>(rules->layout())->addLayout(limitRow);
    keep(limit);
    addCheck(rules,
             "DEACTPR",
             "Allow to lock form when the window lost focus",
             false,
             "Lock the main window whenever the program loses the focus");
    QGroupBox *sizing = group(page, QStringLiteral(" Auto sizing "));
    addCheck(sizing,
             "AutoSize",
             "Allow autosizing fields",
             true,
             "Fit the grid columns to their contents");
    addCheck(sizing,
             "SizeOnlyFields",
             "Allow autosizing exclude titles",
             false,
             "Fit the columns to their titles only");
    finishPage(page);
    return page;
}

// Shows the page of a tree node together with its header. A null item or a group changes nothing,
// so clicking "Design" leaves the previous page in view.
void TCfgForm::showNode(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int page = item->data(0, Qt::UserRole).toInt() - 1;
    if (page < 0)
        return;
    m_pages->setCurrentIndex(page);
    m_header->setCaption(QString::fromLatin1(kPages[page]));
}

// Selects a node by its row position in the tree table, not by page number: 6 selects "Grid",
// which is page 3. A negative index becomes 1, "General", because row 0 is a group without a page.
// If no row matches, the index is remembered but the selection stays.
void TCfgForm::SetIndex(int newIndex)
{
    m_index = newIndex < 0 ? 1 : newIndex;
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole + 1).toInt() == m_index) {
            m_tree->setCurrentItem(*it);
            // Called directly as well, because setCurrentItem emits no change signal when the node
            // is already current.
            showNode(*it);
            break;
        }
    }
}

// Returns -1 both for a group and when no node is selected.
int TCfgForm::currentPage() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() - 1 : -1;
}

QString TCfgForm::pageCaption() const
{
    return m_header->caption();
}

// True when the third entry of the version control list is selected, and false while that list
// does not exist.
bool TCfgForm::IsGIT() const
{
    return m_vcversion && m_vcversion->currentIndex() == 2;
}

// Falls back to 0, "Follow the desktop", while the combo box does not exist.
int TCfgForm::appearance() const
{
    return m_appearance ? m_appearance->currentIndex() : 0;
}

// Fills the kept controls from the stored or the current configuration. Each control's present
// value is passed along as the fallback. Errors are caught per control, so one unreadable option
// does not stop the others, and they are listed in a single warning at the end.
void TCfgForm::loadControls(bool fromStore)
{
    m_loading = true;
    QStringList unreadable;
    for (QWidget *control : m_stored) {
        const QString name = control->objectName();
        auto read = [&](const QString &current) {
            return fromStore ? m_cfg.GetStored(name, current) : m_cfg.GetString(name, current);
        };
        try {
            if (auto *box = qobject_cast<QCheckBox *>(control)) {
                // Only the exact text "TRUE" ticks the box; "true" or "1" clears it.
                box->setChecked(
                    read(box->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                    == QLatin1String("TRUE"));
                // Written explicitly because setChecked emits nothing when the state does not
                // change, which would leave the live value unset.
                m_cfg.SetLive(name,
                              box->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
                edit->setText(read(edit->text()));
            } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
                const QString text = read(memo->toPlainText());
                // setPlainText emits a change and resets the undo history even for identical text,
                // so it is skipped when nothing differs.
                if (text != memo->toPlainText())
                    memo->setPlainText(text);
            } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
                bool ok = false;
                const int index = read(QString::number(combo->currentIndex())).toInt(&ok);
                // Text that is not a number selects the first entry. A value of -1 means no
                // selection was recorded, and the combo box is left as it is.
                const int wanted = ok ? index : 0;
                if (wanted != -1)
                    combo->setCurrentIndex(wanted);
                m_cfg.SetLive(name, QString::number(combo->currentIndex()));
            } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
                bool ok = false;
                const int value = read(QString::number(spin->value())).toInt(&ok);
                spin->setValue(ok ? value : 0);
                // Reads the value back from the spin box, which clamps to its range: with a
                // maximum of 20, a stored 50 becomes 20 both on screen and in the live
                // configuration.
                m_cfg.SetLive(name, QString::number(spin->value()));
            }
        } catch (const AppError &e) {
            unreadable << name + QStringLiteral(" (") + e.message() + ')';
        }
    }
    m_loading = false;
    if (!unreadable.isEmpty()) {
        m_interaction.warning(
            QStringLiteral("These options could not be read and keep the values shown:\n")
            + unreadable.join('\n'));
    }
    updateGitFields();
}

void TCfgForm::Load()
{
    LoadProperties();
    // Remembered before the controls are refilled. Since the combo box stays silent during the
    // load, this comparison decides whether listeners hear of a change, and they hear of it at
    // most once.
    const int look = appearance();
    loadControls(true);
    if (appearance() != look)
        emit appearanceChanged(appearance());
}

void TCfgForm::Save()
{
    // Both hooks are optional. The editor look is updated before the store is written, so a failed
    // write is reported after open editors were already told of the change.
    if (m_hooks.look) {
        UpdateFormat(*m_hooks.look, nullptr);
        if (m_hooks.editorsChanged)
            m_hooks.editorsChanged();
    }
    try {
        m_store.batch([this] {
            for (QWidget *control : m_stored) {
                const QString name = control->objectName();
                if (auto *box = qobject_cast<QCheckBox *>(control))
                    m_cfg.SetBool(name, box->isChecked());
                else if (auto *edit = qobject_cast<QLineEdit *>(control))
                    m_cfg.SetString(name, edit->text());
                else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
                    m_cfg.SetString(name, memo->toPlainText());
                else if (auto *combo = qobject_cast<QComboBox *>(control))
                    m_cfg.SetInt(name, combo->currentIndex());
                else if (auto *spin = qobject_cast<QSpinBox *>(control))
                    m_cfg.SetInt(name, spin->value());
            }
            // The grid colours shown are those of the look chosen.
            for (const QString &item : Schemas::gridColorItems()) {
                // Reads each grid colour and writes it back, so a setting without a value gets its
                // default stored explicitly.
                const QString setting = Schemas::gridColorSetting(item);
                m_cfg.SetInt(setting, m_cfg.GetInt(setting, gridDefault(setting)));
            }
        });
    } catch (const AppError &e) {
        m_interaction.error(QStringLiteral("The options could not be saved: ") + e.message());
        // Returning here keeps saved() from being emitted after a failed write.
        return;
    }
    emit saved();
}

// The schema lists are refilled from the store before Load(). The grid item gets a selection only
// if it has none, and gridItemChosen() runs after that so it has an item to work on.
void TCfgForm::showEvent(QShowEvent *event)
{
    LoadColors(m_colorSchema, Schemas::colorsRoot());
    LoadColors(m_gridSchema, Schemas::gridRoot());
    Load();
    if (m_gridColor->currentIndex() < 0)
        m_gridColor->setCurrentIndex(0);
    gridItemChosen();
    updateGitFields();
    SetIndex(m_index);
    QDialog::showEvent(event);
}

bool TCfgForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        // Climbs from the hovered widget to the nearest parent with a status tip, stopping at the
        // dialog. A label inside a box therefore shows the box's hint if it has none itself, and
        // without any hint on the way the old text stays. The event is still passed on.
        for (auto *w = qobject_cast<QWidget *>(watched); w && w != this; w = w->parentWidget()) {
            if (!w->statusTip().isEmpty()) {
                m_hint->setText(w->statusTip());
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Refills a list while keeping the selection by name. If the name is gone, the old position is
// used, cut to the last entry: index 4 in a list now holding 3 names gives 2, and an empty list
// gives -1.
void TCfgForm::LoadColors(QComboBox *combobox, const QString &path)
{
    const QString current = combobox->currentText();
    const int index = combobox->currentIndex();
    // The earlier flag is restored rather than cleared, so a call made during a load does not end
    // the quiet period too soon.
    const bool loading = m_loading;
    m_loading = true;
    combobox->clear();
    combobox->addItems(Schemas::names(m_store, path));
    const int again = combobox->findText(current);
    combobox->setCurrentIndex(again >= 0 ? again : qMin(index, combobox->count() - 1));
    m_loading = loading;
}

// Run after each load and on show, since filling the controls may change the version control
// choice on which these fields' visibility depends.
void TCfgForm::updateGitFields()
{
    for (QWidget *w : std::as_const(m_gitFields))
        w->setVisible(IsGIT());
}
