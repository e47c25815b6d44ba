#include "corvane/custom_functions/search_sort.h"

#include "corvane/custom_functions/lookups.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

const QHash<QChar, QChar> &accentTable()
{
    static const QHash<QChar, QChar> table = [] {
        const std::pair<const char16_t *, char16_t> groups[] = {
            {u"ÀÁÂÃÄÅ", u'A'}, {u"àáâãäå", u'a'}, {u"ÒÓÔÕÖØ", u'O'}, {u"òóôõöø", u'o'}, {u"ÈÉÊË", u'E'},
            {u"èéêëð", u'e'},  {u"Ç", u'C'},      {u"ç", u'c'},      {u"Ð", u'D'},      {u"ÌÍÎÏ", u'I'},
            {u"ìíîï", u'i'},   {u"ÙÚÛÜ", u'U'},   {u"ùúûü", u'u'},   {u"Ñ", u'N'},      {u"ñ", u'n'},
            {u"Š", u'S'},      {u"š", u's'},      {u"Ÿ", u'Y'},      {u"ÿý", u'y'},     {u"Ž", u'Z'},
            {u"ž", u'z'},
        };
        QHash<QChar, QChar> t;
        for (const auto &[from, to] : groups)
            for (const char16_t *c = from; *c; ++c)
                t.insert(QChar(*c), QChar(to));
        return t;
    }();
    return table;
}

double portfolioValue(const ChainDataStructPtr &chain, const WalletStructPtr &wallet)
{
    if (!wallet || !chain->id())
        return 0;
    const auto account = getAccountFromCurrentWallet(*chain->id(), wallet);
    return account ? account->balance() * chain->fiatRate() : 0;
}

template <class Key>
void sortDescending(QList<ChainDataStructPtr> &chains, Key key)
{
    std::stable_sort(chains.begin(), chains.end(), [&](const auto &a, const auto &b) { return key(a) > key(b); });
}

} // namespace

QString foldAccents(const QString &text)
{
    const auto &table = accentTable();
    QString out = text;
    for (QChar &c : out) {
        const auto it = table.constFind(c);
        if (it != table.constEnd())
            c = *it;
    }
    return out;
}

bool returnMatch(const QString &pattern, const QString &first, const QString &second)
{
    const QRegularExpression re(foldAccents(pattern), QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid())
        return false;
    const QString haystack = foldAccents(first + u'#' + second + QStringLiteral("####"));
    // A match that hits the engine's limits reports no match rather than an error.
    const QRegularExpressionMatch match = re.match(haystack);
    return match.hasMatch();
}

bool showSearchResult(const QString &query, const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList queryWords = query.toUpper().split(blanks, Qt::SkipEmptyParts);
    if (queryWords.isEmpty())
        return true;
    QString cleaned = text;
    cleaned.remove(u'(').remove(u')');
    const QStringList textWords = cleaned.toUpper().split(blanks, Qt::SkipEmptyParts);
    return std::all_of(queryWords.begin(), queryWords.end(), [&](const QString &q) {
        return std::any_of(textWords.begin(), textWords.end(), [&](const QString &w) { return w.startsWith(q); });
    });
}

bool regexHasMatch(const QString &pattern, const QString &text)
{
    const QRegularExpression re(pattern);
    if (!re.isValid())
        throw HelperError(QStringLiteral("Invalid regular expression: ") + re.errorString());
    return re.match(text).hasMatch();
}

bool stringContains(const QString &text, const QString &part)
{
    return text.contains(part);
}

QString joinStringList(const QStringList &texts)
{
    return texts.join(u' ');
}

QStringList stringToList(const QString &text)
{
    return {text};
}

QList<ChainDataStructPtr> sortChainsBy(const QString &key, QList<ChainDataStructPtr> &chains,
                                       const WalletStructPtr &wallet, const QList<Chains> &favourites)
{
    if (key == QLatin1String("Market Cap")) {
        sortDescending(chains, [](const auto &c) { return c->marketCap(); });
    } else if (key == QLatin1String("24 H Volume")) {
        sortDescending(chains, [](const auto &c) { return c->volume24(); });
    } else if (key == QLatin1String("Name")) {
        std::stable_sort(chains.begin(), chains.end(), [](const auto &a, const auto &b) {
            return QString::compare(a->name(), b->name(), Qt::CaseSensitive) < 0;
        });
    } else if (key == QLatin1String("Portfolio Value")) {
        sortDescending(chains, [&](const auto &c) { return portfolioValue(c, wallet); });
    } else if (key == QLatin1String("24 Change")) {
        sortDescending(chains, [](const auto &c) { return c->percent24h(); });
    } else {
        QList<ChainDataStructPtr> favouritesFirst, others;
        for (const auto &chain : chains)
            (chain->id() && favourites.contains(*chain->id()) ? favouritesFirst : others).append(chain);
        return favouritesFirst + others;
    }
    return chains;
}

QList<ChainDataStructPtr> &sortTokensByBalance(QList<ChainDataStructPtr> &chains, bool ascending,
                                               const QList<AccountStructPtr> &accounts)
{
    auto balance = [&](const ChainDataStructPtr &chain) {
        for (const auto &account : accounts)
            if (chain->id() && account->chain() == chain->id())
                return account->balance();
        return 0.0;
    };
    std::stable_sort(chains.begin(), chains.end(), [&](const auto &a, const auto &b) {
        return ascending ? balance(a) < balance(b) : balance(a) > balance(b);
    });
    return chains;
}

QString getTwoInitials(const QString &name)
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString initials = words.size() >= 2 ? words.at(0).left(1) + words.at(1).left(1) : words.at(0).left(2);
    return initials.toUpper();
}

namespace {
std::optional<QRandomGenerator> &seededColors()
{
    static std::optional<QRandomGenerator> generator;
    return generator;
}
} // namespace

CVColor getRandomColor(const QList<CVColor> &colors)
{
    if (colors.isEmpty())
        throw HelperError(QStringLiteral("No element"));
    QRandomGenerator *generator = seededColors() ? &*seededColors() : QRandomGenerator::global();
    return colors.at(qsizetype(generator->bounded(quint32(colors.size()))));
}

void seedRandomColors(quint32 seed)
{
    seededColors().emplace(seed);
}

QString formatSeconds(qint64 seconds)
{
    if (seconds == 0)
        return QStringLiteral("Never");
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" seconds");
    if (seconds < 120)
        return QStringLiteral("1 minute");
    return QString::number(seconds / 60) + QStringLiteral(" minutes");
}
