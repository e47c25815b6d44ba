#pragma once
// The memo sheet of the phone receive page: a header with a close icon, the memo field (a longer
// memo than the memo rule allows is refused with its warning, never cut; send key) and "Continue". The sheet neither stores the memo nor closes itself:
// Continue hands the text to its opener, then asks the opener to close it.

#include "corvane/components/header_models.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <optional>

struct MemoSheetRequest
{
    // Continue's text, as typed ("" for an empty field).
    std::function<QCoro::Task<>(QString)> onMemo;
    // The close icon and the end of Continue; open() closes the sheet when unset.
    std::function<QCoro::Task<>()> onClose;
    std::optional<QString> initialMemo;
};

class MemoBottomSheetModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(CVTextController *memoTFTextController READ memoTFTextController CONSTANT)
    Q_PROPERTY(CVFocusNode *memoTFFocusNode READ memoTFFocusNode CONSTANT)
    Q_PROPERTY(QString memoWarning READ memoWarning NOTIFY changed)

public:
    Q_INVOKABLE explicit MemoBottomSheetModel(QObject *parent = nullptr);

    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    CVTextController *memoTFTextController() const { return m_text; }
    CVFocusNode *memoTFFocusNode() const { return m_focus; }
    // The memo rule's warning for the field; "" when the memo may be taken.
    QString memoWarning() const;

    // Shows the sheet for `request` and completes when it has closed.
    static QCoro::Task<> open(MemoSheetRequest request);

    // The view hands over its request and itself (what the default close closes).
    Q_INVOKABLE void takeRequest(int requestId, QQuickItem *view);
    // After the first frame: a non-empty initial memo fills the field (the view puts the cursor
    // at its end).
    Q_INVOKABLE void applyInitialMemo();
    Q_INVOKABLE void memoEdited(const QString &text);
    // Continue and the send key: the text to the opener, then the close.
    Q_INVOKABLE QCoro::QmlTask submit();
    Q_INVOKABLE QCoro::QmlTask close();

    QCoro::Task<> submitTask();
    QCoro::Task<> closeTask();

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    QPointer<TopBarModel> m_topBarModel;
    CVTextController *m_text;
    CVFocusNode *m_focus;
    MemoSheetRequest m_request;
    QPointer<QQuickItem> m_view;
};
