#pragma once
#include "tables/TableDesign.h"
#include "tables/UserForms.h"
#include <QDialog>
#include <functional>

class Cfg;
class DbConnection;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

// "Create table": the column list of a new table, assembled entry by entry (or from an existing
// table's columns, a structure file, field templates) and written as a CREATE TABLE statement
// into a new SQL editor. It runs nothing. The list stays filled between uses until cleared.
class TTabForm : public QDialog
{
    Q_OBJECT
public:
    // `dataDir` holds the template file "field.yul"; `openSql` receives the statement.
    TTabForm(Cfg &cfg,
             Interaction &interaction,
             OpenSqlHook openSql,
             const QString &dataDir,
             QWidget *parent = nullptr);

    // The database the statement is written for: its types are offered and its quoting is
    // used (nullptr: the default type list and double quotes).
    void setDatabase(const QString &driverName, const QSqlDriver *driver, int dbType);
    // Expands the script macros ("%username%", "%date%", ...) of the statement before it is
    // handed on; without one the statement goes as written.
    void setPrepareScript(std::function<QString(const QString &)> prepare)
    {
        m_prepare = std::move(prepare);
    }

    // Empties the list and lists the columns of `tablename` as `connection` reports them for
    // "select * from" the table (the table name field keeps its text). DatabaseError as the
    // database reports it; the list is left as it was then.
    void CreateTableFromTableName(const QString &tablename, DbConnection &connection);

    // The column list as it stands.
    QList<TableDesign::ColumnEntry> entries() const;
    QList<TableDesign::FieldTemplate> templates() const { return m_templates; }
    QStringList typeList() const { return m_types.types; }

    void Button1Click();  // "New"
    void Button5Click();  // "Set"
    void DelTBLExecute(); // "Delete"
    void Button3Click();  // "Clear"
    void FieldDOWNExecute();
    void FieldTOPExecute();
    void Button6Click(); // "Load structure"
    void Button8Click(); // "Save structure"
    void CreateFieldTemplete();
    void Button9Click(); // delete templates
    void LoadTemplateClick();
    void LoadTypes();
    void BitBtn1Click(); // "Generate SQL"
    void TabStructClick();
    void LoadType(); // the remembered size of the type chosen
    void SaveType();
    void SaveTemplateList();
    void LoadTemplateList();

    QLineEdit *TBLName;
    QLineEdit *NameEdit;
    QComboBox *TypeEdit;
    QSpinBox *VeSize1;
    QSpinBox *VeSize2;
    QCheckBox *Ext;
    QCheckBox *NNULL;
    QCheckBox *CDevVal;
    QLineEdit *DEFVALUE;
    QCheckBox *CHKPK;
    QCheckBox *CHKUQ;
    QCheckBox *CHKFRG;
    QTreeWidget *TabStruct;
    QTreeWidget *FieldTemplate;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TableDesign::ColumnEntry entryFromEditor() const;
    void addEntry(const TableDesign::ColumnEntry &entry);
    void setRow(QTreeWidgetItem *item, const TableDesign::ColumnEntry &entry);
    void showTemplates();
    void moveSelected(int step);
    void paintRows(QTreeWidget *list);
    void setTypes(const TableDesign::TypeList &types);
    QString templateFile() const;

    Cfg &m_cfg;
    Interaction &m_interaction;
    OpenSqlHook m_openSql;
    std::function<QString(const QString &)> m_prepare;
    QString m_dataDir;
    QString m_driverName;
    const QSqlDriver *m_driver = nullptr;
    int m_dbType = 0;
    TableDesign::TypeList m_types;
    QList<TableDesign::FieldTemplate> m_templates;
};
