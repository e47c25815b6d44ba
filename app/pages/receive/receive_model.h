#pragma once
// The receive screens of both layouts: the phone page "ShareAddress" (ShareAddressModel) and the
// desktop dialog (ReceiveDialogModel). One base holds what both show and do: the chain, its
// account, the requested amount and memo, the payment code, the request text and its Copy and
// Share; each layout adds its own start, its amount and memo roads and its spelling of empty
// names.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "corvane/components/button_models.h"
#include "corvane/components/component_models.h"
#include "corvane/components/header_models.h"
#include "corvane/components/nav_models.h"
#include "corvane/components/select_coin_model.h"
#include "corvane/custom_functions/memo_rule.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>

#include <optional>

class CVAppState;
namespace pelko::platform {
class Clipboard;
class ShareSheet;
}

// What the receive screens use beyond their models: the state, the clipboard and the share sheet.
struct ReceiveServices
{
    // CVAppState::instance() when unset.
    CVAppState *state = nullptr;
    // The system clipboard when unset.
    pelko::platform::Clipboard *clipboard = nullptr;
    // The installed platform sheet (ShareSheet::current()) when unset.
    pelko::platform::ShareSheet *shareSheet = nullptr;

    static ReceiveServices &current();
    CVAppState *appState() const;
    pelko::platform::Clipboard *clipboardOrSystem() const;
    pelko::platform::ShareSheet *shareSheetOrPlatform() const;
};

namespace receive {
// Width from which the desktop size class starts: no "Share" there.
constexpr double kShareHiddenFrom = 991;
// The text fields refresh their screen this long after the last change; the waits are keyed
// application-wide by the field's controller name (the memo fields of the send and receive
// screens share theirs).
constexpr int kAmountDebounceMs = 50;
constexpr int kMemoDebounceMs = 100;
inline const QString kAmountDebounceKey = QStringLiteral("_model.amountTFTextController");
inline const QString kMemoDebounceKey = QStringLiteral("_model.memoTFTextController");
constexpr int kMemoMaxLength = memorule::kMaxLength;

// "<amount> <abbreviation> (<fiat of amount × rate rounded to 2>)": the amount digit for digit as
// the payment code and the copied request carry it, so the user checks the number they ask for.
QString amountLine(const QString &amount, const QString &abbreviation, double fiatRate, const QString &currencySymbol);
// The desktop amount form's amount (decimal text): the amount as typed, unrounded, or in fiat mode
// the fiat divided by the rate, cut at the smallest unit of an asset with unit factor `factor`;
// none for text that is no amount and, in fiat mode, for a rate of 0 (no finite amount), so
// Continue stays disabled.
std::optional<QString> amountFormValue(const QString &text, bool fiat, double fiatRate, double factor);
// The desktop conversion line under the amount field.
QString conversionLine(const QString &text, bool fiat, double fiatRate, const QString &abbreviation,
                       const QString &fiatName, const QString &currencySymbol);
// The text the unit toggle writes into the field, or none when it leaves it (not a number, or a
// fiat text with a rate of 0).
std::optional<QString> toggledAmountText(const QString &text, bool fromFiat, double fiatRate);
} // namespace receive

class ReceiveRequestModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the receive models")
    Q_PROPERTY(bool hasChain READ hasChain NOTIFY changed)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(QVariant chain READ chainHandle NOTIFY changed)
    Q_PROPERTY(QString paymentCode READ paymentCode NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    Q_PROPERTY(QString assetText READ assetText NOTIFY changed)
    Q_PROPERTY(QString yourAddressText READ yourAddressText NOTIFY changed)
    Q_PROPERTY(QString addressText READ addressText NOTIFY changed)
    Q_PROPERTY(bool hasAmount READ hasAmount NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(bool hasMemo READ hasMemo NOTIFY changed)
    Q_PROPERTY(QString memoText READ memoText NOTIFY changed)
    Q_PROPERTY(QString amountButtonText READ amountButtonText NOTIFY changed)
    Q_PROPERTY(QString memoButtonText READ memoButtonText NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)
    Q_PROPERTY(QString fiatSymbol READ fiatSymbol NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(WarningModel *warningModel READ warningModel NOTIFY embeddedChanged)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel1 READ pinkBtnWTextModel1 NOTIFY embeddedChanged)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel2 READ pinkBtnWTextModel2 NOTIFY embeddedChanged)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel3 READ pinkBtnWTextModel3 NOTIFY embeddedChanged)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel4 READ pinkBtnWTextModel4 NOTIFY embeddedChanged)

public:
    explicit ReceiveRequestModel(QObject *parent = nullptr);

    bool hasChain() const { return m_chain != nullptr; }
    bool hasAccount() const { return m_account != nullptr; }
    QVariant chainHandle() const;
    ChainDataStructPtr chain() const { return m_chain; }
    AccountStructPtr account() const { return m_account; }
    // Coin units, decimal text.
    std::optional<QString> amount() const { return m_amount; }
    std::optional<QString> memo() const { return m_memo; }

    // The payment code: prefix, ":", address and the amount and memo as they are held.
    QString paymentCode() const;
    // What Copy and Share hand out: the bare address without an amount, else the request.
    QString requestText() const;
    virtual QString warningText() const = 0;
    virtual QString assetText() const = 0;
    QString yourAddressText() const;
    QString addressText() const;
    bool hasAmount() const { return m_amount.has_value(); }
    virtual QString amountText() const = 0;
    bool hasMemo() const { return m_memo && !m_memo->isEmpty(); }
    QString memoText() const { return m_memo.value_or(QString()); }
    QString amountButtonText() const;
    QString memoButtonText() const;
    int pageTopMargin() const;
    // The wallet's currency symbol, the prefix of every fiat figure.
    QString fiatSymbol() const;
    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    WarningModel *warningModel() const { return m_warningModel.data(); }
    PinkBtnWTextModel *pinkBtnWTextModel1() const { return m_buttons.value(0); }
    PinkBtnWTextModel *pinkBtnWTextModel2() const { return m_buttons.value(1); }
    PinkBtnWTextModel *pinkBtnWTextModel3() const { return m_buttons.value(2); }
    PinkBtnWTextModel *pinkBtnWTextModel4() const { return m_buttons.value(3); }

    // "Share" is offered below the desktop size class only.
    Q_INVOKABLE static bool showsShare(double windowWidth) { return windowWidth < receive::kShareHiddenFrom; }
    // Writes the request text to the clipboard and shows "Copied to clipboard".
    Q_INVOKABLE QCoro::QmlTask copy();
    // Hands the request text to the share sheet, anchored at `button`, and waits for it; no toast.
    Q_INVOKABLE QCoro::QmlTask share(QQuickItem *button = nullptr);
    Q_INVOKABLE void removeAmount();
    Q_INVOKABLE void removeMemo();

    QCoro::Task<> copyTask();
    QCoro::Task<> shareTask(std::optional<QRectF> origin);

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

protected:
    static CVAppState *appState();
    // The abbreviation the request text names.
    virtual QString requestAbbreviation() const = 0;
    // The current wallet's account on `chain` (none without one).
    static AccountStructPtr accountFor(const ChainDataStructPtr &chain);

    ChainDataStructPtr m_chain;
    AccountStructPtr m_account;
    std::optional<QString> m_amount;
    std::optional<QString> m_memo;

private:
    QPointer<TopBarModel> m_topBarModel;
    QPointer<WarningModel> m_warningModel;
    QList<PinkBtnWTextModel *> m_buttons;
};

// The phone page "ShareAddress": the chain comes in the state's selected chain; the amount sheet
// holds the amount entry and the memo sheet the memo.
class ShareAddressModel : public ReceiveRequestModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(BottomNavModel *bottomNavModel READ bottomNavModel NOTIFY embeddedChanged)
    Q_PROPERTY(QVariant chains READ chainsHandle NOTIFY changed)
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY changed)
    Q_PROPERTY(QVariant account READ accountHandle NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    Q_INVOKABLE explicit ShareAddressModel(QObject *parent = nullptr);

    static inline const QString kNoWallet = QStringLiteral("Connect a wallet to see your address.");
    static inline const QString kNoAccount = QStringLiteral("This wallet has no address for this asset yet.");

    BottomNavModel *bottomNavModel() const { return m_bottomNavModel.data(); }
    QVariant chainsHandle() const;
    bool isUnlocked() const;
    // The account handed to the amount entry: only while unlocked (so no balance shows locked).
    QVariant accountHandle() const;
    QString warningText() const override;
    QString assetText() const override;
    QString amountText() const override;
    // Once started without an account: why there is no address (the header and navigation stay).
    QString emptyText() const;

    // After the first frame: the account on the selected chain (none shows the empty text).
    Q_INVOKABLE void start();
    // The asset picker's choice: the state's selected chain and the account change; amount and
    // memo stay.
    Q_INVOKABLE void chooseAsset(const QVariant &chain);
    // Opens the asset picker sheet and waits for it.
    Q_INVOKABLE QCoro::QmlTask openAssetPicker();
    // The amount entry's Continue: the amount (decimal text) exactly as handed over (0 stays 0);
    // a text that is no amount is refused.
    Q_INVOKABLE bool takeAmount(const QString &amount);
    // Opens the amount sheet and waits for it.
    Q_INVOKABLE QCoro::QmlTask openAmountSheet();
    // The memo sheet's answer: a non-empty text becomes the memo, an empty one removes it.
    void takeMemo(const QString &memo);
    // Opens the memo sheet with the current memo and waits for it.
    Q_INVOKABLE QCoro::QmlTask openMemoSheet();
    Q_INVOKABLE void back();

    QCoro::Task<> openAssetPickerTask();
    QCoro::Task<> openAmountSheetTask();
    QCoro::Task<> openMemoSheetTask();

    void initState(QObject *context) override;
    void dispose() override;

protected:
    QString requestAbbreviation() const override;

private:
    QPointer<BottomNavModel> m_bottomNavModel;
    bool m_started = false;
};

// The desktop dialog: asset list (0), payment-code page (1), amount form (2), memo form (3).
class ReceiveDialogModel : public ReceiveRequestModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(int frameWidth READ frameWidth NOTIFY changed)
    Q_PROPERTY(bool isFiat READ isFiat NOTIFY changed)
    Q_PROPERTY(bool closeOnBack READ closeOnBack WRITE setCloseOnBack NOTIFY changed)
    Q_PROPERTY(QVariant chains READ chainsHandle NOTIFY changed)
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
    Q_PROPERTY(QString availableText READ availableText NOTIFY changed)
    Q_PROPERTY(QString unitText READ unitText NOTIFY changed)
    Q_PROPERTY(QString conversionText READ conversionText NOTIFY changed)
    Q_PROPERTY(bool amountContinueEnabled READ amountContinueEnabled NOTIFY changed)
    Q_PROPERTY(CVTextController *amountTFTextController READ amountTFTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *amountFocusNode READ amountFocusNode CONSTANT)
    Q_PROPERTY(CVTextController *memoTFTextController READ memoTFTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *memoFocusNode READ memoFocusNode CONSTANT)
    Q_PROPERTY(QString memoWarning READ memoWarning NOTIFY changed)
    Q_PROPERTY(SelectCoinModel *selectCoinModel READ selectCoinModel NOTIFY embeddedChanged)
    Q_PROPERTY(TopBarModel *topBarModel2 READ topBarModel2 NOTIFY embeddedChanged)
    Q_PROPERTY(TopBarModel *topBarModel3 READ topBarModel3 NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit ReceiveDialogModel(QObject *parent = nullptr);

    int step() const { return m_step; }
    // 440 for the list and the memo form, 720 for the payment-code page, 680 for the amount form.
    int frameWidth() const;
    bool isFiat() const { return m_isFiat; }
    bool closeOnBack() const { return m_closeOnBack; }
    void setCloseOnBack(bool v);
    QVariant chainsHandle() const;
    QString warningText() const override;
    QString assetText() const override;
    QString amountText() const override;
    QString chipText() const { return assetText(); }
    QString availableText() const;
    QString unitText() const;
    QString conversionText() const;
    bool amountContinueEnabled() const;
    CVTextController *amountTFTextController() const { return m_amountText; }
    CVFocusNode *amountFocusNode() const { return m_amountFocus; }
    CVTextController *memoTFTextController() const { return m_memoText; }
    CVFocusNode *memoFocusNode() const { return m_memoFocus; }
    // The memo rule's warning for the memo field; "" when the memo may be taken.
    QString memoWarning() const;
    SelectCoinModel *selectCoinModel() const { return m_selectCoinModel.data(); }
    TopBarModel *topBarModel2() const { return m_topBarModel2.data(); }
    TopBarModel *topBarModel3() const { return m_topBarModel3.data(); }

    // After the first frame: a chain handed over opens the payment-code page.
    Q_INVOKABLE void start(const QVariant &chain);
    // Step 0's choice: a new asset clears amount, memo, fiat mode and both fields.
    Q_INVOKABLE void chooseAsset(const QVariant &chain);
    // The header's back on step 1: closes (answers true) or returns to the list.
    Q_INVOKABLE bool backFromCode();
    // Steps 2 and 3: back to the payment-code page, nothing changed.
    Q_INVOKABLE void backToCode();
    Q_INVOKABLE void openAmountForm();
    Q_INVOKABLE void openMemoForm();
    Q_INVOKABLE void amountEdited(const QString &text);
    Q_INVOKABLE void memoEdited(const QString &text);
    Q_INVOKABLE void toggleUnit();
    // Continue of step 2: the amount rounded to 5 decimals, none for 0.
    Q_INVOKABLE void continueAmount();
    // Continue of step 3 and the field's send key: the memo, none when empty; a memo over the
    // rule's length is refused (the form stays, with its warning).
    Q_INVOKABLE void continueMemo();

    void initState(QObject *context) override;
    void dispose() override;

protected:
    QString requestAbbreviation() const override;

private:
    void setChain(const ChainDataStructPtr &chain);
    double fiatRate() const;
    // The chain's unit factor (0 without a chain).
    double coinFactor() const;
    QString abbreviation() const;
    int m_step = 0;
    bool m_isFiat = false;
    bool m_closeOnBack = false;
    CVTextController *m_amountText;
    CVFocusNode *m_amountFocus;
    CVTextController *m_memoText;
    CVFocusNode *m_memoFocus;
    QPointer<SelectCoinModel> m_selectCoinModel;
    QPointer<TopBarModel> m_topBarModel2;
    QPointer<TopBarModel> m_topBarModel3;
};
