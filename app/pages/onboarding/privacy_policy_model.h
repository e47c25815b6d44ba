#pragma once

#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"

#include <QQuickItem>
#include <QVariantList>

// The privacy-policy sheet: shows the policy and records its acceptance.
class PrivacyPolicyModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by PrivacyPolicyWidget")
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)

public:
    Q_INVOKABLE explicit PrivacyPolicyModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    // {heading, body} in order: the deployed paragraphs when there are exactly as many as
    // headings, else the built-in ones; "{supportEmail}" in a body is the support address.
    static QVariantList sections();
    static const QStringList &headings();
    static QStringList builtInParagraphs();
    // Records the answer (stored in the background) and closes the view showing it.
    Q_INVOKABLE void accept(QQuickItem *view);
    Q_INVOKABLE void reject(QQuickItem *view);
};

// The biometrics offer: Enable marks the wallet being set up for biometric unlock.
class EnableBiometricsModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by EnableBiometricsWidget")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel CONSTANT)

public:
    Q_INVOKABLE explicit EnableBiometricsModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    TopBarModel *topBarModel() const { return m_topBar; }
    Q_INVOKABLE void enable(QQuickItem *view);
    void initState(QObject *context) override;

private:
    TopBarModel *m_topBar = nullptr;
};
