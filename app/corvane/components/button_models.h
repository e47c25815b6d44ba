#pragma once

#include "corvane/model/corvane_model.h"

// The circular action button with a caption under it; pink while the pointer is over it, unless
// it is disabled.
class PinkBtnWTextModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool hovered READ hovered NOTIFY changed)

public:
    Q_INVOKABLE explicit PinkBtnWTextModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    bool hovered() const { return m_hovered; }
    // Pointer enter (true) and leave (false): the flag follows only while the button is enabled;
    // the button refreshes either way.
    Q_INVOKABLE void pointerInside(bool inside, bool enabled);
    // The circle is pink only for an enabled button under the pointer.
    Q_INVOKABLE bool highlighted(bool enabled) const { return enabled && m_hovered; }
    // "text" for an empty caption.
    Q_INVOKABLE static QString caption(const QString &text);

private:
    bool m_hovered = false;
};

// One text tab, underlined in the highlight colour when selected; the embedding view decides
// which tab is selected.
class TabBarSelectorModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")

public:
    Q_INVOKABLE explicit TabBarSelectorModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    // "Opcion" for an empty caption.
    Q_INVOKABLE static QString caption(const QString &text);
    Q_INVOKABLE static qreal fontSize(qreal windowWidth);
};
