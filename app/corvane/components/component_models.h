/*
 * Gives each shared component a model type of its own, with no state or behaviour beyond what
 * CorvaneModel supplies. The types differ only in their meta-object, which lets the QML engine and
 * qobject_cast tell them apart.
 */
#pragma once

#include "corvane/model/corvane_model.h"

// Models of the shared components that hold nothing of their own.

class EmptyListModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
public:
    // Being invokable, the constructor can be called through the meta-object, although
    // QML_UNCREATABLE stops QML from instantiating the type by name. The other models here follow
    // the same pattern.
    Q_INVOKABLE explicit EmptyListModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};

class ErrorLineModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
public:
    Q_INVOKABLE explicit ErrorLineModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};

class WarningModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
public:
    Q_INVOKABLE explicit WarningModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};

class AlertSnackBarModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
public:
    Q_INVOKABLE explicit AlertSnackBarModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};

class LoadingSnackBarModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
public:
    Q_INVOKABLE explicit LoadingSnackBarModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};

class ConfirmDialogModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
public:
    Q_INVOKABLE explicit ConfirmDialogModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};

class InfoDialogModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
public:
    Q_INVOKABLE explicit InfoDialogModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};

// As with the others, QML can still name this type, for example as a property type; only declaring
// an instance is refused, with the given message.
class NoInternetNotificationModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
public:
    Q_INVOKABLE explicit NoInternetNotificationModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};

