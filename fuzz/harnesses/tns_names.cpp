// The Oracle client's names file: TORATNSPARSER::parse, parseadd and parsemix.
//
// The input is the file's bytes. Checked: no crash; every alias is one line without blanks,
// "=" or "("; parseadd appends exactly what parse gives; parsemix keeps the list it is given,
// ends up holding every alias, and adds no alias twice (without regard to case).
#include "FuzzSupport.h"
#include "connections/TnsNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::scratchPath(QStringLiteral("tnsnames.ora"));
    Fuzz::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const TORATNSPARSER parser(path);
    FUZZ_CHECK(parser.TNSFILE == path, "TNSFILE is " + Fuzz::shown(parser.TNSFILE));

    QStringList aliases{QStringLiteral("left over")};
    parser.parse(aliases);
    for (const QString &alias : aliases)
        FUZZ_CHECK(!alias.contains(u' ') && !alias.contains(u'=') && !alias.contains(u'(')
                       && !alias.contains(u'\n'),
                   "alias " + Fuzz::shown(alias));

    const QStringList given{QStringLiteral("ORCL"), QStringLiteral("orcl")};
    QStringList added = given;
    parser.parseadd(&added);
    FUZZ_CHECK(added == given + aliases,
               QStringLiteral("parseadd gives %1 names for %2 aliases")
                   .arg(added.size())
                   .arg(aliases.size()));

    QStringList mixed = given;
    parser.parsemix(&mixed);
    FUZZ_CHECK(mixed.mid(0, given.size()) == given, "parsemix changed the given names");
    for (const QString &alias : aliases)
        FUZZ_CHECK(mixed.contains(alias, Qt::CaseInsensitive),
                   "parsemix lost the alias " + Fuzz::shown(alias));
    const QStringList appended = mixed.mid(given.size());
    for (qsizetype i = 0; i < appended.size(); ++i) {
        FUZZ_CHECK(!given.contains(appended[i], Qt::CaseInsensitive)
                       && !appended.mid(i + 1).contains(appended[i], Qt::CaseInsensitive),
                   "parsemix added " + Fuzz::shown(appended[i]) + " twice");
    }
    parser.parseadd(nullptr);
    parser.parsemix(nullptr);
    return 0;
}
