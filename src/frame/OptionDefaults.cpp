/*
 * Holds one table of option names, kinds and start values, and feeds it row by row to the settings
 * object. The start values are text for every kind and are converted only when primeOptionDefaults
 * reads them. Since the first reader's default is the one cached, priming has to come before other
 * code asks for these keys with a default of its own.
 */
#include "frame/OptionDefaults.h"
#include "support/Cfg.h"

const std::vector<OptionDefault> &optionDefaults()
{
    using K = OptionDefault;
    static const std::vector<OptionDefault> table = {
        {"ConExit", K::Boolean, "TRUE"},
        {"WarningCode", K::Boolean, "TRUE"},
        {"AfterSuccess", K::Boolean, "TRUE"},
        {"StartupLock", K::Boolean, "FALSE"},
        {"ConnectAfterStart", K::Boolean, "FALSE"},
        {"ShowScreen", K::Boolean, "TRUE"},
        {"cbMax", K::Boolean, "TRUE"},
        {"WebUpdate", K::Boolean, "TRUE"},
        {"SaveHistory", K::Boolean, "TRUE"},
        {"StartupPage", K::ItemIndex, "0"},
        {"OneCopy", K::Boolean, "FALSE"},
        {"EnterExec", K::Boolean, "FALSE"},
        {"RecLimit", K::Boolean, "TRUE"},
        {"RecLimit5", K::Text, "10000"},
        {"DEACTPR", K::Boolean, "FALSE"},
        {"AutoSize", K::Boolean, "TRUE"},
        {"SizeOnlyFields", K::Boolean, "FALSE"},
        {"FormatNames", K::ItemIndex, "0"},
        {"DisableColorHi", K::Boolean, "FALSE"},
        {"ObjectGEN", K::Boolean, "FALSE"},
        {"InsertTblName", K::Boolean, "FALSE"},
        {"InsertOwnerName", K::Boolean, "FALSE"},
        {"QGSelect", K::Boolean, "FALSE"},
        {"SmartAutocomplete", K::Boolean, "FALSE"},
        {"SQLPath", K::Text, "x-terminal-emulator -e sqlplus"},
        {"SimpleSQL", K::Boolean, "FALSE"},
        {"SQLPlusParam", K::Boolean, "TRUE"},
        {"DBType", K::ItemIndex, "0"},
        {"RRate", K::Integer, "5"},
        {"Author", K::Text, "Author"},
        {"vcversion", K::ItemIndex, "0"},
    };
    return table;
}

void primeOptionDefaults(Cfg &cfg)
{
    for (const OptionDefault &o : optionDefaults()) {
        const QString name = QString::fromLatin1(o.name);
        switch (o.kind) {
        case OptionDefault::Boolean:
            // The returned values are dropped here and below; the read itself is the purpose. The
            // comparison is exact, so a Boolean row written "true" would count as false.
            cfg.GetBool(name, qstrcmp(o.design, "TRUE") == 0);
            break;
        case OptionDefault::Text:
            cfg.GetString(name, QString::fromUtf8(o.design));
            break;
        // Both kinds are read as whole numbers; a design text that is no number would give 0.
        case OptionDefault::ItemIndex:
        case OptionDefault::Integer:
            cfg.GetInt(name, QByteArray(o.design).toInt());
            break;
        }
    }
}
