#pragma once

#include "corvane/model/corvane_model.h"
#include "corvane/timer/corvane_clock.h"

#include <QCoro/QCoroTask>
#include <QFont>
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
    // A pill's height, the gap between pills and lines, and its text's side padding together.
    static constexpr int kPillHeight = 36;
    static constexpr int kPillSpacing = 8;
    static constexpr int kPillPadding = 24;

    // Opens the sheet (phone) or the 45 %-wide dialog (desktop) with the words and waits until it
    // closes; the words are wiped then.
    static QCoro::Task<> open(QStringList words);

    bool isRevealed() const { return m_isRevealed; }
    int wordCount() const { return int(m_words.size()); }

    Q_INVOKABLE void takeWords(int requestId);
    Q_INVOKABLE QString wordText(int index) const;
    // The height of the pills in whichever form, masked or revealed, takes more lines. The sheet
    // keeps it in both, so revealing never resizes it: a centred dialog that grew moved the hover
    // control from under the pointer, which masked the words again, and so on.
    Q_INVOKABLE qreal wordsHeight(qreal width, const QFont &font) const;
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
