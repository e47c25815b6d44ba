#include "corvane/custom_functions/payment_codes.h"

#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/values/number_text.h"

#include <QDebug>
#include <QStringList>

QString encodePaymentCode(const QString &prefix, const QString &address, const std::optional<QString> &amount,
                          const QString &memo)
{
    QString code = prefix + u':' + address;
    if (!amount && memo.isEmpty())
        return code;
    code += u'?';
    if (amount)
        code += QStringLiteral("amount=") + amounttext::standardForm(*amount);
    if (amount && !memo.isEmpty())
        code += u'&';
    if (!memo.isEmpty())
        code += QStringLiteral("memo=") + memo;
    return code;
}

ChainDataStructPtr getSupportedChainfromShareId(const QString &prefix, const QList<ChainDataStructPtr> &chains)
{
    for (const auto &chain : chains)
        if (chain->shareUrlId() == prefix)
            return chain;
    return nullptr;
}

QrStruct decodeQr(const QString &text, const QList<ChainDataStructPtr> &chains)
{
    if (text.size() < 5)
        return {};
    try {
        const QStringList parts = text.split(u':');
        QrStruct code;
        if (parts.size() == 1) {
            code.setAddress(text);
            return code;
        }
        const auto chain = getSupportedChainfromShareId(parts.at(0), chains);
        if (!chain)
            return {};
        const QStringList addressAndQuery = parts.at(1).split(u'?');
        code.setAddress(addressAndQuery.at(0)).setChain(chain->id());
        if (addressAndQuery.size() == 1)
            return code;
        std::optional<double> amount;
        std::optional<QString> memo;
        for (QString item : addressAndQuery.at(1).split(u'&')) {
            if (item.contains(QLatin1String("amount"))) {
                const QString rest = QString(item).remove(QStringLiteral("amount="));
                if (const auto value = cv::parseNumberText(rest))
                    amount = value;
            }
            if (item.contains(QLatin1String("memo")))
                memo = item.remove(QStringLiteral("memo="));
        }
        code.setAmount(amount).setMemo(memo);
        return code;
    } catch (const std::exception &e) {
        qDebug().noquote() << QString::fromUtf8(e.what());
        return {};
    }
}

QString getRequestShareString(const std::optional<QString> &amount, const std::optional<QString> &memo,
                              const AccountStructPtr &account, const QString &abbreviation)
{
    const QString address = account ? account->address() : QString();
    if (!amount)
        return address;
    QString text = QStringLiteral("Send: ") + amounttext::standardForm(*amount) + u' ' + abbreviation
        + QStringLiteral("\nTo my address: \n") + address + u' ';
    if (memo)
        text += QStringLiteral("With this memo: ") + *memo;
    return text;
}

MemoDigestStruct memoToDigest(const QString &memo)
{
    const QStringList parts = memo.split(u':');
    if (parts.size() < 3)
        throw HelperError(QStringLiteral("Invalid memo"));
    auto part = [&](qsizetype i) { return i < parts.size() ? parts.at(i).trimmed() : QString(); };
    const QString asset = part(1);
    const qsizetype dot = asset.indexOf(u'.');
    return MemoDigestStruct(dot < 0 ? asset : asset.left(dot), asset, part(2), part(3), part(4), part(5));
}

Chains swapAssetToChainId(const QString &asset)
{
    static const std::pair<const char *, Chains> table[] = {
        {"BTC.BTC", Chains::Bitcoin},
        {"DASH.DASH", Chains::Dash},
        {"ETH.ETH", Chains::Ethereum},
        {"KUJI.KUJI", Chains::Kuji},
        {"ARB.ARB-0X912CE59144191C1204E64559FE8253A0E49E6548", Chains::Arbitrum},
        {"MAYA.CACAO", Chains::Cacao},
        {"THOR.RUNE", Chains::Rune},
        {"ETH.USDT-0XDAC17F958D2EE523A2206206994597C13D831EC7", Chains::USDT},
        {"ETH.USDT", Chains::USDT},
        {"BSC.BNB", Chains::Binance},
        {"ARB.ETH", Chains::ArbitrumEth},
        {"ARB.ARB", Chains::Arbitrum},
        // Every other offered asset in the providers' notation, so none is taken for Cacao. USDC is
        // offered on Arbitrum only: USDC on Ethereum is another asset and falls back like any unknown.
        {"LTC.LTC", Chains::Litecoin},
        {"KUJI.USK", Chains::USK},
        {"MAYA.MAYA", Chains::Maya},
        {"SOL.SOL", Chains::Solana},
        {"ADA.ADA", Chains::Cardano},
        {"ARB.USDC-0XAF88D065E77C8CC2239327C5EDB3A432268E5831", Chains::USDC},
        {"ARB.USDC", Chains::USDC},
    };
    for (const auto &[name, chain] : table)
        if (asset == QLatin1String(name))
            return chain;
    return Chains::Cacao;
}

QString shortFormatAddress(const QString &address)
{
    if (address.size() < 11)
        return address;
    return address.left(7) + QStringLiteral("...") + address.right(3);
}
