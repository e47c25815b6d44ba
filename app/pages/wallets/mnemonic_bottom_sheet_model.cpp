/*
 * Carries a recovery phrase from a caller to a sheet or dialog and shows it as masked pills.
 * open() parks the words in a store shared with takeWords() and gives the view just a request id,
 * which takeWords() trades for the words. From then on revealing changes only a flag that
 * wordText() checks. The words are wiped on replacement, dispose and destruction, and open() wipes
 * them itself if they were not collected.
 */
#include "pages/wallets/mnemonic_bottom_sheet_model.h"

#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/secret_text.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/clipboard.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "corvane/util/corvane_util.h"

namespace {
ViewRequests<QStringList> &requests()
{
    static ViewRequests<QStringList> r;
    return r;
}

// Wipes each string in place first, since clear() alone would drop the words without overwriting
// them.
void wipeList(QStringList &words)
{
    for (QString &w : words)
        pelko::services::wipeText(w);
    words.clear();
}
} // namespace

MnemonicBottomSheetModel::~MnemonicBottomSheetModel()
{
    wipeWords();
}

QCoro::Task<> MnemonicBottomSheetModel::open(QStringList words)
{
    const int id = requests().submit(std::move(words));
    const QUrl source = cvQmlUrl(QStringLiteral("pages/wallets/MnemonicBottomSheetWidget.qml"));
    const QVariantMap properties{{QStringLiteral("requestId"), id}};
    CVPending *pending = corvane::isWide(WalletScreensServices::current().currentWindowWidth())
                             ? CVRouter::instance()->showDialog(source, properties)
                             : CVRouter::instance()->showSheet(source, properties);
    co_await CVPending::wait(pending);
    if (auto left = requests().take(id)) // the sheet went before it took the words
        wipeList(*left);
}

void MnemonicBottomSheetModel::takeWords(int requestId)
{
    if (auto words = requests().take(requestId)) {
        // Resets the revealed flag too, so a new phrase starts masked.
        wipeWords();
        m_words = std::move(*words);
        refresh();
    }
}

QString MnemonicBottomSheetModel::wordText(int index) const
{
    // After a wipe the list is empty, so a view still asking for an old index gets an empty text.
    if (index < 0 || index >= m_words.size())
        return {};
    return m_isRevealed ? m_words.at(index) : kMask;
}

qreal MnemonicBottomSheetModel::wordsHeight(qreal width, const QFont &font) const
{
    const QFontMetricsF metrics(font);
    // Rounded up and one pixel more than the text items' widths, so a line break the view makes
    // is never missed here.
    const auto advance = [&](const QString &text) { return std::ceil(metrics.horizontalAdvance(text)) + 1; };
    const auto lines = [&](bool revealed) {
        int count = 0;
        qreal x = 0;
        for (int i = 0; i < m_words.size(); ++i) {
            const qreal w = advance(QString::number(i + 1) + QLatin1Char(' '))
                            + advance(revealed ? m_words.at(i) : kMask) + kPillPadding;
            // The gap after a line's last pill does not count: at width 320, pills of 100 start at
            // 0, 108 and 216, the third ends at 316 and the fourth wraps.
            if (count == 0 || x + w > width) { // the view's Flow wraps the same way
                ++count;
                x = 0;
            }
            x += w + kPillSpacing;
        }
        return count;
    };
    const int n = std::max(lines(false), lines(true));
    // Three lines give 3 * 36 + 2 * 8 = 124.
    return n == 0 ? 0 : n * kPillHeight + (n - 1) * kPillSpacing;
}

void MnemonicBottomSheetModel::tapReveal()
{
    m_isRevealed = true;
    refresh();
    m_timers.append(CorvaneClock::instance()->singleShot(kRevealMs, this, [this] {
        // All waits are equally long and end in the order they began, so the first id is the one
        // that just fired.
        m_timers.removeFirst();
        m_isRevealed = false;
        safeSetState();
    }));
}

void MnemonicBottomSheetModel::hoverReveal(bool hovered)
{
    m_isRevealed = hovered;
    refresh();
}

void MnemonicBottomSheetModel::copy()
{
    QString text = m_words.join(QLatin1Char(' '));
    OnboardingServices::current().clipboardOrSystem()->setText(text);
    // The joined string is one more plain copy of the phrase.
    pelko::services::wipeText(text);
    AlertToast t;
    t.title = QStringLiteral("Copied to clipboard");
    t.description = QString();
    t.color = CorvaneTheme::instance()->primaryText();
    ToastOverlayModel::instance()->showCustomToast(std::move(t), 5);
}

void MnemonicBottomSheetModel::dispose()
{
    // Pending waits are cancelled first, so none fires on a disposed model.
    for (CorvaneClock::TimerId id : m_timers)
        CorvaneClock::instance()->cancel(id);
    m_timers.clear();
    wipeWords();
}

void MnemonicBottomSheetModel::wipeWords()
{
    wipeList(m_words);
    m_isRevealed = false;
}
