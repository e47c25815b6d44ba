#pragma once

#include "corvane/model/corvane_model.h"
#include "corvane/timer/corvane_timer.h"

// The phrase-safety notice: "Continue" is enabled only after a 10-second count-down.
class MnemonicInfoModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MnemonicInfoWidget")
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY changed)
    Q_PROPERTY(bool countdownDone READ countdownDone NOTIFY changed)
    Q_PROPERTY(QString buttonCaption READ buttonCaption NOTIFY changed)

public:
    Q_INVOKABLE explicit MnemonicInfoModel(QObject *parent = nullptr);

    int secondsLeft() const { return m_secondsLeft; }
    bool countdownDone() const { return m_countdownDone; }
    QString buttonCaption() const;
    // Starts the count-down once; a model whose count-down has ended is ready at once.
    Q_INVOKABLE void startCountdown();

    void dispose() override;

private:
    CorvaneTimerController *m_timer;
    int m_secondsLeft = 10;
    bool m_countdownDone = false;
    bool m_started = false;
};

// The learn-more sheet: static advice.
class MnemonicLearnMoreModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MnemonicLearnMoreWidget")
public:
    Q_INVOKABLE explicit MnemonicLearnMoreModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};
