#pragma once
// The details of a swap quote: its memo split into the "Memo" lines and the "Outbound" lines
// (where the output goes, how much of which asset). The view only displays; the phone opens it as
// a sheet, the desktop inside a 680-wide dialog.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/memo_digest_struct.h"
#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <optional>

class SwapDetailsModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SwapDetailsWidget")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(bool hasDigest READ hasDigest NOTIFY changed)
    Q_PROPERTY(QVariantList memoLines READ memoLines NOTIFY changed)
    Q_PROPERTY(QVariantList outboundLines READ outboundLines NOTIFY changed)
    Q_PROPERTY(bool showAmount READ showAmount NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString assetText READ assetText NOTIFY changed)
    Q_PROPERTY(QVariant assetChainHandle READ assetChainHandle NOTIFY changed)

public:
    Q_INVOKABLE explicit SwapDetailsModel(QObject *parent = nullptr);

    // Splits the memo once; later calls keep the first result. A memo of fewer than three parts
    // leaves no digest (the view shows its header alone).
    Q_INVOKABLE void digestMemo(const QString &memo, double amount);

    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    bool hasDigest() const { return m_digest.has_value(); }
    const std::optional<MemoDigestStruct> &digest() const { return m_digest; }
    Chains assetChain() const { return m_assetChain; }
    // {name, label, value} rows: the non-empty digest fields, then "Raw" with the memo unchanged.
    QVariantList memoLines() const;
    // "From" "Pool Module", then "To" with the short destination when there is one.
    QVariantList outboundLines() const;
    bool showAmount() const { return m_digest && !m_digest->asset().isEmpty(); }
    // The output amount to 5 decimals in the standard number text.
    QString amountText() const;
    // The asset name, cut to 10 characters and "…".
    QString assetText() const;
    // The offered record of the memo's asset, for its logo; none when it is not offered.
    QVariant assetChainHandle() const;

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    QPointer<TopBarModel> m_topBarModel;
    std::optional<MemoDigestStruct> m_digest;
    Chains m_assetChain = Chains::Cacao;
    QString m_memo;
    double m_amount = 0;
    bool m_digested = false;
};

// The desktop dialog around the details: it owns the details' model, handed down to the view.
class SwapDetailsDesktopModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by SwapDetailsDesktopWidget")
    Q_PROPERTY(SwapDetailsModel *swapDetailsModel READ swapDetailsModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit SwapDetailsDesktopModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    SwapDetailsModel *swapDetailsModel() const { return inner<SwapDetailsModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<SwapDetailsModel>(context, this); }
};

namespace swapdetails {
// Shows the details of a quote (the phone sheet, or the desktop dialog when `desktop`) and
// completes when it has closed. The provider is carried for the dialog, which shows nothing of it.
QCoro::Task<> open(bool desktop, QString memo, double amount, SwapProviders provider = SwapProviders::Maya);
} // namespace swapdetails
