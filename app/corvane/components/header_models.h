#pragma once

#include "corvane/model/corvane_model.h"

// The phone page header: an optional icon button at each side and a centred caption. The hover
// flags live here so that they survive rebuilds of the header.
class TopBarModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool leftHovered READ leftHovered WRITE setLeftHovered NOTIFY changed)
    Q_PROPERTY(bool rightHovered READ rightHovered WRITE setRightHovered NOTIFY changed)

public:
    Q_INVOKABLE explicit TopBarModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    bool leftHovered() const { return m_leftHovered; }
    bool rightHovered() const { return m_rightHovered; }
    // Pointer enter and leave over a side's icon; each refreshes the header.
    void setLeftHovered(bool v);
    void setRightHovered(bool v);

    // Layout for a window width: wide above 767.
    Q_INVOKABLE static qreal sidePadding(qreal windowWidth);
    Q_INVOKABLE static qreal bottomPadding(qreal windowWidth);
    Q_INVOKABLE static qreal titleFontSize(qreal windowWidth);
    // The caption shown: "Pelko" for an empty title.
    Q_INVOKABLE static QString caption(const QString &title);

private:
    bool m_leftHovered = false;
    bool m_rightHovered = false;
};

// The bar at the top of the phone home screen; it centres the current-wallet button. Until the
// wallet list supplies that button, the bar shows the current wallet's alias in its place.
class TopUserModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(QString currentWalletAlias READ currentWalletAlias NOTIFY changed)

public:
    Q_INVOKABLE explicit TopUserModel(QObject *parent = nullptr);
    QString currentWalletAlias() const;
};

// The desktop contact page header: an icon button and a caption, nothing on the right.
class TopBarDesktopModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")

public:
    Q_INVOKABLE explicit TopBarDesktopModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};
