#pragma once

#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QStringList>

// The new-phrase page: makes 24 words, shows them, copies them, and builds the wallet from them
// with the password chosen on the page before. The words and the password live here only and are
// wiped when the page closes.
class NewMnemonicModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by NewMnemonicWidget")
    Q_PROPERTY(QStringList words READ words NOTIFY changed)
    Q_PROPERTY(QString aliasError READ aliasError NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel CONSTANT)
    Q_PROPERTY(CVTextController *aliasTextController READ aliasTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *aliasFocusNode READ aliasFocusNode CONSTANT)

public:
    Q_INVOKABLE explicit NewMnemonicModel(QObject *parent = nullptr);

    static inline const QString kAliasMissing = QStringLiteral("Give your wallet an alias");

    // Display only: the words in order.
    const QStringList &words() const { return m_words; }
    QString aliasError() const { return m_aliasError; }
    bool walletBuilt() const { return m_built; }
    bool hasPassword() const { return !m_password.isEmpty(); }
    TopBarModel *topBarModel() const { return m_topBar; }
    CVTextController *aliasTextController() const { return m_alias; }
    CVFocusNode *aliasFocusNode() const { return m_aliasFocus; }
    Q_INVOKABLE int pageTopMargin() const;

    // After the first frame: takes the waiting password, makes the phrase, shows the notice.
    Q_INVOKABLE QCoro::QmlTask start();
    Q_INVOKABLE void copyToClipboard();
    // The words joined by single blanks, onto the clipboard.
    static void copyWords(const QStringList &words);
    Q_INVOKABLE void aliasEdited(const QString &text);
    // Continue: build, then the home page.
    Q_INVOKABLE QCoro::QmlTask continueAction();
    // The alias field's send key: build and stay.
    Q_INVOKABLE QCoro::QmlTask aliasSubmitted();
    Q_INVOKABLE void learnMore();

    void initState(QObject *context) override;
    void dispose() override;

private:
    static QCoro::Task<> startTask(QPointer<NewMnemonicModel> self);
    static QCoro::Task<> build(QPointer<NewMnemonicModel> self, bool goHome);
    void wipeSecrets();

    QStringList m_words;
    QString m_password;
    QString m_aliasError;
    bool m_started = false;
    bool m_busy = false;
    bool m_built = false;
    TopBarModel *m_topBar = nullptr;
    CVTextController *m_alias;
    CVFocusNode *m_aliasFocus;
};
