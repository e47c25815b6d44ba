#pragma once

#include "corvane/model/corvane_model.h"
#include "corvane/timer/corvane_clock.h"

#include <QCoro/QCoroTask>
#include <QStringList>

class CVPending;

// Shows the recovery phrase as numbered pills, masked until the user asks, and copies it. The
// words stay in C++: the view reads one pill's text at a time, "*****" while masked.
class MnemonicBottomSheetModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MnemonicBottomSheetWidget")
    Q_PROPERTY(bool isRevealed READ isRevealed NOTIFY changed)
    Q_PROPERTY(int wordCount READ wordCount NOTIFY changed)

public:
    Q_INVOKABLE explicit MnemonicBottomSheetModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    ~MnemonicBottomSheetModel() override;

    static inline const QString kMask = QStringLiteral("*****");
    static constexpr int kRevealMs = 3000;

    // Opens the sheet (phone) or the 45 %-wide dialog (desktop) with the words and waits until it
    // closes; the words are wiped then.
    static QCoro::Task<> open(QStringList words);

    bool isRevealed() const { return m_isRevealed; }
    int wordCount() const { return int(m_words.size()); }

    Q_INVOKABLE void takeWords(int requestId);
    Q_INVOKABLE QString wordText(int index) const;
    // Phone: reveals for 3 s; each tap starts its own wait and the first to end masks again.
    Q_INVOKABLE void tapReveal();
    // Desktop: shown while the pointer is over the reveal button.
    Q_INVOKABLE void hoverReveal(bool hovered);
    // Puts the words, separated by single blanks, on the clipboard (masked or not).
    Q_INVOKABLE void copy();

    void dispose() override;

private:
    void wipeWords();
    QStringList m_words;
    bool m_isRevealed = false;
    QList<CorvaneClock::TimerId> m_timers;
};
