#pragma once

#include "corvane/model/corvane_model.h"
#include "pages/send/entry/enter_recipient_model.h"

// The frame of the desktop address dialog: it owns the recipient entry's model, handed down to
// the entry, so the typed address, its check and the picked contact end with the dialog.
class EnterAddressDesktopModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by EnterAddressDesktopWidget")
    Q_PROPERTY(EnterRecipientModel *enterRecipientModel READ enterRecipientModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit EnterAddressDesktopModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    EnterRecipientModel *enterRecipientModel() const { return inner<EnterRecipientModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<EnterRecipientModel>(context, this); }
};
