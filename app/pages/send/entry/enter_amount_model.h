#pragma once
// The amount entry of the phone send page and of the phone receive page's amount sheet: one field
// in coin units or fiat, the shortcuts, the available line, the warning and "Continue". Whatever the
// field holds, the parent receives one amount in coin units, as decimal text.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "corvane/components/component_models.h"
#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class EnterAmountModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool isFiat READ isFiat NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(WarningModel *warningModel READ warningModel NOTIFY embeddedChanged)
    Q_PROPERTY(CVTextController *textController READ textController NOTIFY controllersChanged)
    Q_PROPERTY(CVFocusNode *focusNode READ focusNode NOTIFY controllersChanged)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(bool canSelectAsset READ canSelectAsset NOTIFY changed)
    Q_PROPERTY(QVariant chainHandle READ chainHandle NOTIFY changed)
    Q_PROPERTY(QString assetText READ assetText NOTIFY changed)
    Q_PROPERTY(QString unitText READ unitText NOTIFY changed)
    Q_PROPERTY(QString fiatSymbol READ fiatSymbol NOTIFY changed)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    Q_PROPERTY(QString availableText READ availableText NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)

public:
    static constexpr int kDebounceMs = 50;
    static inline const QString kDebounceTag = QStringLiteral("_model.textController");

    using ContinueFn = std::function<QCoro::Task<>(QString amount)>;
    using BackFn = std::function<QCoro::Task<>()>;

    Q_INVOKABLE explicit EnterAmountModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    ~EnterAmountModel() override;

    // The parent's parameters. The account is absent while the wallet is locked.
    void setChain(ChainDataStructPtr chain);
    void setAccount(AccountStructPtr account);
    void setCheckBalance(bool check);
    void setCanSelectAsset(bool can);
    // A send: an amount of 0 or below one base unit of the asset is refused with a warning (the
    // receive sheet takes 0 as no amount).
    void setRequirePositive(bool require);
    void setOnContinue(ContinueFn fn) { m_onContinue = std::move(fn); }
    void setOnBack(BackFn fn) { m_onBack = std::move(fn); }
    // From QML: record handles (none for no account).
    Q_INVOKABLE void setChainHandle(const QVariant &chain);
    Q_INVOKABLE void setAccountHandle(const QVariant &account);
    Q_INVOKABLE void setCheckBalanceFlag(bool check) { setCheckBalance(check); }
    Q_INVOKABLE void setCanSelectAssetFlag(bool can) { setCanSelectAsset(can); }

    bool isFiat() const { return m_isFiat; }
    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    WarningModel *warningModel() const { return m_warningModel.data(); }
    CVTextController *textController() const { return m_textController.data(); }
    CVFocusNode *focusNode() const { return m_focusNode.data(); }
    std::optional<QString> fiftyPercentAmount() const { return m_fiftyPercentAmount; }
    std::optional<QString> twentyPercentAmount() const { return m_twentyPercentAmount; }
    ChainDataStructPtr chain() const { return m_chain; }
    bool hasAccount() const { return bool(m_account); }
    bool checkBalance() const { return m_checkBalance; }
    bool canSelectAsset() const { return m_canSelectAsset; }
    QVariant chainHandle() const;
    QString text() const { return TextControllerExt::text(m_textController); }
    int pageTopMargin() const;

    // "Name (ABB)"; "Cacao" and "CACAO" stand in for empty ones.
    QString assetText() const;
    // After the field: the wallet's fiat name in fiat mode, else the abbreviation ("BNB" for none).
    QString unitText() const;
    // Before the field in fiat mode and before the available value: the wallet's currency symbol.
    QString fiatSymbol() const;
    // "0.5 BTC"; "" without an account.
    QString balanceText() const;
    // "$32,125 USD available"; "" without an account.
    QString availableText() const;
    // As of the last refresh: "Invalid input", "Amount is greater than balance", the minimum
    // amount's warning or "".
    QString warningText() const;
    bool canContinue() const;
    // What "Continue" hands on for the text as it is now (coin units, decimal text); none when it
    // may not continue.
    std::optional<QString> amountInCoin() const;

    void initState(QObject *context) override;
    void dispose() override;

    // The view state's creation: makes the controller and focus node unless the model holds them.
    Q_INVOKABLE void ensureControllers();
    // A change of the field: the check waits for the debounce.
    Q_INVOKABLE void textEdited(const QString &text);
    Q_INVOKABLE void toggleUnit();
    // The shortcuts: 1, 0.5 and 0.2 of the balance, and "Max.". Each is cut from the exact balance
    // toward zero, so none writes more than the account holds; an account without it is read
    // again first (until that succeeds, none writes more than the figure shown).
    Q_INVOKABLE QCoro::QmlTask applyShare(double share);
    Q_INVOKABLE QCoro::QmlTask applyMax();
    Q_INVOKABLE QCoro::QmlTask continueAction();
    Q_INVOKABLE QCoro::QmlTask back();
    // The asset row: the coin picker, when the parent allows it.
    Q_INVOKABLE QCoro::QmlTask selectAsset();
    // Re-reads the field and recomputes what it shows, then tells the parent.
    Q_INVOKABLE void rebuild();

    QCoro::Task<> applyShareTask(double share);
    QCoro::Task<> applyMaxTask();
    QCoro::Task<> continueTask();
    QCoro::Task<> selectAssetTask();

signals:
    void embeddedChanged();
    void controllersChanged();
    // For QML parents; C++ parents give callbacks.
    void continueRequested(const QString &amount);
    void backRequested();
    // The field's text was replaced: the view puts the cursor there.
    void cursorRequested(int position);

private:
    double rate() const;
    double balance() const;
    // The balance in token units, exactly ("0" without an account).
    QString exactBalance() const;
    // The most the field may hold, exactly: the balance, or its fiat value in fiat mode.
    QString available() const;
    // The asset's decimals; -1 when its factor is no power of ten.
    int assetDecimals() const;
    // Whether the text's amount is above what is available (an empty text counts as 0).
    bool overBalance(const QString &text) const;
    // The text's amount in coin units, balance aside; none for a text that gives none.
    std::optional<QString> coinAmount(const QString &text) const;
    QString minimumWarning(const QString &text) const;
    // Reads the account again when it holds no exact balance, then recomputes what is shown.
    QCoro::Task<> readBalanceIfInexact();
    // The same without waiting, once per account, as soon as the account and its chain are known.
    void startBalanceRead();
    void writeField(const QString &amount);
    QString fiatName() const;

    bool m_isFiat = false;
    QPointer<TopBarModel> m_topBarModel;
    QPointer<WarningModel> m_warningModel;
    QPointer<CVTextController> m_textController;
    QPointer<CVFocusNode> m_focusNode;
    std::optional<QString> m_fiftyPercentAmount;
    std::optional<QString> m_twentyPercentAmount;
    ChainDataStructPtr m_chain = std::make_shared<ChainDataStruct>();
    AccountStructPtr m_account;
    // The account whose balance was last read again on its arrival.
    AccountStructPtr m_readAccount;
    bool m_checkBalance = false;
    bool m_canSelectAsset = false;
    bool m_requirePositive = false;
    // The text the warning and the button were last computed for.
    QString m_checkedText;
    ContinueFn m_onContinue;
    BackFn m_onBack;
};
