#include "pages/swap/swap_details_model.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/nav/router.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "pages/swap/swap_services.h"

#include <QDebug>
#include <QVariantMap>

#include <cmath>

namespace {
QVariantMap line(const QString &name, const QString &label, const QString &value)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}
} // namespace

SwapDetailsModel::SwapDetailsModel(QObject *parent) : CorvaneModel(parent) {}

void SwapDetailsModel::initState(QObject *context)
{
    m_topBarModel = createModel<TopBarModel>(context, this);
    emit embeddedChanged();
    // The view follows the state: the asset's logo comes from the offered chains.
    if (CVAppState *s = SwapServices::current().appState())
        connect(s, &CVAppState::changed, this, [this] { safeSetState(); });
}

void SwapDetailsModel::dispose()
{
    if (m_topBarModel)
        m_topBarModel->disposeModel();
}

void SwapDetailsModel::digestMemo(const QString &memo, double amount)
{
    if (m_digested)
        return;
    m_digested = true;
    m_memo = memo;
    m_amount = amount;
    try {
        m_digest = memoToDigest(memo);
        m_assetChain = swapAssetToChainId(m_digest->asset());
    } catch (const std::exception &e) {
        // A memo of fewer than three parts (an empty one too) has nothing to explain.
        qDebug().noquote() << "Swap memo without a digest:" << e.what();
    }
    safeSetState();
}

QVariantList SwapDetailsModel::memoLines() const
{
    QVariantList lines;
    if (!m_digest)
        return lines;
    const struct
    {
        const char *name, *label;
        QString value;
    } fields[] = {
        {"Chain", "Chain", m_digest->chain()},
        {"Asset", "Asset", m_digest->asset()},
        {"Destination", "Destination", m_digest->destination()},
        {"MaxSlip", "Max slip", m_digest->maxSlip()},
        {"Affiliate", "Affiliate", m_digest->affiliate()},
        {"AffiliateFee", "Affiliate fee", m_digest->affiliateFee()},
    };
    for (const auto &f : fields)
        if (!f.value.isEmpty())
            lines << line(QString::fromLatin1(f.name), QString::fromLatin1(f.label), f.value);
    lines << line(QStringLiteral("Raw"), QStringLiteral("Raw"), m_memo);
    return lines;
}

QVariantList SwapDetailsModel::outboundLines() const
{
    QVariantList lines;
    if (!m_digest)
        return lines;
    lines << line(QStringLiteral("From"), QStringLiteral("From"), QStringLiteral("Pool Module"));
    if (!m_digest->destination().isEmpty())
        lines << line(QStringLiteral("To"), QStringLiteral("To"), shortFormatAddress(m_digest->destination()));
    return lines;
}

QString SwapDetailsModel::amountText() const
{
    const double rounded = roundToDecimal(m_amount, 5).value_or(0);
    return cv::standardNumberText(std::isfinite(rounded) ? rounded : 0);
}

QString SwapDetailsModel::assetText() const
{
    return m_digest ? corvane::maybeHandleOverflow(m_digest->asset()) : QString();
}

QVariant SwapDetailsModel::assetChainHandle() const
{
    if (!m_digest)
        return {};
    CVAppState *s = SwapServices::current().appState();
    return s ? cvhandle::wrap(getSupportedChainfromId(m_assetChain, s->supportedChains())) : QVariant();
}

namespace swapdetails {
QCoro::Task<> open(bool desktop, QString memo, double amount, SwapProviders provider)
{
    const QVariantMap properties{{QStringLiteral("memo"), memo},
                                 {QStringLiteral("amount"), amount},
                                 {QStringLiteral("provider"), int(provider)}};
    CVPending *pending = desktop
        ? CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/swap/SwapDetailsDesktopWidget.qml")), properties)
        : CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("pages/swap/SwapDetailsWidget.qml")), properties);
    co_await CVPending::wait(pending);
}
} // namespace swapdetails
