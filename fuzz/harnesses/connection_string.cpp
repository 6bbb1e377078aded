// Connection strings: ConnectionString::parse, toString, toDisplayString and
// BuildConnectionString.
//
// The whole input is a connection string (read as UTF-8 and as UTF-16). Parsing either fails
// with the "EOleException" AppError or gives pairs with non-empty keys; the written string
// parses back to the same pairs, and the display string to the same keys with the secrets
// masked. The input also gives the values of a built string (user, password, database and
// provider as FuzzedDataProvider strings); that string parses back to exactly the pairs its
// contract lists, whatever the values hold.
#include "FuzzSupport.h"
#include "connections/ConnectionString.h"
#include "connections/ConnectionStrings.h"
#include "support/Errors.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using Pairs = QList<ConnectionString::Pair>;

QString shownPairs(const Pairs &pairs)
{
    QString out;
    for (const ConnectionString::Pair &p : pairs)
        out += QLatin1Char(' ') + Fuzz::shown(p.first) + QLatin1Char('=') + Fuzz::shown(p.second);
    return out;
}

// Parses a text the program wrote itself: it must parse.
Pairs parseWritten(const QString &written, const QString &from)
{
    try {
        return ConnectionString::parse(written).pairs();
    } catch (const AppError &e) {
        Fuzz::fail(QStringLiteral("the written string ") + Fuzz::shown(written) + " (from "
                   + Fuzz::shown(from) + ") does not parse: " + e.message());
    }
}

void checkParse(const QString &text)
{
    ConnectionString cs;
    try {
        cs = ConnectionString::parse(text);
    } catch (const AppError &e) {
        FUZZ_CHECK(e.className() == QLatin1String("EOleException"),
                   "parsing " + Fuzz::shown(text) + " failed with " + e.className());
        return;
    }
    for (const ConnectionString::Pair &p : cs.pairs())
        FUZZ_CHECK(!p.first.trimmed().isEmpty(),
                   Fuzz::shown(text) + " gave" + shownPairs(cs.pairs()));

    const QString written = cs.toString();
    const Pairs again = parseWritten(written, text);
    FUZZ_CHECK(again == cs.pairs(),
               Fuzz::shown(text) + " gave" + shownPairs(cs.pairs()) + ", its string "
                   + Fuzz::shown(written) + " gives" + shownPairs(again));

    const QString display = cs.toDisplayString();
    const Pairs masked = parseWritten(display, text);
    FUZZ_CHECK(masked.size() == cs.pairs().size(),
               "display string " + Fuzz::shown(display) + " of " + Fuzz::shown(text));
    for (qsizetype i = 0; i < masked.size(); ++i) {
        const ConnectionString::Pair &p = cs.pairs().at(i);
        const QString expected
            = ConnectionString::isSecretKey(p.first) ? QStringLiteral("*****") : p.second;
        FUZZ_CHECK(masked.at(i).first == p.first && masked.at(i).second == expected,
                   "display string " + Fuzz::shown(display) + " of " + Fuzz::shown(text) + " gives"
                       + shownPairs(masked));
    }
}

void checkBuild(const QString &user,
                const QString &password,
                const QString &database,
                const QString &provider)
{
    for (int auth = 0; auth <= 2; ++auth) {
        Pairs expected{{QStringLiteral("Provider"), provider},
                       {QStringLiteral("Data Source"), database},
                       {QStringLiteral("Persist Security Info"),
                        auth == 0 ? QStringLiteral("true") : QStringLiteral("false")}};
        if (auth == 0) {
            expected.append({QStringLiteral("User ID"), user});
            if (!password.isEmpty())
                expected.append({QStringLiteral("Password"), password});
        } else if (auth == 1) {
            expected.append({QStringLiteral("Integrated Security"), QStringLiteral("SSPI")});
        }
        const QString built = BuildConnectionString(user, password, database, auth, provider);
        const Pairs parsed = parseWritten(built, built);
        FUZZ_CHECK(parsed == expected,
                   QStringLiteral("auth %1: ").arg(auth) + Fuzz::shown(built) + " gives"
                       + shownPairs(parsed) + ", expected" + shownPairs(expected));
    }
}

QString nextString(FuzzedDataProvider &input)
{
    return QString::fromStdString(input.ConsumeRandomLengthString(64));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkParse(Fuzz::utf8Text(data, size));
    checkParse(Fuzz::utf16Text(data, size));

    FuzzedDataProvider input(data, size);
    const QString user = nextString(input);
    const QString password = nextString(input);
    const QString database = nextString(input);
    const QString provider = nextString(input);
    checkBuild(user, password, database, provider);
    return 0;
}
